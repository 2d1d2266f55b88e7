#include "baColorBtn.h"

#include "baDialogServices.h"
#include "baThemes.h"
#include "cuLocalization.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

constexpr int kMessageCopy = 2050;
constexpr int kMessagePaste = 2051;
constexpr TColor kWhite = 0xFFFFFF;

// The Copy/Paste menu all colour buttons share, and the button it was opened for. The menu
// lives until the application goes, which frees it; it outlives a change of language, so its
// items are captioned each time it is handed out.
QPointer<QMenu> g_sharedMenu;
QPointer<TColorButton> g_menuButton;

// Called by the application's destructor while widgets can still be freed.
void FreeSharedMenu()
{
    delete g_sharedMenu;
}

QMenu* CreateSharedMenu()
{
    auto* menu = new QMenu;
    qAddPostRoutine(FreeSharedMenu);
    QObject::connect(menu->addAction(QString()), &QAction::triggered, menu, Guarded([] {
                         if (g_menuButton) g_menuButton->CopyColor();
                     }));
    QObject::connect(menu->addAction(QString()), &QAction::triggered, menu, Guarded([] {
                         if (g_menuButton) g_menuButton->PasteColor();
                     }));
    return menu;
}

QMenu* SharedMenu()
{
    if (!g_sharedMenu) g_sharedMenu = CreateSharedMenu();
    const QList<QAction*> items = g_sharedMenu->actions();
    items[0]->setText(LoadMessage(kMessageCopy));
    items[1]->setText(LoadMessage(kMessagePaste));
    return g_sharedMenu;
}

} // namespace

TColorButton::TColorButton(QWidget* parent)
    : TCustomUserWinButton(parent, [](TCustomUserWinButton* button) {
          return std::make_unique<TColorButtonPainterClient>(button);
      })
{
    SetColor(kWhite);
}

void TColorButton::SetColor(TColor color)
{
    Client().SetImageIndex(int(color));
    UpdateCaption();
}

void TColorButton::SetOptionsEx(TColorButtonOptions options)
{
    if (options == m_optionsEx) return;
    m_optionsEx = options;
    UpdateCaption();
}

void TColorButton::UpdateCaption()
{
    if (m_optionsEx & cboCaptionShowsColor)
        SetText(ColorToText(Color(), m_optionsEx & cboNiceValues, m_optionsEx & cboSharpValue));
}

void TColorButton::Click()
{
    QColor color = ColorToQColor(Color());
    if (DialogServices().ExecuteColorDialog(color)) SetColor(QColorToColor(color));
    TCustomUserWinButton::Click();
}

QMenu* TColorButton::ContextMenu()
{
    if (m_popupMenu || !(m_optionsEx & cboOwnPopupMenu)) return m_popupMenu;
    g_menuButton = this;
    return SharedMenu();
}

void TColorButton::CopyColor()
{
    DialogServices().SetClipboardText(ColorToText(Color(), true, true));
}

void TColorButton::PasteColor()
{
    SetColor(TextToColor(DialogServices().ClipboardText(), Color()));
}

void TColorButton::contextMenuEvent(QContextMenuEvent* event)
{
    Guard([&] {
        if (QMenu* menu = ContextMenu()) menu->popup(event->globalPos());
    });
}
