/*
 * Runs the main window: it builds the actions, menus and toolbar, owns the one open table, and
 * brings commands, messages, keys and session events to it. A triggered action passes through the
 * slot made in ConnectCommands to a handler of the window or to a function over the table. The
 * open table changes only in SetTable, which stores the old table's view state, frees it and gives
 * the new one its grid; CloseTable puts the save question before that. Notifications from the
 * table, its lists, the options and the language lead back to RefreshActions, UpdateUndoRedo or
 * Localize.
 */
#include "unMainFrm.h"

#include "AppForms.h"
#include "baAppCmpns.h"
#include "baExceptionGuard.h"
#include "baLargeMemory.h"
#include "baSessionSignals.h"
#include "baTimers.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unColumnFrm.h"
#include "unForms.h"
#include "unGrid.h"
#include "unGlobal.h"
#include "cuAboutForm.h"
#include "cuWeb.h"
#include "unCardFrm.h"
#include "unChartFrm.h"
#include "unExportFrm.h"
#include "unGrid.h"
#include "unImport.h"
#include "unNewFrm.h"
#include "unMainActions.h"
#include "unMainCommands.h"
#include "unMsgSender.h"
#include "unOperationsFrm.h"
#include "unOptionsFrm.h"
#include "unPrintFrm.h"
#include "unRecord.h"
#include "unSearch.h"
#include "unTableFrm.h"
#include "unOptions.h"
#include "unProtection.h"
#include "unSaveQuestionFrm.h"
#include "unSetPasswordFrm.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableFrm.h"
#include "unWorkDirFrm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMimeData>
#include <QPalette>
#include <QSessionManager>
#include <QThread>
#include <QToolBar>
#include <QUrl>

#include <optional>
#include <utility>

namespace {

constexpr int msgTitle = 3000;
constexpr int msgFile = 2034;
constexpr int msgService = 2056;
constexpr int msgView = 2054;
constexpr int msgEdit = 2046;
constexpr int msgHelp = 2059;
constexpr int msgCheckUpdates = 2062;
constexpr int msgHomePage = 2063;
constexpr int msgContact = 2064;
constexpr int msgForum = 2065;
constexpr int msgAll = 3001;
constexpr int msgFound = 3002;
constexpr int msgChosen = 3003;
// The help menu's web pages are looked up for the program's English pages.
const QString kWebLanguage = QStringLiteral("en");
// How often an ending session looks again whether the work under way has ended.
constexpr int kEndSessionRetry = 50;
constexpr int msgPassword = 3234;
constexpr int msgWarning = 2032;
constexpr int msgInvalidPassword = 3233;
constexpr int msgEnterPassword = 3238;
constexpr int msgInUse = 3236;
constexpr int msgReadOnly = 3237;
constexpr int msgRecordsAdded = 3241;

// Limits both the entries that the recent files list stores and the items that the File menu
// shows.
constexpr int kMaxRecentFiles = 6;
constexpr int kWrongPasswordPause = 200; // milliseconds
// Used when the session holds no ratio for the grid's sections; the stored one is read with the
// bounds 0 and 1.
constexpr double kDefaultSectionSize = 0.5;

const QString kOptionsKnot = QStringLiteral("Options");
const QString kFileNameKey = QStringLiteral("FileName");
const QString kSectionSizeKey = QStringLiteral("SectionSize");
const QString kShowToolBarKey = QStringLiteral("ShowToolBar");
const QString kSectionsKey = QStringLiteral("Sections");

// The toolbar's buttons when the settings name none; an empty entry is a separator.
const QStringList kDefaultToolItems = {
    QStringLiteral("f_New"),  QStringLiteral("f_Open"),    QStringLiteral("f_Save"),     QString(),
    QStringLiteral("r_Add"),  QStringLiteral("r_Delete"),  QStringLiteral("r_FindFast"), QString(),
    QStringLiteral("t_Table"), QString(),                  QStringLiteral("t_Options"),
};

// The table formats, each offered once in the group of all of them (opening only) and once
// on its own; formats of one description share one entry when opening.
struct TTableFormat {
    const char* extension;
    const char* description;
};
constexpr TTableFormat kTableFormats[] = {
    {"csv", "Comma separated values"}, {"tsv", "Tab separated values"}, {"tab", "Tab separated values"},
    {"psv", "Pipe separated values"},  {"txt", "Text"},
};

// The old container cannot be read here; only the version that wrote it can remove its
// password.
const QString kOldProtectedText =
    QStringLiteral("The table was saved and protected by password in old Quillery version (3.50 or less).\n\n"
                   "Please use that version to open the table, then remove password and save the table.\n\n"
                   "After that you can open the table in newer version of Quillery.");

// Blocks the calling thread. The constructor hands it to m_wait, which AskPassword calls after a
// wrong password.
void Sleep(int milliseconds)
{
    QThread::msleep(ulong(milliseconds));
}

// Puts the value in place of every "%s" of the message; a message without one comes back
// unchanged.
QString FillText(int messageId, const QString& value)
{
    return LoadMessage(messageId).replace(QLatin1String("%s"), value);
}

// The first local file of a drop; other addresses name no file.
QString FirstDroppedFile(const QMimeData* data)
{
    if (!data) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return QString();
}

// Requires a table whose search manager is a TSearchManager, since the cast gives null for another
// type and the result is dereferenced at once.
TSearchManager& SearchOf(TTable& table)
{
    return *dynamic_cast<TSearchManager*>(table.SearchManager());
}

// The part of the session that LoadState, SaveState and SetTable share: window placement, toolbar,
// sections, their ratio and the last file name.
TKnot& Session()
{
    return *GetFormSessionKnot(QStringLiteral("MainForm"));
}

} // namespace

// The order of the calls is fixed: the menus are filled with the actions that CreateComponents
// makes, and FormCreate hides, captions and refreshes both.
TMainForm::TMainForm() : m_wait(Sleep)
{
    setObjectName(QStringLiteral("MainForm"));
    CreateComponents();
    CreateMenus();
    // Comes before FormCreate, whose LoadState reads the stored placement and may replace this
    // size.
    resize(800, 600);
    FormCreate();
    // The table properties open the program's column and password dialogs.
    SetTableFormDialogs({ExecuteColumnForm, ExecuteSetPassword});
}

TMainForm::~TMainForm()
{
    SetTableFormDialogs({});
    // The listeners and the event filter go before the table does, so messages sent while it is
    // freed no longer reach the window.
    FormDestroy();
    // The grid lives in pn1 and must go with its table before the window's children do.
    Guard([this] { SetTable(nullptr); });
}

void TMainForm::CreateComponents()
{
    pn1 = new QWidget(this);
    pn1->setObjectName(QStringLiteral("pn1"));
    pn1->setAutoFillBackground(true);
    pn1->setBackgroundRole(QPalette::Dark); // the application work space
    setCentralWidget(pn1);

    tbr1 = new QToolBar(this);
    tbr1->setObjectName(QStringLiteral("tbr1"));
    tbr1->setMovable(false);
    tbr1->setFloatable(false);
    tbr1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, tbr1);

    // The record lists' popup menus; the grid shows them.
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    pm2 = new QMenu(this);
    pm2->setObjectName(QStringLiteral("pm2"));
    pm3 = new QMenu(this);
    pm3->setObjectName(QStringLiteral("pm3"));

    m_actions = new TMainActions(this, Global().iml1());
    al1 = m_actions->List();
    // These members only point into the list of actions; the actions belong to the window as its
    // children. A name is looked up once here and used through the member afterwards.
    f_New = (*m_actions)["f_New"];
    f_Open = (*m_actions)["f_Open"];
    f_WorkDir = (*m_actions)["f_WorkDir"];
    f_Save = (*m_actions)["f_Save"];
    f_SaveAs = (*m_actions)["f_SaveAs"];
    f_Close = (*m_actions)["f_Close"];
    f_Exit = (*m_actions)["f_Exit"];
    t_Import = (*m_actions)["t_Import"];
    v_ToolBar = (*m_actions)["v_ToolBar"];
    v_NoSections = (*m_actions)["v_NoSections"];
    v_SectionBottom = (*m_actions)["v_SectionBottom"];
    v_SectionRight = (*m_actions)["v_SectionRight"];
    ConnectCommands();

    osd1 = new TOpenSaveDialog(this);
    // Two passes over the five formats give ten filters: the first five share one text and serve
    // opening only, the next five carry their own descriptions and serve saving too.
    for (const bool group : {true, false}) {
        for (const TTableFormat& format : kTableFormats) {
            TFileFilter* filter = osd1->FileFilters().Add();
            filter->SetFileExt(QString::fromLatin1(format.extension));
            filter->SetText(group ? QStringLiteral("All supported formats") : QString::fromLatin1(format.description));
            filter->SetUseForSave(!group);
        }
    }

    RecentFiles = new TRecentFiles(this);
    RecentFiles->SetMaxStoredCount(kMaxRecentFiles);
    ReopenFilesMenuFiller = new TReopenFilesMenuFiller(this);
    ReopenFilesMenuFiller->SetOnMenuItemClick(
        TRFMenuItemClickEvent::Make<&TMainForm::ReopenFilesMenuFillerMenuItemClick>(this));
}

// Every command runs through its action, and only while the action is enabled.
void TMainForm::ConnectCommands()
{
    using TTableCommand = std::function<void(TTable&)>;
    // The connecting code makes no check for an open table for these entries, while an entry of
    // tableCommands is skipped when none is open.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"f_New", [this] { f_NewExecute(); }},
        {"f_Open", [this] { f_OpenExecute(); }},
        {"f_WorkDir", [this] { f_WorkDirExecute(); }},
        {"f_Save", [this] { f_SaveExecute(); }},
        {"f_SaveAs", [this] { f_SaveAsExecute(); }},
        {"f_Close", [this] { f_CloseExecute(); }},
        {"f_Exit", [this] { f_ExitExecute(); }},
        {"t_Import", [this] { t_ImportExecute(); }},
        {"v_ToolBar", [this] { v_ToolBarExecute(); }},
        {"v_NoSections", [this] { v_SectionsExecute(); }},
        {"v_SectionBottom", [this] { v_SectionsExecute(); }},
        {"v_SectionRight", [this] { v_SectionsExecute(); }},
        {"aw_Choice", [this] { ToggleChoice(*m_table); }},
        {"a_ChoiceAll", [this] { ChangeStatus(rsChooseAll, false); }},
        {"w_ChoiceAll", [this] { ChangeStatus(rsChooseAllFound, false); }},
        {"w_Invert", [this] { ChangeStatus(rsInvertFound, false); }},
        {"w_Clear", [this] { ChangeStatus(rsClearFound, false); }},
        {"c_Return", [this] { ChangeStatus(rsReturn, true); }},
        {"c_ReturnAll", [this] { ChangeStatus(rsReturnAll, false); }},
        {"c_Invert", [this] { ChangeStatus(rsInvertChosen, false); }},
        // The dialog opens once the command (and its menu) has returned.
        {"t_Options", [this] { CallLater(1, TDelegate<>::Make<&TMainForm::OpenOptions>(this), this); }},
        {"h_Help", [] { OpenOnlineHelp(kWebLanguage); }},
        {"h_About", [this] { ShowAbout(); }},
    };
    const std::pair<const char*, TTableCommand> tableCommands[] = {
        {"e_Undo", [](TTable& table) { table.UndoRedo().Undo(); }},
        {"e_Redo", [](TTable& table) { table.UndoRedo().Redo(); }},
        {"r_Add", [](TTable& table) { AddRecords(table, QApplication::keyboardModifiers()); }},
        {"r_Edit", [](TTable& table) {
             if (TRecord* record = table.Sources().CurrentRecord()) EditRecordByCard(table, *record, table.ReadOnly());
         }},
        {"r_Delete", DeleteCurrentRecord},
        {"r_FindFast", [](TTable& table) { SearchOf(table).FindFast(); }},
        {"r_Find", [](TTable& table) { SearchOf(table).FindNormal(); }},
        {"r_FindEx", [](TTable& table) { SearchOf(table).FindAdvanced(); }},
        {"c_DeleteAll", DeleteChosenRecords},
        {"wc_Show", ShowInAll},
        {"t_Table", ExecuteTableForm},
        {"t_Chart", ShowChartForm},
        {"t_Export", [](TTable& table) { ExecuteExport(table.Sources(), table.GetDisplayName()); }},
        {"t_Print", [](TTable& table) { ExecutePrint(table.Sources(), table.GetDisplayName()); }},
        {"t_Operations", ExecuteAutomatedTasks},
    };
    // The commands that work on the table in place keep the busy cursor from their start to
    // their end: a million records take a while to choose, delete, undo or close, and the
    // window is out of its event loop meanwhile. The others open a window, which shows the
    // arrow, and whose own work shows the busy cursor or the progress window.
    static const QSet<QByteArray> inPlace = {
        "f_Save", "f_Close", "v_NoSections", "v_SectionBottom", "v_SectionRight", "aw_Choice", "a_ChoiceAll",
        "w_ChoiceAll", "w_Invert", "w_Clear", "c_Return", "c_ReturnAll", "c_Invert", "e_Undo", "e_Redo",
        "r_Delete", "c_DeleteAll", "wc_Show",
    };
    // Builds the slot of one command: the enabled check, then the busy cursor if the name is in
    // inPlace, then the work. The set is searched once, when the connection is made, so a new
    // command that works in place needs an entry there as well.
    auto connectCommand = [this](const char* name, std::function<void()> run) {
        TMainAction* action = (*m_actions)[name];
        connect(action, &QAction::triggered, this, Guarded([action, busy = inPlace.contains(name), run = std::move(run)] {
                    // Enabled is the action's own state, kept apart from Qt's flag, so it is asked
                    // here instead of being inferred from the signal.
                    if (!action->Enabled()) return;
                    // An optional lets one slot serve both sorts of command; when the cursor is
                    // made it lasts until run returns or throws.
                    std::optional<TBusyCursor> wait;
                    if (busy) wait.emplace();
                    run();
                }));
    };
    for (const auto& [name, run] : commands) connectCommand(name, run);
    // The lambda takes its own copy of run, because the array that holds it ends with this
    // function.
    for (const auto& [name, run] : tableCommands)
        connectCommand(name, [this, run = run] {
            // Tested at each run, since tables come and go after the connection is made.
            if (m_table) run(*m_table);
        });
}

// With withCurrent the change concerns the current record, and nothing happens when there is none;
// otherwise a null record is passed and the kind alone says what changes.
void TMainForm::ChangeStatus(int kind, bool withCurrent)
{
    if (!m_table) return;
    const TRecord* record = withCurrent ? m_table->Sources().CurrentRecord() : nullptr;
    if (withCurrent && !record) return;
    m_table->ChangeRecordsStatus(TRecordsStatusKind(kind), record, nullptr);
}

void TMainForm::OpenOptions()
{
    // The dialog gets the full list of actions, the same one from which the toolbar takes its
    // buttons.
    ExecuteOptions(al1, this);
}

void TMainForm::ShowAbout()
{
    ShowAboutBox(this, QStringLiteral(QUILLERY_ABOUT_TEXT), QStringLiteral(QUILLERY_MAKER_SITE));
}

// The commands' menus; the recent files come between miRecentFirst and miRecentLast.
void TMainForm::CreateMenus()
{
    TMainActions& a = *m_actions;
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));
    // The parent must be a menu bar or a menu, as whatever is not a menu bar is cast to a menu.
    // The new menu has no title yet; Localize sets it.
    auto addMenu = [](QWidget* parent, const char* name) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(name));
        if (auto* bar = qobject_cast<QMenuBar*>(parent)) bar->addMenu(menu);
        else static_cast<QMenu*>(parent)->addMenu(menu);
        return menu;
    };
    miFile = addMenu(mm1, "miFile");
    miFile->addActions({f_New, f_Open, f_WorkDir, f_Save, f_SaveAs, f_Close});
    miRecentFirst = miFile->addSeparator();
    miRecentFirst->setObjectName(QStringLiteral("miRecentFirst"));
    miRecentLast = miFile->addSeparator();
    miRecentLast->setObjectName(QStringLiteral("miRecentLast"));
    miFile->addSeparator();
    miFile->addAction(f_Exit);

    miEdit = addMenu(mm1, "miEdit");
    miEdit->addActions({a["e_Undo"], a["e_Redo"]});
    miEdit->addSeparator();
    miEdit->addActions({a["r_Add"], a["r_Edit"], a["r_Delete"]});
    miEdit->addSeparator();
    miEdit->addActions({a["r_FindFast"], a["r_Find"], a["r_FindEx"]});
    miEdit->addSeparator();
    // This submenu and miChoiced are shown and hidden by RefreshActions with the choice option,
    // while miFound stays.
    miAll = addMenu(miEdit, "miAll");
    miAll->addAction(a["a_ChoiceAll"]);
    miFound = addMenu(miEdit, "miFound");
    miFound->addActions({a["w_ChoiceAll"], a["w_Invert"], a["w_Clear"]});
    miChoiced = addMenu(miEdit, "miChoiced");
    miChoiced->addActions({a["c_ReturnAll"], a["c_Invert"], a["c_DeleteAll"]});

    miService = addMenu(mm1, "miService");
    miService->addActions({a["t_Table"], a["t_Chart"]});
    miService->addSeparator();
    miService->addActions({t_Import, a["t_Export"], a["t_Print"], a["t_Operations"]});
    miService->addSeparator();
    miService->addAction(a["t_Options"]);

    miView = addMenu(mm1, "miView");
    miView->addAction(v_ToolBar);
    miView->addSeparator();
    miView->addActions({v_NoSections, v_SectionBottom, v_SectionRight});
    CreateHelpMenu(mm1);
    CreatePopupMenus();
}

void TMainForm::CreateHelpMenu(QMenuBar* menuBar)
{
    miHelp = new QMenu(menuBar);
    miHelp->setObjectName(QStringLiteral("miHelp"));
    menuBar->addMenu(miHelp);
    miHelp->addAction((*m_actions)["h_Help"]);
    miHelp->addSeparator();
    const std::pair<QAction**, void (*)(const QString&)> pages[] = {
        {&miCheckUpdates, CheckForUpdates},
        {&miHomePage, OpenHomePage},
        {&miProgramForum, OpenForumPage},
        {&miSendMessage, OpenCommunityPage},
    };
    // Runs parallel to pages by index, and pages sets the count of the loop, so an entry added to
    // one must be added to the other at the same place.
    const char* names[] = {"miCheckUpdates", "miHomePage", "miProgramForum", "miSendMessage"};
    for (size_t i = 0; i < std::size(pages); ++i) {
        // The text stays empty until Localize sets it through the member that is filled at the end
        // of this step.
        QAction* item = miHelp->addAction(QString());
        item->setObjectName(QString::fromLatin1(names[i]));
        connect(item, &QAction::triggered, this, Guarded([open = pages[i].second] { open(kWebLanguage); }));
        *pages[i].first = item;
    }
    miHelp->addSeparator();
    miHelp->addAction((*m_actions)["h_About"]);
}

// The record lists' popup menus, with Edit as their default item.
void TMainForm::CreatePopupMenus()
{
    // The popup menus hold the same action objects as the main menu and the toolbar, so one change
    // of an action's state or caption shows in all of them.
    TMainActions& a = *m_actions;
    pm1->addActions({a["aw_Choice"], a["a_ChoiceAll"]});
    pm1->addSeparator();
    pm1->addActions({a["r_Add"], a["r_Edit"], a["r_Delete"]});
    pm2->addActions({a["aw_Choice"], a["w_ChoiceAll"]});
    pm2->addSeparator();
    pm2->addActions({a["r_Edit"], a["r_Delete"]});
    pm2->addSeparator();
    pm2->addAction(a["wc_Show"]);
    pm3->addActions({a["c_Return"], a["c_ReturnAll"]});
    pm3->addSeparator();
    pm3->addActions({a["r_Edit"], a["r_Delete"]});
    pm3->addSeparator();
    pm3->addAction(a["wc_Show"]);
    for (QMenu* menu : {pm1, pm2, pm3}) menu->setDefaultAction(a["r_Edit"]);
}

// The switches of the command line hide commands for good (the rules still decide whether a
// hidden one runs); Simplest leaves no command, no menu and no popup menu at all.
void TMainForm::ApplyCommandLine()
{
    const TCommandLine& commandLine = Global().CommandLine();
    TMainActions& a = *m_actions;
    a.ShowAction("t_Table", commandLine.ShowTable());
    a.ShowAction("t_Options", commandLine.ShowOptions());
    a.ShowAction("h_Help", commandLine.ShowHelp());
    a.ShowAction("h_About", commandLine.ShowAbout());
    // The menu disappears only when both Help and About are switched off, and its web page items
    // go with it.
    miHelp->menuAction()->setVisible(commandLine.ShowHelp() || commandLine.ShowAbout());
    if (commandLine.Simplest()) {
        a.Suspend();
        menuBar()->hide();
        menuBar()->setEnabled(false);
        // The loop goes over the addresses of the members so that it can set them to null:
        // SetTable passes them to CreateGrid later and must not pass deleted menus.
        for (QMenu** menu : {&pm1, &pm2, &pm3}) {
            delete *menu;
            *menu = nullptr;
        }
    }
    if (commandLine.Single())
        for (const char* name : {"f_New", "f_Open", "f_WorkDir", "f_SaveAs", "f_Close"}) a.ShowAction(name, false);
    if (commandLine.ReadOnly())
        for (const char* name : {"f_Save", "f_SaveAs", "r_Add", "r_Edit", "r_Delete", "c_DeleteAll", "t_Import", "t_Operations"})
            a.ShowAction(name, false);
}

void TMainForm::FormCreate()
{
    // Runs before anything refreshes the actions, so the first RefreshActions already works on
    // what the command line left visible.
    ApplyCommandLine();
    // A failure here is shown, and the program starts with what was read.
    Guard([this] { LoadState(); });
    // Added after LoadState, so messages sent while the settings are read do not reach a window
    // that is only half set up.
    MsgSender().AddListener(TMsgListener::Make<&TMainForm::MessageReceived>(this));
    // The window's own keys come before the shortcuts of the actions.
    qApp->installEventFilter(this);
    // Qt emits this signal while the desktop session is ending, when the program may still be
    // allowed to ask about unsaved changes.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            Guarded([this](QSessionManager& manager) { CommitSessionData(manager); }));
    Localization().AddNotifyEvent(TItfNotifyEvent::Make<&TMainForm::LocalizationChanged>(this));
    // Must be set before the session file is given, because reading that file calls it to fill the
    // menu.
    RecentFiles->SetOnReopenChange(TNotifyEvent::Make<&TMainForm::RecentFilesReopenChange>(this));
    RecentFiles->SetSessionFile(Global().RecentFilesFile()); // fills the menu
    RefreshActions();
    UpdateCaption();
    // Called now that the listener is in place, since the options were read before it was added.
    Options().Changed();
    // Delayed until the constructor has returned, as opening may ask questions and show dialogs
    // over the window.
    CallLater(1, TDelegate<>::Make<&TMainForm::OpenStartupTable>(this), this);
    setAcceptDrops(true);
}

// The options element is emptied once read: the options write it anew at exit, so the file
// keeps only what they write then.
void TMainForm::LoadState()
{
    TKnot* options = Global().Settings()->GetKnot(kOptionsKnot);
    Options().LoadFromKnot(*options);
    // Follows the options, since they choose the language, and gives the menus and actions their
    // first captions.
    Localize();
    options->TNode::Clear();
    TStringListProperty& toolItems = Options().Tools().Items();
    toolItems.DefaultList() = kDefaultToolItems;
    // An empty list counts as not set, so the toolbar then starts with the default buttons.
    if (toolItems.Value().isEmpty()) toolItems.SetValue(kDefaultToolItems);

    const TKnot& session = Session();
    ReadFormPlacement(session, this);
    // Checking an action from code does not emit triggered, so neither v_ToolBarExecute nor
    // v_SectionsExecute runs here. The toolbar is shown or hidden at the end of this block, and
    // the section layout takes effect when SetTable creates a grid.
    v_ToolBar->setChecked(session.ReadBool(kShowToolBarKey, true));
    // The number is the one that SaveState writes from CheckedSectionLayout. Anything but 1 or 2,
    // a missing key included, means no sections, so one of the three items always ends up checked.
    switch (session.ReadInteger(kSectionsKey, 0, 0, 0)) {
    case 1:
        v_SectionBottom->setChecked(true);
        break;
    case 2:
        v_SectionRight->setChecked(true);
        break;
    default:
        v_NoSections->setChecked(true);
        break;
    }
    tbr1->setVisible(v_ToolBar->isChecked());

    const QStringList& workDirs = Options().Main().WorkDir().Value();
    // Relative file names are resolved against this directory from here on; without a working
    // directory the process keeps the one it was started in.
    if (!workDirs.isEmpty()) QDir::setCurrent(workDirs.first());
}

void TMainForm::FormDestroy()
{
    qApp->removeEventFilter(this);
    // The listeners are removed through delegates made anew, so each must name the same method and
    // object as the one added in FormCreate.
    MsgSender().RemoveListener(TMsgListener::Make<&TMainForm::MessageReceived>(this));
    Localization().RemoveNotifyEvent(TItfNotifyEvent::Make<&TMainForm::LocalizationChanged>(this));
    setAcceptDrops(false);
    // This runs within the destructor, from which an exception would end the program, so a failed
    // write must stop here.
    Guard([this] { SaveState(); });
}

void TMainForm::SaveState()
{
    // With the option off, the quick search form's History entry is blanked at exit.
    if (!Options().Search().StoreQuickSearchHistory().Value())
        GetFormSessionKnot(QStringLiteral("SearchFastForm"))->WriteString(QStringLiteral("History"), QString());
    TKnot& session = Session();
    WriteFormPlacement(session, this);
    session.WriteBool(kShowToolBarKey, v_ToolBar->isChecked());
    session.WriteInteger(kSectionsKey, CheckedSectionLayout());
    Options().SaveToKnot(*Global().Settings()->GetKnot(kOptionsKnot));
}

// Texts are stored in the menus and actions, so all of them are set again for each change of
// language. The first call comes from LoadState, when there is no table and no grid yet.
void TMainForm::Localize()
{
    const std::pair<QMenu*, int> menus[] = {
        {miFile, msgFile}, {miEdit, msgEdit}, {miAll, msgAll}, {miFound, msgFound}, {miChoiced, msgChosen},
        {miService, msgService}, {miView, msgView}, {miHelp, msgHelp},
    };
    for (const auto& [menu, caption] : menus) menu->setTitle(LoadMessage(caption));
    const std::pair<QAction*, int> items[] = {
        {miCheckUpdates, msgCheckUpdates}, {miHomePage, msgHomePage}, {miProgramForum, msgForum},
        {miSendMessage, msgContact},
    };
    for (const auto& [item, caption] : items) item->setText(LoadMessage(caption));
    m_actions->Localize();
    // Undo and Redo are left out by the call before, because their captions also name an operation
    // of the open table.
    UpdateUndoRedo(*m_actions, m_table.get());
    if (TGrid* grid = Grid()) grid->UpdateTabs();
    // The buttons' captions follow the actions'.
    RebuildToolBar(tbr1, Options().Tools().Items().Value(), al1, Options().Tools().Captions().Value());
}

void TMainForm::LocalizationChanged(TItfObject*, NativeInt code, NativeInt, NativeInt)
{
    if (code != 1) return;
    Localize();
    // The title may end in the read-only mark, which is a message in the current language too.
    UpdateCaption();
}

void TMainForm::UndoRedoChanged(TItfObject*, NativeInt code, NativeInt, NativeInt)
{
    // The first four codes change which operations come next, so only Undo and Redo are updated.
    // The modified flag also decides about Save, so it needs all the rules.
    switch (code) {
    case TUndoRedo::urExecuted:
    case TUndoRedo::urUndone:
    case TUndoRedo::urRedone:
    case TUndoRedo::urCleared:
        UpdateUndoRedo(*m_actions, m_table.get());
        break;
    case TUndoRedo::urModifiedChanged:
        RefreshActions();
        break;
    default:
        break;
    }
}

void TMainForm::MessageReceived(const void* sender, int code, int, NativeInt)
{
    // Handled before the test for a table, because the options matter to the toolbar and the menus
    // without one too.
    if (code == msgOptionsChanged && sender == &Options()) {
        OptionsChanged();
        return;
    }
    if (!m_table) return;
    const TTableSources& sources = m_table->Sources();
    switch (code) {
    case msgRecordActivated:
        // Activating a record goes through the edit action, so it follows the same rule and the
        // same slot as the menu item.
        if (sender == m_table.get() && (*m_actions)["r_Edit"]->Enabled()) (*m_actions)["r_Edit"]->trigger();
        break;
    case msgCurrentSourceChanged:
        if (sender == &sources) RefreshActions();
        break;
    case msgRecordsChanged:
    case msgItemIndexAssigned:
        // The message may come from any record list of the program, so only the lists of the open
        // table count. One refresh is enough, as the context looks at all three.
        for (int i = 0; i < sources.Count(); ++i)
            if (sender == &sources.Sources(i)) {
                RefreshActions();
                break;
            }
        break;
    default:
        break;
    }
}

// The toolbar, the menus' pictures and the commands follow the options.
void TMainForm::OptionsChanged()
{
    RebuildToolBar(tbr1, Options().Tools().Items().Value(), al1, Options().Tools().Captions().Value());
    const bool images = Options().Other().MenuImages().Value();
    for (QAction* action : al1) action->setIconVisibleInMenu(images);
    // The choice option is part of the context, so a change of it enables, shows or hides commands
    // and submenus.
    RefreshActions();
}

// The window's own keys, before any shortcut: a key it takes when the shortcut is looked for
// runs its command there, and its press is dropped.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of all its objects. Only the two key
    // events of widgets in this very window go on from here; dialogs keep their keys, as their
    // widgets have another window.
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
        // For Ctrl+Shift+A the ShortcutOverride event comes first, runs the command and stores
        // Key_A; the KeyPress that follows matches and is dropped. The exchange clears the stored
        // key at any press, so a later press of the same key without a handled override passes on.
        if (key->key() != std::exchange(m_handledKey, 0)) return QMainWindow::eventFilter(watched, event);
        return true;
    }
    // Simplest leaves the window no commands, so its own keys are off as well.
    if (Global().CommandLine().Simplest()) return QMainWindow::eventFilter(watched, event);
    bool handled = false;
    // When the command throws, handled stays false and the key goes on its usual way.
    Guard([&] { handled = FormShortCut(m_table.get(), key->key(), key->modifiers()); });
    if (!handled) return QMainWindow::eventFilter(watched, event);
    m_handledKey = key->key();
    // An accepted ShortcutOverride makes Qt deliver the key as a plain press instead of looking
    // for a shortcut, so no action runs for it a second time.
    key->accept();
    return true;
}

void TMainForm::UpdateCaption()
{
    const QString title = Global().ApplicationTitle();
    if (!m_table) {
        setWindowTitle(title);
        return;
    }
    // Both texts go in with one call of arg, so a "%2" within a table's name is not taken for a
    // place to fill. A read-only table adds its mark in brackets after the title.
    QString caption = QStringLiteral("%1 \u2014 %2").arg(m_table->GetDisplayName(), title);
    if (m_table->ReadOnly()) caption = QStringLiteral("%1 [%2]").arg(caption, LoadMessage(msgReadOnly));
    setWindowTitle(caption);
}

void TMainForm::RefreshActions()
{
    // One context serves the actions and the two submenus, so they cannot disagree. Undo and Redo
    // follow separately, since their state comes from the history and not from the context.
    const TActionContext context = MainActionContext(m_table.get());
    m_actions->Refresh(context);
    miAll->menuAction()->setVisible(context.useChoice);
    miChoiced->menuAction()->setVisible(context.useChoice);
    UpdateUndoRedo(*m_actions, m_table.get());
}

// ---- Opening and closing ----

// What start-up found wrong with the program's own files is told first, in the language the
// options chose.
void TMainForm::OpenStartupTable()
{
    for (const QString& notice : Global().TakeStartNotices())
        ShowMessageBox(notice, LoadMessage(msgWarning), mbOK | mbIconWarning);
    // A table named on the command line comes before the start mode, which is not looked at even
    // when that table fails to open.
    const QString& commandLineTable = Global().CommandLine().TableFileName();
    if (!commandLineTable.isEmpty()) {
        OpenTable(commandLineTable);
        return;
    }
    // The name that SetTable stored when the last table was closed; empty when that table had no
    // file.
    const QString fileName = Session().ReadString(kFileNameKey, QString());
    switch (Options().Main().StartMode().Value()) {
    case 0: // ask
        SelectTable(fileName);
        break;
    case 1: // remember the last one
        // A remembered file that no longer exists is passed over without a message, and the window
        // starts empty.
        if (!fileName.isEmpty() && QFileInfo::exists(fileName)) OpenTable(fileName);
        break;
    default:
        break;
    }
}

void TMainForm::SelectTable(const QString& currentFileName)
{
    // The callback hands OpenTable's result to the dialog, which can thus tell a table that opened
    // from one that did not.
    ExecuteSelectTable(this, currentFileName, [this](const QString& fileName) { return OpenTable(fileName); });
}

// The open table is closed before the new file is looked at, so a cancelled password or a file
// that cannot be read leaves the window without a table. An exception is shown by Guard and gives
// false; true means that the new table is in place.
bool TMainForm::OpenTable(const QString& fileName)
{
    bool opened = false;
    Guard([&] {
        if (!CloseTable()) return;
        // Stays empty for a file without protection and goes to Open like that.
        QString password;
        // Probed and checked is the file the open reads: a save killed while it set, changed or
        // removed the password is settled first.
        const QString dataFile = TTable::SettleFiles(fileName);
        switch (TProtecter::GetFileKind(dataFile)) {
        case pfOldProtected:
            ShowMessageBox(kOldProtectedText, LoadMessage(msgPassword), mbOK | mbIconWarning);
            return;
        case pfProtected:
            // Comes before the password question, so a file that fails the check raises its error
            // without the user being asked.
            TProtecter::CheckWhole(dataFile);
            if (!AskPassword(fileName, dataFile, password)) return;
            break;
        default:
            break;
        }
        auto table = std::make_unique<TTable>();
        try {
            table->Open(fileName, password, Global().CommandLine().ReadOnly());
        } catch (...) {
            // The partly opened table is destroyed before the error travels on to Guard.
            table.reset();
            throw;
        }
        // The window takes the table over only once it is fully open, so m_table never holds one
        // whose opening failed.
        SetTable(std::move(table));
        opened = true;
    });
    return opened;
}

// A wrong password is reported only after a pause, so that guessing stays slow.
bool TMainForm::AskPassword(const QString& fileName, const QString& dataFile, QString& password)
{
    // The prompt names the file that the user chose, while the password is checked against
    // dataFile, which can be a different file after settling.
    const QString prompt = FillText(msgEnterPassword, QFileInfo(fileName).completeBaseName());
    if (!InputQueryEx(LoadMessage(msgPassword), prompt, password, TNotifyEvent(), false, true)) return false;
    if (TProtecter::CheckPassword(dataFile, password)) return true;
    {
        // The braces end the busy cursor before the message box appears.
        const TBusyCursor busy;
        m_wait(kWrongPasswordPause);
    }
    // There is one try for each opening: OpenTable gives up on false, and the user has to open the
    // file again.
    ShowMessageBox(LoadMessage(msgInvalidPassword), LoadMessage(msgPassword), mbOK | mbIconError);
    return false;
}

// False means that the table stays open, because the user cancelled or the changes were not saved,
// and callers must stop then. Without a table the answer is true.
bool TMainForm::CloseTable()
{
    if (!OfferToSave()) return false;
    // Freeing a large table takes a while, whichever command closes it (the window's own close
    // button, another table opening): the busy cursor shows after the save question's arrow.
    if (m_table) {
        const TBusyCursor busy;
        SetTable(nullptr);
    }
    return true;
}

// True means that the table may go: it has no changes, they were saved, or the user gave them up.
// It does not close anything itself.
bool TMainForm::OfferToSave()
{
    if (!m_table || !m_table->UndoRedo().Modified()) return true;
    switch (AskSaveChanges(m_table->GetDisplayName())) {
    case idYes:
        // A read-only table can hold changes but cannot be written in place, so they go to a file
        // of the user's choice.
        if (m_table->ReadOnly())
            SaveTableAs();
        else
            SaveTable();
        // The file dialog may be cancelled, so the answer comes from the flag: a table still
        // modified was not saved and has to stay.
        return !m_table->UndoRedo().Modified();
    case idNo:
        return true;
    default:
        return false;
    }
}

void TMainForm::CommitSessionData(QSessionManager& manager)
{
    // Without unsaved changes, or when the system allows no questions, the session goes on ending
    // undisturbed.
    if (!m_table || !m_table->UndoRedo().Modified() || !manager.allowsInteraction()) return;
    bool mayGo = false;
    Guard([&] { mayGo = OfferToSave(); });
    // Since mayGo starts as false, an error during saving stops the end of the session just as
    // Cancel does.
    if (!mayGo) manager.cancel();
    // Gives back the right to ask that allowsInteraction granted, so the session manager can go
    // on.
    manager.release();
}

// Works in steps: while work is under way or another window had to be cancelled, it only plans its
// next call after kEndSessionRetry and returns, so that the code in between can finish.
void TMainForm::EndSession()
{
    if (IsWaiting()) {
        CallLater(kEndSessionRetry, TDelegate<>::Make<&TMainForm::EndSession>(this), this);
        return;
    }
    // Each cancelled window returns to the code that showed it, which may show another.
    if (CancelActiveWindow()) {
        CallLater(kEndSessionRetry, TDelegate<>::Make<&TMainForm::EndSession>(this), this);
        return;
    }
    // With the table gone, close finds nothing modified and asks no question.
    if (m_table) SetTable(nullptr);
    close();
}

// Frees the old table if there is one, then installs the new one if one is given; null just
// closes. It does not ask about changes, so callers that must not lose them go through CloseTable
// first. It takes over ownership.
void TMainForm::SetTable(std::unique_ptr<TTable> table)
{
    if (m_table) {
        const QString& fileName = m_table->FileName();
        if (!fileName.isEmpty()) RecentFiles->Add(fileName);
        // A table without a file stays out of the recent files, but its empty name is stored, so
        // the next start does not reopen an older one.
        Session().WriteString(kFileNameKey, fileName);
        // Must be read while the table exists, as Grid looks it up through m_table.
        if (TGrid* grid = Grid()) Session().WriteFloat(kSectionSizeKey, grid->SectionRatio());
        // Removed before the table is freed, so its history no longer calls the window.
        m_table->UndoRedo().RemoveNotifyEvent(TItfNotifyEvent::Make<&TMainForm::UndoRedoChanged>(this));
        m_table.reset(); // writes the table's own view state
        Global().Pictures().Clear();
        ReturnFreedMemory(); // a large table's records leave the process with it
    }
    if (table) {
        m_table = std::move(table);
        // The open table is taken out of the recent files and returns to them when it is closed.
        RecentFiles->Remove(m_table->FileName());
        // The notice is for a table that opened read-only without being asked to, so it is left
        // out when the command line demanded that mode.
        if (m_table->ReadOnly() && Options().Other().InformReadOnly().Value() && !Global().CommandLine().ReadOnly())
            ShowReadOnlyNotice();
        m_table->CreateGrid(pn1, {pm1, pm2, pm3});
        // Works only after m_table is set and its grid created, since Grid reads both. The layout
        // comes from the checked menu item and the ratio from the table closed before.
        if (TGrid* grid = Grid()) {
            grid->SetSections(TSectionLayout(CheckedSectionLayout()));
            grid->SetSectionRatio(Session().ReadFloat(kSectionSizeKey, kDefaultSectionSize, 0, 1));
        }
        m_table->UndoRedo().AddNotifyEvent(TItfNotifyEvent::Make<&TMainForm::UndoRedoChanged>(this));
    }
    // Reached with and without a new table, so closing one also disables its commands and clears
    // its name from the title.
    RefreshActions();
    UpdateCaption();
    // A line under the toolbar sets it off from the grid; without a table the empty work
    // space needs none.
    tbr1->setStyleSheet(m_table ? QStringLiteral("QToolBar#tbr1 { border-bottom: 1px solid palette(mid); }") : QString());
}

// The grid of the open table; null without one (and where no program builds grids).
TGrid* TMainForm::Grid() const
{
    return m_table ? dynamic_cast<TGrid*>(m_table->Grid()) : nullptr;
}

int TMainForm::CheckedSectionLayout() const
{
    // No sections is also the answer when none of the three items is checked.
    return v_SectionBottom->isChecked() ? slBottom : v_SectionRight->isChecked() ? slRight : slNone;
}

void TMainForm::ShowReadOnlyNotice() const
{
    ShowMessageBox(QDir::toNativeSeparators(m_table->FileName()) + QLatin1Char('\n') + LoadMessage(msgInUse), QString(),
                   mbOK | mbIconInformation);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Starts as false, so when closing the table fails with an error the window stays open with
    // it.
    bool closes = false;
    Guard([&] { closes = CloseTable(); });
    event->setAccepted(closes);
}

// ---- Saving ----

void TMainForm::SaveTable()
{
    // Needs an open table. The order matters: Save is tried only when there is a file name, and it
    // can itself answer that another file is wanted.
    if (m_table->FileName().isEmpty() || m_table->Save() == TSaveResult::SaveAsWanted) SaveTableAs();
}

void TMainForm::SaveTableAs()
{
    osd1->SetFileName(m_table->FileName());
    // A cancelled dialog leaves the table modified, which is how OfferToSave notices that nothing
    // was saved.
    if (!osd1->ExecuteSave()) return;
    m_table->SaveAs(osd1->FileName());
    RefreshActions();
    // The table may have a new name now, and the title shows it.
    UpdateCaption();
}

// ---- Commands ----

void TMainForm::f_NewExecute()
{
    // CloseTable is passed as a callback, so the open table is closed, with its save question,
    // when the dialog calls for it. A null result installs nothing.
    std::unique_ptr<TTable> table = ExecuteNewTable([this] { return CloseTable(); });
    if (table) SetTable(std::move(table));
}

void TMainForm::f_OpenExecute()
{
    if (osd1->ExecuteOpen()) OpenTable(osd1->FileName());
}

void TMainForm::f_WorkDirExecute()
{
    // Offers the open table's file first and otherwise the one stored when the last table was
    // closed.
    SelectTable(m_table && !m_table->FileName().isEmpty() ? m_table->FileName()
                                                           : Session().ReadString(kFileNameKey, QString()));
}

void TMainForm::f_SaveExecute()
{
    SaveTable();
}

void TMainForm::f_SaveAsExecute()
{
    SaveTableAs();
}

void TMainForm::f_CloseExecute()
{
    CloseTable();
}

void TMainForm::f_ExitExecute()
{
    close();
}

void TMainForm::t_ImportExecute()
{
    if (!osd1->ExecuteOpenMulti()) return;
    const qint64 total = ImportFiles(*m_table, osd1->Files());
    ShowMessageBox(FillText(msgRecordsAdded, IntToStrGrouped(total)), QString(), mbOK | mbIconInformation);
    // All becomes the current list, as it does after records were added in the card.
    m_table->Sources().SetCurrent(TTableSources::siAll);
}

QMenu* TMainForm::createPopupMenu()
{
    // QMainWindow would otherwise offer a context menu that hides toolbars; without it the toolbar
    // is switched through v_ToolBar, whose check mark is what SaveState stores.
    return nullptr;
}

void TMainForm::v_ToolBarExecute()
{
    // A checkable action changes its state before it emits triggered, so isChecked already gives
    // the new state.
    tbr1->setVisible(v_ToolBar->isChecked());
}

void TMainForm::v_SectionsExecute()
{
    // One handler serves all three section items, as it reads which one is checked. Without a grid
    // nothing happens now, and SetTable applies the choice to the next one.
    if (TGrid* grid = Grid()) grid->SetSections(TSectionLayout(CheckedSectionLayout()));
}

void TMainForm::RecentFilesReopenChange(QObject*)
{
    ReopenFilesMenuFiller->Fill(RecentFiles, miFile, miRecentFirst, miRecentLast, false, false, kMaxRecentFiles);
}

void TMainForm::ReopenFilesMenuFillerMenuItemClick(QObject*, const QString& fileName)
{
    OpenTable(fileName);
}

// ---- Files dropped from other programs ----

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    Guard([&] {
        // A drag that is not accepted here gets no drop event, so files are the only thing that
        // can be dropped.
        if (!FirstDroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
    });
}

// The file opens once the drop has returned: a question asked inside the drop (save the
// open table?) would hold up the program the file was dragged from.
void TMainForm::dropEvent(QDropEvent* event)
{
    Guard([&] {
        const QString fileName = FirstDroppedFile(event->mimeData());
        if (fileName.isEmpty()) return;
        event->acceptProposedAction();
        // Kept in a member because the delayed call takes no arguments; of two drops before that
        // call, the later name counts.
        m_droppedFile = fileName;
        CallLater(1, TDelegate<>::Make<&TMainForm::OpenDroppedFile>(this), this);
    });
}

void TMainForm::OpenDroppedFile()
{
    // Emptied before opening, since OpenTable may show questions and a name dropped meanwhile must
    // not be wiped out afterwards. A further call that finds the name empty does nothing.
    const QString fileName = std::exchange(m_droppedFile, QString());
    if (!fileName.isEmpty()) OpenTable(fileName);
}
