#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QShortcut;
class QToolBar;

// The commands of the main window: one action per command, in the order of the options
// dialog's list of tools, each with its caption message, shortcuts, picture and the rule that
// enables it. An action keeps its own Enabled and Visible state, since Qt disables an action
// that it hides: a command runs (from a menu, a button, its shortcut or the window's code)
// exactly while its action is enabled, and Visible only decides whether it shows.

// What the enabling rules look at.
struct TActionContext {
    bool table = false;       // a table is open
    bool readOnly = false;    // ... and opened read-only
    bool modified = false;    // ... and modified
    bool current = false;     // the current record list has a current record
    bool useChoice = false;   // the option Main.UseChoice
    int list = 0;             // the current list: 0 All, 1 Search Results, 2 Chosen
    bool allEmpty = true;
    bool foundEmpty = true;
    bool chosenEmpty = true;
};

enum class TActionRule {
    Always,
    Save,           // a modified, writable table
    Table,          // T
    Writable,       // W
    Current,        // C
    WritableCurrent,
    Choice,         // U, C, the list is not Chosen
    ChooseAll,      // U, T, All not empty
    ChooseAllFound, // U, T, Search Results not empty
    Found,          // T, Search Results not empty
    Return,         // U, C, the list is Chosen
    Chosen,         // U, T, Chosen not empty
    DeleteChosen,   // U, W, Chosen not empty
    Show,           // C, the list is not All
    History,        // Undo and Redo: captioned and enabled by the undo manager
};

// How an action is shown besides the rule.
enum class TActionKind {
    Command,
    ChoiceCommand, // visible only with Main.UseChoice
    Toggle,        // checks itself (the toolbar)
    Section,       // radio item of the grid's sections, visible only with a table
};

struct TMainActionSpec {
    const char* name;
    int caption; // message
    QList<QKeySequence> shortcuts;
    int picture; // in the global image list; -1 none
    TActionRule rule;
    TActionKind kind = TActionKind::Command;
};

// Every command, in list order.
const std::vector<TMainActionSpec>& MainActionSpecs();
bool RuleHolds(TActionRule rule, const TActionContext& context);

class TMainAction : public QAction {
public:
    // owner: the window whose keys the shortcuts are.
    TMainAction(const TMainActionSpec& spec, QWidget* owner);

    const TMainActionSpec& Spec() const { return m_spec; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The whole list stopped: nothing runs, every action shows disabled.
    void Suspend();

private:
    void Sync();

    const TMainActionSpec& m_spec;
    // The shortcuts while the action is hidden, when Qt's own ones are off.
    QList<QShortcut*> m_hiddenKeys;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_suspended = false;
};

class TMainActions : public QObject {
public:
    // Makes every action as a child of owner (whose shortcuts they become) with its picture
    // from images.
    TMainActions(QWidget* owner, const QList<QImage>& images);

    const QList<QAction*>& List() const { return m_list; }
    TMainAction* Find(const QString& name) const;
    TMainAction* operator[](const char* name) const { return Find(QString::fromLatin1(name)); }

    // The captions in the current language; Undo and Redo are captioned by their owner.
    void Localize();
    // Applies the Enabled and Visible rules.
    void Refresh(const TActionContext& context);
    // Visible and Enabled become the flag; the next Refresh enables by the rules again, while
    // only the rules that name Visible show the action again.
    void ShowAction(const char* name, bool flag);
    void Suspend();

private:
    QList<QAction*> m_list;
};

// The caption of a toolbar button for an action caption: without its first '&' and a
// trailing "...", and with captions below the pictures (mode 2) padded with blanks on both
// sides, one pair at a time, to at least minWidth characters.
QString ToolButtonCaption(const QString& caption, int captionsMode, int minWidth);
// The hint of a toolbar button: the caption without its first '&'.
QString ToolButtonHint(const QString& caption);

// The portable edition's narrower buttons leave room for more of them.
int MinToolCaptionWidth();
// Fills the toolbar anew from the tool items, left to right: the action of each name, or a
// separator for an empty or unknown one, with captions shown by the mode (0 none, 1 on the
// right, 2 below).
void RebuildToolBar(QToolBar* toolBar, const QStringList& items, const QList<QAction*>& actions,
                    int captionsMode);
