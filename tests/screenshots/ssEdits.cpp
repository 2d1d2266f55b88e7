// The number edit, the buttons and the input dialog of the control library.

#include "ssRegistry.h"

#include "AppForms.h"
#include "baNumEdit.h"
#include "baThemes.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// A gallery drawn with the classic 3-D edges: themes are off while it lives.
class TClassicGallery : public QWidget {
public:
    TClassicGallery() { SetThemesEnabled(false); }
    ~TClassicGallery() override { SetThemesEnabled(true); }
};

void PressButton(TIntegerEdit* edit, TSpinButton button)
{
    const QPointF pos(edit->SpinButtonRect(button).center());
    QMouseEvent press(QEvent::MouseButtonPress, pos, edit->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

TIntegerEdit* AddNumberEdit(QFormLayout* layout, const QString& label, qint64 value)
{
    auto* edit = new TIntegerEdit(layout->parentWidget());
    edit->SetMinValue(-1000);
    edit->SetMaxValue(1000);
    edit->SetValue(value);
    edit->setObjectName(label);
    layout->addRow(label, edit);
    return edit;
}

void FillNumberEdits(QWidget* page)
{
    auto* layout = new QFormLayout(page);
    AddNumberEdit(layout, QStringLiteral("Normal"), 42);
    AddNumberEdit(layout, QStringLiteral("Up pressed"), 7);
    AddNumberEdit(layout, QStringLiteral("Down pressed"), -7);
    AddNumberEdit(layout, QStringLiteral("Disabled"), 0)->setEnabled(false);
    AddNumberEdit(layout, QStringLiteral("Read-only"), 12)->setReadOnly(true);
    AddNumberEdit(layout, QStringLiteral("No buttons"), 1000)->SetOptions(eoNoButtons);
}

void PressButtons(QWidget& page)
{
    PressButton(page.findChild<TIntegerEdit*>(QStringLiteral("Up pressed")), sbUp);
    PressButton(page.findChild<TIntegerEdit*>(QStringLiteral("Down pressed")), sbDown);
}

std::unique_ptr<QWidget> MakeNumberEdits()
{
    auto page = std::make_unique<QWidget>();
    FillNumberEdits(page.get());
    return page;
}

std::unique_ptr<QWidget> MakeClassicNumberEdits()
{
    auto page = std::make_unique<TClassicGallery>();
    FillNumberEdits(page.get());
    return page;
}

std::unique_ptr<QWidget> MakeInputQuery(const QString& value, bool password, bool readOnly)
{
    TExEdit* edit = nullptr;
    const std::unique_ptr<TFormer> former =
        CreateInputQuery(QStringLiteral("Password"), QStringLiteral("Password for \"/home/user/Tables/Addresses.csv\":"),
                         value, {}, false, password, readOnly, edit);
    return former->ReleaseForm();
}

TScreenshot s_inputQuery(QStringLiteral("dialog-inputquery"), {},
                         [] { return MakeInputQuery(QStringLiteral("secret"), true, false); });
TScreenshot s_inputQueryBlank(QStringLiteral("dialog-inputquery-blank"), {},
                              [] { return MakeInputQuery(QString(), false, false); });
TScreenshot s_inputQueryReadOnly(QStringLiteral("dialog-inputquery-readonly"), {},
                                 [] { return MakeInputQuery(QStringLiteral("A text to copy"), false, true); });

TScreenshot s_numberEdits(QStringLiteral("controls-numedit"), {260, 220}, MakeNumberEdits, PressButtons);
TScreenshot s_classicNumberEdits(QStringLiteral("controls-numedit-classic"), {260, 220}, MakeClassicNumberEdits,
                                 PressButtons);

} // namespace
