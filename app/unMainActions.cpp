/*
 * Builds the main window's actions from one fixed table, decides from a context which of them may
 * run, and fills toolbars with buttons for them. The TMainActions constructor turns each table row
 * into a TMainAction owned by the window. Refresh then passes each row's rule through RuleHolds
 * and stores the answer in the action, whose Sync carries it to Qt and to the spare shortcuts.
 * Captions come from Localize, and RebuildToolBar derives button texts from them, so after a
 * language change Localize has to run before the toolbar is rebuilt.
 */
#include "unMainActions.h"

#include "cuEdition.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "unGlobal.h"

#include <QActionGroup>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace {

using R = TActionRule;
using K = TActionKind;

// Takes a bare key as well as one with modifiers, since Qt::Key converts to QKeyCombination.
QKeySequence Key(QKeyCombination key)
{
    return QKeySequence(key);
}

constexpr int kSeparatorWidth = 8;
const QSize kBareButtonSize(23, 22);

} // namespace

const std::vector<TMainActionSpec>& MainActionSpecs()
{
    // Made on the first call and kept, so references to rows stay valid. A row reads: object name,
    // caption message, shortcuts, picture index (-1 for none), rule and, where it is not the
    // default, kind. Row order becomes the order of the action list. Two rows may share a key only
    // if their rules exclude each other, as aw_Choice and c_Return do with Insert.
    static const std::vector<TMainActionSpec> specs = {
        {"f_New", 2035, {Key(Qt::CTRL | Qt::Key_N)}, 22, R::Always},
        {"f_Open", 2036, {Key(Qt::CTRL | Qt::Key_O)}, 19, R::Always},
        {"f_WorkDir", 3009, {Key(Qt::Key_F4)}, 25, R::Always},
        {"f_Save", 2038, {Key(Qt::CTRL | Qt::Key_S)}, 9, R::Save},
        {"f_SaveAs", 2039, {}, -1, R::Table},
        {"f_Close", 2040, {Key(Qt::CTRL | Qt::Key_Q)}, 18, R::Table},
        {"f_Exit", 2045, {Key(Qt::Key_F10)}, 29, R::Always},
        {"e_Undo", 2047, {Key(Qt::CTRL | Qt::Key_Z)}, 4, R::History},
        {"e_Redo", 2048, {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, 2, R::History},
        {"r_Add", 3010,
         {Key(Qt::Key_F5), Key(Qt::SHIFT | Qt::Key_F5), Key(Qt::ALT | Qt::Key_F5), Key(Qt::SHIFT | Qt::ALT | Qt::Key_F5)},
         8, R::Writable},
        {"r_Edit", 3011, {}, 28, R::Current},
        {"r_Delete", 3012, {Key(Qt::Key_Delete)}, 7, R::WritableCurrent},
        {"r_FindFast", 3013, {Key(Qt::Key_F3)}, 14, R::Table},
        {"r_Find", 3014, {Key(Qt::CTRL | Qt::Key_F)}, 15, R::Table},
        {"r_FindEx", 3015, {Key(Qt::CTRL | Qt::Key_W)}, 13, R::Table},
        {"aw_Choice", 3017, {Key(Qt::Key_Insert)}, 3, R::Choice, K::ChoiceCommand},
        {"a_ChoiceAll", 3016, {Key(Qt::SHIFT | Qt::Key_Insert)}, 26, R::ChooseAll, K::ChoiceCommand},
        {"w_ChoiceAll", 3016, {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert)}, 26, R::ChooseAllFound, K::ChoiceCommand},
        {"w_Invert", 3020, {}, -1, R::Found},
        {"w_Clear", 3018, {Key(Qt::CTRL | Qt::Key_L)}, -1, R::Found},
        {"c_Return", 3023, {Key(Qt::Key_Insert)}, 5, R::Return, K::ChoiceCommand},
        {"c_ReturnAll", 3024, {Key(Qt::CTRL | Qt::Key_Insert)}, 27, R::Chosen, K::ChoiceCommand},
        {"c_Invert", 3020, {}, -1, R::Chosen, K::ChoiceCommand},
        {"c_DeleteAll", 3019, {}, -1, R::DeleteChosen, K::ChoiceCommand},
        {"wc_Show", 3025, {Key(Qt::CTRL | Qt::Key_G)}, 10, R::Show},
        {"t_Table", 3029, {Key(Qt::CTRL | Qt::Key_T)}, 24, R::Table},
        {"t_Chart", 3123, {}, 6, R::Table},
        {"t_Import", 3030, {Key(Qt::CTRL | Qt::Key_I)}, 11, R::Writable},
        {"t_Export", 3031, {Key(Qt::CTRL | Qt::Key_E)}, 21, R::Table},
        {"t_Print", 2044, {Key(Qt::CTRL | Qt::Key_P)}, 16, R::Table},
        {"t_Operations", 3032, {Key(Qt::CTRL | Qt::Key_R)}, 20, R::Writable},
        {"t_Options", 3033, {Key(Qt::CTRL | Qt::Key_Y)}, 17, R::Always},
        {"v_ToolBar", 2055, {}, -1, R::Always, K::Toggle},
        {"v_NoSections", 3026, {}, -1, R::Table, K::Section},
        {"v_SectionBottom", 3027, {}, -1, R::Table, K::Section},
        {"v_SectionRight", 3028, {}, -1, R::Table, K::Section},
        {"h_Help", 2061, {Key(Qt::Key_F1)}, -1, R::Always},
        {"h_About", 2069, {}, -1, R::Always},
    };
    return specs;
}

bool RuleHolds(TActionRule rule, const TActionContext& c)
{
    const bool writable = c.table && !c.readOnly;
    const bool current = c.table && c.current;
    const bool choice = c.useChoice && c.table;
    switch (rule) {
    case R::Always: return true;
    case R::Save: return writable && c.modified;
    case R::Table: return c.table;
    case R::Writable: return writable;
    case R::Current: return current;
    case R::WritableCurrent: return writable && current;
    // The exact counterpart of Return: list 2 gives the Insert key to c_Return, any other list
    // gives it to aw_Choice, so the two are never enabled together.
    case R::Choice: return c.useChoice && current && c.list != 2;
    case R::ChooseAll: return choice && !c.allEmpty;
    case R::ChooseAllFound: return choice && !c.foundEmpty;
    case R::Found: return c.table && !c.foundEmpty;
    case R::Return: return c.useChoice && current && c.list == 2;
    case R::Chosen: return choice && !c.chosenEmpty;
    case R::DeleteChosen: return choice && writable && !c.chosenEmpty;
    case R::Show: return current && c.list != 0;
    // Not decided by the context: Refresh skips these actions, because this answer would switch
    // off what the history had enabled.
    case R::History: return false;
    }
    return false;
}

TMainAction::TMainAction(const TMainActionSpec& spec, QWidget* owner) : QAction(owner), m_spec(spec)
{
    setObjectName(QString::fromLatin1(spec.name));
    setShortcuts(spec.shortcuts);
    for (const QKeySequence& key : spec.shortcuts) {
        auto* shortcut = new QShortcut(key, owner);
        shortcut->setEnabled(false);
        // With this action as the context object, the connection ends when the action is
        // destroyed, although the shortcut belongs to the owner.
        connect(shortcut, &QShortcut::activated, this, Guarded([this] { trigger(); }));
        // Qt may count the hidden action's own disabled shortcut as a second one.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, Guarded([this] { trigger(); }));
        m_hiddenKeys.append(shortcut);
    }
    setCheckable(spec.kind == TActionKind::Toggle || spec.kind == TActionKind::Section);
    if (spec.kind == TActionKind::Toggle) setChecked(true);
}

void TMainAction::SetEnabled(bool enabled)
{
    // The wish is stored even while the action is suspended or hidden; Sync works out what takes
    // effect.
    m_enabled = enabled;
    Sync();
}

void TMainAction::SetVisible(bool visible)
{
    m_visible = visible;
    Sync();
}

void TMainAction::Suspend()
{
    // Kept apart from m_enabled, so a later SetEnabled(true) from Refresh cannot bring the action
    // back while this is set.
    m_suspended = true;
    Sync();
}

// Qt's state follows ours: a hidden action is disabled there, so its shortcuts are ours then;
// a suspended action is disabled everywhere, so that no shortcut fires.
void TMainAction::Sync()
{
    const bool runs = m_enabled && !m_suspended;
    QAction::setVisible(m_visible);
    QAction::setEnabled(runs);
    // Enabled and visible, the action's own shortcut listens; enabled and hidden, these do. With
    // both on, one key press would be ambiguous.
    for (QShortcut* shortcut : m_hiddenKeys) shortcut->setEnabled(runs && !m_visible);
}

TMainActions::TMainActions(QWidget* owner, const QList<QImage>& images) : QObject(owner)
{
    // An action group is exclusive by default, so checking one section layout unchecks the other
    // two.
    auto* sections = new QActionGroup(this);
    for (const TMainActionSpec& spec : MainActionSpecs()) {
        auto* action = new TMainAction(spec, owner);
        if (spec.picture >= 0) action->setIcon(ImageListIcon(images, spec.picture));
        if (spec.kind == TActionKind::Section) sections->addAction(action);
        // Undo and Redo wait for a table's history.
        if (spec.rule == TActionRule::History) action->SetEnabled(false);
        // Its shortcut works also while no menu shows it.
        owner->addAction(action);
        m_list.append(action);
    }
    // Has to follow the loop that fills the list, and needs the row of this name to stay in the
    // table.
    Find(QStringLiteral("v_NoSections"))->setChecked(true);
    Localize();
}

TMainAction* TMainActions::Find(const QString& name) const
{
    // The cast holds because the constructor puts only TMainAction objects into the list; an
    // unknown name stays null.
    return static_cast<TMainAction*>(FindActionByName(m_list, name));
}

void TMainActions::Localize()
{
    for (QAction* item : m_list) {
        auto* action = static_cast<TMainAction*>(item);
        action->setText(LoadMessage(action->Spec().caption));
    }
}

void TMainActions::Refresh(const TActionContext& context)
{
    for (QAction* item : m_list) {
        auto* action = static_cast<TMainAction*>(item);
        const TMainActionSpec& spec = action->Spec();
        if (spec.rule == TActionRule::History) continue;
        // Visibility follows the context for these two kinds only. Their rules also require
        // useChoice or a table, so an action hidden here is disabled too and its spare shortcuts
        // stay off.
        if (spec.kind == TActionKind::ChoiceCommand) action->SetVisible(context.useChoice);
        if (spec.kind == TActionKind::Section) action->SetVisible(context.table);
        action->SetEnabled(RuleHolds(spec.rule, context));
    }
}

void TMainActions::ShowAction(const char* name, bool flag)
{
    TMainAction* action = (*this)[name];
    // Hiding alone would leave the shortcuts working, so the action is disabled as well. The next
    // Refresh decides the enabled state anew, except for Undo and Redo.
    action->SetVisible(flag);
    action->SetEnabled(flag);
}

void TMainActions::Suspend()
{
    for (QAction* action : m_list) static_cast<TMainAction*>(action)->Suspend();
}

QString ToolButtonHint(const QString& caption)
{
    QString text = caption;
    // Only the first ampersand goes: "&New" gives "New", and "A && B" gives "A & B".
    const qsizetype amp = text.indexOf(u'&');
    if (amp >= 0) text.remove(amp, 1);
    return text;
}

QString ToolButtonCaption(const QString& caption, int captionsMode, int minWidth)
{
    QString text = ToolButtonHint(caption);
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    // Each pass adds a space on both sides, so the result can be one over the minimum: with 8,
    // "Open" grows from 4 to 8, but "Print" from 5 to 9.
    if (captionsMode == 2)
        while (text.size() < minWidth) text = u' ' + text + u' ';
    return text;
}

int MinToolCaptionWidth()
{
    // Counted in characters, not pixels.
    return Edition() == TEdition::Portable ? 8 : 10;
}

// Every entry is a widget of its own, so that one action can have several buttons.
void RebuildToolBar(QToolBar* toolBar, const QStringList& items, const QList<QAction*>& actions,
                    int captionsMode)
{
    // The loop runs over a copy of the list, so entries can be removed meanwhile. The widget is
    // fetched before removeAction, after which the toolbar no longer knows it. Entries made by
    // addWidget have the toolbar as parent and are deleted; actions owned elsewhere survive.
    for (QAction* entry : toolBar->actions()) {
        QWidget* widget = toolBar->widgetForAction(entry);
        toolBar->removeAction(entry);
        delete widget;
        if (entry->parent() == toolBar) delete entry;
    }
    const Qt::ToolButtonStyle style = captionsMode == 0   ? Qt::ToolButtonIconOnly
                                      : captionsMode == 1 ? Qt::ToolButtonTextBesideIcon
                                                          : Qt::ToolButtonTextUnderIcon;
    toolBar->setToolButtonStyle(style);
    for (const QString& item : items) {
        QAction* action = FindActionByName(actions, item);
        // A name that matches no action, the empty name included, becomes a gap.
        if (!action) {
            auto* gap = new QWidget(toolBar);
            gap->setFixedWidth(kSeparatorWidth);
            toolBar->addWidget(gap);
            continue;
        }
        // The button shows the action's icon text; menus keep the action's own caption.
        action->setIconText(ToolButtonCaption(action->text(), captionsMode, MinToolCaptionWidth()));
        // Like the icon text, this is stored in the action and so shared by all its buttons: the
        // latest rebuild decides for every toolbar showing it.
        action->setToolTip(ToolButtonHint(action->text()));
        auto* button = new QToolButton(toolBar);
        button->setObjectName(action->objectName());
        button->setAutoRaise(true);
        button->setIconSize(toolBar->iconSize());
        button->setToolButtonStyle(style);
        button->setDefaultAction(action);
        if (captionsMode == 0) button->setFixedSize(kBareButtonSize);
        // A button shows exactly while its action is visible.
        QAction* place = toolBar->addWidget(button);
        // A widget in a toolbar is shown and hidden through its entry, not through the button
        // itself.
        place->setVisible(action->isVisible());
        // The entry is the context object: when the next rebuild deletes it, the connection goes
        // too, and the handler cannot reach a freed entry.
        QObject::connect(action, &QAction::changed, place,
                         Guarded([place, action] { place->setVisible(action->isVisible()); }));
    }
}
