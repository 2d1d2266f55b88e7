#include "unMainFrm.h"

#include "AppForms.h"
#include "baAppCmpns.h"
#include "baExceptionGuard.h"
#include "baTimers.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unForms.h"
#include "unGrid.h"
#include "unGlobal.h"
#include "unImport.h"
#include "unNewFrm.h"
#include "unOptions.h"
#include "unProtection.h"
#include "unSaveQuestionFrm.h"
#include "unSetPasswordFrm.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableFrm.h"
#include "unWorkDirFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QThread>
#include <QToolBar>
#include <QUrl>

#include <utility>

namespace {

constexpr int msgTitle = 3000;
constexpr int msgFile = 2034;
constexpr int msgService = 2056;
constexpr int msgView = 2054;
constexpr int msgPassword = 3234;
constexpr int msgInvalidPassword = 3233;
constexpr int msgEnterPassword = 3238;
constexpr int msgInUse = 3236;
constexpr int msgReadOnly = 3237;
constexpr int msgRecordsAdded = 3241;

constexpr int kMaxRecentFiles = 6;
constexpr int kWrongPasswordPause = 200; // milliseconds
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

void Sleep(int milliseconds)
{
    QThread::msleep(ulong(milliseconds));
}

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

TKnot& Session()
{
    return *GetFormSessionKnot(QStringLiteral("MainForm"));
}

} // namespace

struct TMainForm::TActionSpec {
    const char* name;
    int caption;
    QKeySequence shortcut;
    int picture;
    void (TMainForm::*execute)();
};

TMainForm::TMainForm() : m_wait(Sleep)
{
    setObjectName(QStringLiteral("MainForm"));
    CreateComponents();
    CreateMenus();
    resize(800, 600);
    FormCreate();
    // The table properties open the password dialog of the program.
    SetTableFormDialogs({nullptr, ExecuteSetPassword});
}

TMainForm::~TMainForm()
{
    SetTableFormDialogs({});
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

    const TActionSpec specs[] = {
        {"f_New", 2035, QKeySequence(Qt::CTRL | Qt::Key_N), 22, &TMainForm::f_NewExecute},
        {"f_Open", 2036, QKeySequence(Qt::CTRL | Qt::Key_O), 19, &TMainForm::f_OpenExecute},
        {"f_WorkDir", 3009, QKeySequence(Qt::Key_F4), 25, &TMainForm::f_WorkDirExecute},
        {"f_Save", 2038, QKeySequence(Qt::CTRL | Qt::Key_S), 9, &TMainForm::f_SaveExecute},
        {"f_SaveAs", 2039, QKeySequence(), -1, &TMainForm::f_SaveAsExecute},
        {"f_Close", 2040, QKeySequence(Qt::CTRL | Qt::Key_Q), 18, &TMainForm::f_CloseExecute},
        {"f_Exit", 2045, QKeySequence(Qt::Key_F10), 29, &TMainForm::f_ExitExecute},
        {"t_Import", 3030, QKeySequence(Qt::CTRL | Qt::Key_I), 11, &TMainForm::t_ImportExecute},
        {"v_ToolBar", 2055, QKeySequence(), -1, &TMainForm::v_ToolBarExecute},
        {"v_NoSections", 3026, QKeySequence(), -1, &TMainForm::v_SectionsExecute},
        {"v_SectionBottom", 3027, QKeySequence(), -1, &TMainForm::v_SectionsExecute},
        {"v_SectionRight", 3028, QKeySequence(), -1, &TMainForm::v_SectionsExecute},
    };
    QAction** targets[] = {&f_New, &f_Open, &f_WorkDir, &f_Save,       &f_SaveAs,        &f_Close,       &f_Exit,
                           &t_Import, &v_ToolBar, &v_NoSections, &v_SectionBottom, &v_SectionRight};
    for (size_t i = 0; i < std::size(specs); ++i) *targets[i] = CreateAction(specs[i]);
    v_ToolBar->setCheckable(true);
    v_ToolBar->setChecked(true);
    m_sections = new QActionGroup(this);
    for (QAction* action : {v_NoSections, v_SectionBottom, v_SectionRight}) {
        action->setCheckable(true);
        m_sections->addAction(action);
    }
    v_NoSections->setChecked(true);

    osd1 = new TOpenSaveDialog(this);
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

QAction* TMainForm::CreateAction(const TActionSpec& spec)
{
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(spec.name));
    action->setShortcut(spec.shortcut);
    action->setIcon(ImageListIcon(Global().iml1(), spec.picture));
    action->setData(spec.caption);
    if (spec.execute) connect(action, &QAction::triggered, this, Guarded([this, execute = spec.execute] { (this->*execute)(); }));
    addAction(action); // its shortcut works also while its menu is hidden
    al1.append(action);
    return action;
}

// The commands' menus; the recent files come between miRecentFirst and miRecentLast.
void TMainForm::CreateMenus()
{
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));
    miFile = mm1->addMenu(QString());
    miFile->setObjectName(QStringLiteral("miFile"));
    miFile->addActions({f_New, f_Open, f_WorkDir, f_Save, f_SaveAs, f_Close});
    miRecentFirst = miFile->addSeparator();
    miRecentFirst->setObjectName(QStringLiteral("miRecentFirst"));
    miRecentLast = miFile->addSeparator();
    miRecentLast->setObjectName(QStringLiteral("miRecentLast"));
    miFile->addSeparator();
    miFile->addAction(f_Exit);

    miService = mm1->addMenu(QString());
    miService->setObjectName(QStringLiteral("miService"));
    miService->addAction(t_Import);

    miView = mm1->addMenu(QString());
    miView->setObjectName(QStringLiteral("miView"));
    miView->addAction(v_ToolBar);
    miView->addSeparator();
    miView->addActions({v_NoSections, v_SectionBottom, v_SectionRight});
}

void TMainForm::FormCreate()
{
    // A failure here is shown, and the program starts with what was read.
    Guard([this] { LoadState(); });
    Localization().AddNotifyEvent(TItfNotifyEvent::Make<&TMainForm::LocalizationChanged>(this));
    RecentFiles->SetOnReopenChange(TNotifyEvent::Make<&TMainForm::RecentFilesReopenChange>(this));
    RecentFiles->SetSessionFile(Global().RecentFilesFile()); // fills the menu
    RefreshActions();
    UpdateCaption();
    Options().Changed();
    CallLater(1, TDelegate<>::Make<&TMainForm::OpenStartupTable>(this), this);
    setAcceptDrops(true);
}

// The options element is emptied once read: the options write it anew at exit, so the file
// keeps only what they write then.
void TMainForm::LoadState()
{
    TKnot* options = Global().Settings()->GetKnot(kOptionsKnot);
    Options().LoadFromKnot(*options);
    Localize();
    options->TNode::Clear();
    TStringListProperty& toolItems = Options().Tools().Items();
    toolItems.DefaultList() = kDefaultToolItems;
    if (toolItems.Value().isEmpty()) toolItems.SetValue(kDefaultToolItems);

    const TKnot& session = Session();
    ReadFormPlacement(session, this);
    v_ToolBar->setChecked(session.ReadBool(kShowToolBarKey, true));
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
    if (!workDirs.isEmpty()) QDir::setCurrent(workDirs.first());
}

void TMainForm::FormDestroy()
{
    Localization().RemoveNotifyEvent(TItfNotifyEvent::Make<&TMainForm::LocalizationChanged>(this));
    setAcceptDrops(false);
    Guard([this] { SaveState(); });
}

void TMainForm::SaveState()
{
    if (!Options().Search().StoreQuickSearchHistory().Value())
        GetFormSessionKnot(QStringLiteral("SearchFastForm"))->WriteString(QStringLiteral("History"), QString());
    TKnot& session = Session();
    WriteFormPlacement(session, this);
    session.WriteBool(kShowToolBarKey, v_ToolBar->isChecked());
    session.WriteInteger(kSectionsKey, CheckedSectionLayout());
    Options().SaveToKnot(*Global().Settings()->GetKnot(kOptionsKnot));
}

void TMainForm::Localize()
{
    miFile->setTitle(LoadMessage(msgFile));
    miService->setTitle(LoadMessage(msgService));
    miView->setTitle(LoadMessage(msgView));
    for (QAction* action : al1) action->setText(LoadMessage(action->data().toInt()));
}

void TMainForm::LocalizationChanged(TItfObject*, NativeInt code, NativeInt, NativeInt)
{
    if (code != 1) return;
    Localize();
    UpdateCaption();
}

void TMainForm::UndoRedoChanged(TItfObject*, NativeInt code, NativeInt, NativeInt)
{
    if (code == TUndoRedo::urModifiedChanged) RefreshActions();
}

void TMainForm::UpdateCaption()
{
    const QString title = Global().ApplicationTitle();
    if (!m_table) {
        setWindowTitle(title);
        return;
    }
    QString caption = QStringLiteral("%1 \u2014 %2").arg(m_table->GetDisplayName(), title);
    if (m_table->ReadOnly()) caption = QStringLiteral("%1 [%2]").arg(caption, LoadMessage(msgReadOnly));
    setWindowTitle(caption);
}

void TMainForm::RefreshActions()
{
    const bool open = m_table != nullptr;
    const bool writable = open && !m_table->ReadOnly();
    f_Save->setEnabled(writable && m_table->UndoRedo().Modified());
    f_SaveAs->setEnabled(open);
    f_Close->setEnabled(open);
    t_Import->setEnabled(writable);
    for (QAction* action : m_sections->actions()) {
        action->setVisible(open);
        action->setEnabled(open);
    }
}

// ---- Opening and closing ----

void TMainForm::OpenStartupTable()
{
    const QString& commandLineTable = Global().CommandLine().TableFileName();
    if (!commandLineTable.isEmpty()) {
        OpenTable(commandLineTable);
        return;
    }
    const QString fileName = Session().ReadString(kFileNameKey, QString());
    switch (Options().Main().StartMode().Value()) {
    case 0: // ask
        SelectTable(fileName);
        break;
    case 1: // remember the last one
        if (!fileName.isEmpty() && QFileInfo::exists(fileName)) OpenTable(fileName);
        break;
    default:
        break;
    }
}

void TMainForm::SelectTable(const QString& currentFileName)
{
    ExecuteSelectTable(this, currentFileName, [this](const QString& fileName) { return OpenTable(fileName); });
}

bool TMainForm::OpenTable(const QString& fileName)
{
    bool opened = false;
    Guard([&] {
        if (!CloseTable()) return;
        QString password;
        switch (TProtecter::GetFileKind(fileName)) {
        case pfOldProtected:
            ShowMessageBox(kOldProtectedText, LoadMessage(msgPassword), mbOK | mbIconWarning);
            return;
        case pfProtected:
            if (!AskPassword(fileName, password)) return;
            break;
        default:
            break;
        }
        auto table = std::make_unique<TTable>();
        try {
            table->Open(fileName, password, Global().CommandLine().ReadOnly());
        } catch (...) {
            table.reset();
            throw;
        }
        SetTable(std::move(table));
        opened = true;
    });
    return opened;
}

// A wrong password is reported only after a pause, so that guessing stays slow.
bool TMainForm::AskPassword(const QString& fileName, QString& password)
{
    const QString prompt = FillText(msgEnterPassword, QFileInfo(fileName).completeBaseName());
    if (!InputQueryEx(LoadMessage(msgPassword), prompt, password, TNotifyEvent(), false, true)) return false;
    if (TProtecter::CheckPassword(fileName, password)) return true;
    {
        const TBusyCursor busy;
        m_wait(kWrongPasswordPause);
    }
    ShowMessageBox(LoadMessage(msgInvalidPassword), LoadMessage(msgPassword), mbOK | mbIconError);
    return false;
}

bool TMainForm::CloseTable()
{
    if (m_table && m_table->UndoRedo().Modified()) {
        switch (AskSaveChanges(m_table->GetDisplayName())) {
        case idYes:
            if (m_table->ReadOnly())
                SaveTableAs();
            else
                SaveTable();
            if (m_table->UndoRedo().Modified()) return false;
            break;
        case idNo:
            break;
        default:
            return false;
        }
    }
    if (m_table) SetTable(nullptr);
    return true;
}

void TMainForm::SetTable(std::unique_ptr<TTable> table)
{
    if (m_table) {
        const QString& fileName = m_table->FileName();
        if (!fileName.isEmpty()) RecentFiles->Add(fileName);
        Session().WriteString(kFileNameKey, fileName);
        if (TGrid* grid = Grid()) Session().WriteFloat(kSectionSizeKey, grid->SectionRatio());
        m_table->UndoRedo().RemoveNotifyEvent(TItfNotifyEvent::Make<&TMainForm::UndoRedoChanged>(this));
        m_table.reset(); // writes the table's own view state
        Global().Pictures().Clear();
    }
    if (table) {
        m_table = std::move(table);
        RecentFiles->Remove(m_table->FileName());
        if (m_table->ReadOnly() && Options().Other().InformReadOnly().Value() && !Global().CommandLine().ReadOnly())
            ShowReadOnlyNotice();
        m_table->CreateGrid(pn1, {pm1, pm2, pm3});
        if (TGrid* grid = Grid()) {
            grid->SetSections(TSectionLayout(CheckedSectionLayout()));
            grid->SetSectionRatio(Session().ReadFloat(kSectionSizeKey, kDefaultSectionSize, 0, 1));
        }
        m_table->UndoRedo().AddNotifyEvent(TItfNotifyEvent::Make<&TMainForm::UndoRedoChanged>(this));
    }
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
    return v_SectionBottom->isChecked() ? slBottom : v_SectionRight->isChecked() ? slRight : slNone;
}

void TMainForm::ShowReadOnlyNotice() const
{
    ShowMessageBox(QDir::toNativeSeparators(m_table->FileName()) + QLatin1Char('\n') + LoadMessage(msgInUse), QString(),
                   mbOK | mbIconInformation);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool closes = false;
    Guard([&] { closes = CloseTable(); });
    event->setAccepted(closes);
}

// ---- Saving ----

void TMainForm::SaveTable()
{
    if (m_table->FileName().isEmpty())
        SaveTableAs();
    else
        m_table->Save();
}

void TMainForm::SaveTableAs()
{
    osd1->SetFileName(m_table->FileName());
    if (!osd1->ExecuteSave()) return;
    m_table->SaveAs(osd1->FileName());
    RefreshActions();
    UpdateCaption();
}

// ---- Commands ----

void TMainForm::f_NewExecute()
{
    std::unique_ptr<TTable> table = ExecuteNewTable([this] { return CloseTable(); });
    if (table) SetTable(std::move(table));
}

void TMainForm::f_OpenExecute()
{
    if (osd1->ExecuteOpen()) OpenTable(osd1->FileName());
}

void TMainForm::f_WorkDirExecute()
{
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
    m_table->Sources().SetCurrent(TTableSources::siAll);
}

void TMainForm::v_ToolBarExecute()
{
    tbr1->setVisible(v_ToolBar->isChecked());
}

void TMainForm::v_SectionsExecute()
{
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
        m_droppedFile = fileName;
        CallLater(1, TDelegate<>::Make<&TMainForm::OpenDroppedFile>(this), this);
    });
}

void TMainForm::OpenDroppedFile()
{
    const QString fileName = std::exchange(m_droppedFile, QString());
    if (!fileName.isEmpty()) OpenTable(fileName);
}
