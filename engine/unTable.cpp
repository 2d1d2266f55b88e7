#include "unTable.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unCompanionFile.h"
#include "unDataFile.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecordOperations.h"
#include "unRecords.h"
#include "unSearch.h"
#include "unSources.h"
#include "unTableOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace {

constexpr int kWarningCaption = 2032;
constexpr auto kCommitWait = std::chrono::seconds(10);
constexpr auto kCommitPoll = std::chrono::milliseconds(20);
constexpr int kDamagedCompanionKept = 3256;
constexpr int kDamagedCompanionReadOnly = 3257;
constexpr int kCompanionNotAFile = 3258;
constexpr int kCompanionTooLargeMessage = 3282;
constexpr int kChangedByOthersMessage = 3295;
constexpr int kLeftOldContentMessage = 3360;
constexpr int kCommitNotSettledMessage = 3310;
constexpr int kForeignJournalMessage = 3311;

// The most values a record of the list holds. An old binary record stream's record may hold
// more than the stored column count: they get columns, so that they are seen, and a save
// that writes every record as wide as the columns keeps them.
int WidestRecord(const TRecords& records)
{
    int widest = 0;
    for (const TRecord* record : records) widest = std::max(widest, record->Values().Count());
    return widest;
}

// ---- The table host ----

// Headless: no view.
class TDefaultTableHost : public TTableHost {
public:
    std::unique_ptr<TTableView> CreateGrid(TTable&, QObject*, const QList<QObject*>&) override { return nullptr; }
};

TTableHost* g_tableHost = nullptr;

// ---- Files ----

QString FolderOf(const QString& fileName)
{
    return QFileInfo(fileName).absolutePath();
}

QString ReplaceExtension(const QString& fileName, const QString& extension)
{
    const QString current = ExtractFileExtNoDot(fileName);
    const QString stem = current.isEmpty() ? fileName : fileName.chopped(current.size() + 1);
    return stem + u'.' + extension;
}

// Whether a save can create its temporary files there.
bool IsWritableFolder(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Whether a save of the table can write its files: the ".gg" and the journal go beside the
// name the table was opened by, the data file's temporary files beside the file a symbolic
// link leads to.
bool IsSaveableFolder(const QString& fileName)
{
    const QString target = QFileInfo(fileName).canonicalFilePath();
    return IsWritableFolder(FolderOf(fileName)) && (target.isEmpty() || IsWritableFolder(FolderOf(target)));
}

bool SameFile(int fd, const QString& fileName)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(fileName).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void CopyFile(const QString& source, const QString& destination)
{
    TFileStream from(source, TFileMode::OpenRead);
    TSafeFileStream to(destination);
    to.CopyFrom(from, 0);
    to.Commit();
}

} // namespace

TTableHost& TableHost()
{
    static TDefaultTableHost defaultHost;
    return g_tableHost ? *g_tableHost : defaultHost;
}

void SetTableHost(TTableHost* host)
{
    g_tableHost = host;
}

// ---- TTableOptions ----

TTableOptions::TTableOptions()
    : TProperty(nullptr, QStringLiteral("Options")),
      m_allowEmpty(new TBooleanProperty(this, QStringLiteral("AllowEmpty"), false)),
      m_noEquals(new TBooleanProperty(this, QStringLiteral("NoEquals"), false)),
      m_insertFirst(new TBooleanProperty(this, QStringLiteral("InsertFirst"), false)),
      m_noTrim(new TBooleanProperty(this, QStringLiteral("NoTrim"), false)),
      m_denySort(new TBooleanProperty(this, QStringLiteral("DenySort"), false))
{
}

// ---- TTable: life ----

TTable::TTable()
    : m_sources(std::make_unique<TTableSources>()),
      m_options(MakeNode<TTableOptions>()),
      m_undoRedo(std::make_unique<TUndoRedo>()),
      m_cardDesign(MakeNode<TCardDesign>())
{
    m_options->AddNotifyEvent(TItfNotifyEvent::Make<&TTable::OptionsChanged>(this));
    m_sources->SetVisible(TTableSources::siChosen, ::Options().Main().UseChoice().Value());
    MsgSender().AddListener(TMsgListener::Make<&TTable::MessageReceived>(this));
    m_searchManager = std::make_unique<TSearchManager>(*this);
}

TTable::~TTable()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TTable::MessageReceived>(this));
    // Only an open table has a view state: after a failed Open the companion file would get
    // the defaults, or be rewritten from whatever could be read of it. Only the holder of the
    // lock writes, and only into the ".gg" it read or wrote: one that another program saved
    // meanwhile belongs to that program's data file.
    if (::Options().Other().SaveSelection().Value() && m_stream && !m_readOnly && !m_fileName.isEmpty() &&
        m_companionRead.Exists && FileIdentity(CompanionFileName()) == m_companionRead)
        RewriteSession();
    m_grid.reset();
    m_stream.reset();
    m_searchManager.reset();
    m_cardDesign.reset();
    m_undoRedo.reset();
    m_sources.reset();
    m_options->RemoveNotifyEvent(TItfNotifyEvent::Make<&TTable::OptionsChanged>(this));
    m_options.reset();
    m_keys.reset();
    m_password.Clear();
}

void TTable::SetSearchManager(std::unique_ptr<TTableSearchManager> searchManager)
{
    m_searchManager = std::move(searchManager);
}

QString TTable::GetDisplayName() const
{
    return m_fileName.isEmpty() ? QStringLiteral("(Untitled)") : FileNameToTableName(m_fileName);
}

QString TTable::CompanionFileName() const
{
    return ReplaceExtension(m_fileName, QStringLiteral("gg"));
}

void TTable::CreateGrid(QObject* panel, const QList<QObject*>& popupMenus)
{
    m_grid = TableHost().CreateGrid(*this, panel, popupMenus);
}

void TTable::FoundRange(const TColumn& column, TMatchRange& range, const TRecord& record) const
{
    if (m_searchManager) m_searchManager->Highlight(column, record, range);
}

void TTable::RecordActivated()
{
    MsgSender().Send(this, msgRecordActivated);
}

const TProtectionKeys& TTable::Keys() const
{
    if (!m_keys) m_keys = std::make_unique<TProtectionKeys>(m_password.Text());
    return *m_keys;
}

void TTable::StorePassword(const QString& password)
{
    m_password = TSecretText(QStringView(password));
    m_keys.reset();
}

// ---- Changes ----

namespace {

template <typename Operation, typename... Args>
void RunOperation(TTable& table, Args&&... args)
{
    TTableOperation::Run(MakeNode<Operation>(table, std::forward<Args>(args)...));
}

TNodePtr<TKnot> StateOf(auto& settings)
{
    TNodePtr<TKnot> state = MakeNode<TKnot>();
    settings.SaveToKnot(*state);
    return state;
}

} // namespace

void TTable::AddColumn(bool isVirtual)
{
    RunOperation<TTableAddColumnOperation>(*this, isVirtual);
}

void TTable::ChangeRecordsStatus(TRecordsStatusKind kind, const TRecord* record, const TRecords* records)
{
    const TRecords& all = m_sources->All();
    const int position = record ? all.IndexOf(record) : -1;
    RunOperation<TTableChangeRecordsStatusOperation>(*this, kind, position,
                                                     records ? all.IndexesOf(*records) : std::vector<int>());
}

void TTable::DeleteColumn(const TColumn& column)
{
    RunOperation<TTableDeleteColumnOperation>(*this, column.Position());
}

void TTable::DeleteRecords(const TRecords& records)
{
    RunOperation<TTableDeleteRecordsOperation>(*this, m_sources->All().IndexesOf(records));
}

void TTable::DeleteRecord(const TRecord& record)
{
    RunOperation<TTableDeleteRecordsOperation>(*this, std::vector<int>{m_sources->All().IndexOf(&record)});
}

void TTable::EditRecord(const TRecord& record, const QStringList& values)
{
    RunOperation<TTableEditRecordOperation>(*this, m_sources->All().IndexOf(&record), StorableValues(values));
}

void TTable::EditRecords(const std::vector<TRecord*>& records, const std::vector<const TColumn*>& columns,
                         const QStringList& values)
{
    if (records.size() != columns.size() || records.size() != size_t(values.size()))
        throw Exception(QStringLiteral("The records, columns and values of an edit do not match."));
    const std::vector<int> positions = PositionsIn(m_sources->All(), records);
    std::vector<TTableEditRecordsOperation::TCell> cells;
    cells.reserve(records.size());
    QStringList stored;
    stored.reserve(values.size());
    for (size_t i = 0; i < records.size(); ++i) {
        cells.push_back({positions[i], columns[i]->Position()});
        // A virtual column stores nothing: its value is left to the operation, which passes it by.
        const TColumn& column = *columns[i];
        const QString& value = values[qsizetype(i)];
        stored.append(column.IsReal() ? StorableValue(value, m_sources->Columns(), column.DataIndex()) : value);
    }
    RunOperation<TTableEditRecordsOperation>(*this, std::move(cells), TFieldValues(stored));
}

void TTable::InsertRecord(int index, const QStringList& values)
{
    RunOperation<TTableInsertRecordOperation>(*this, index, StorableValues(values));
}

// Every value of an edit enters as the data file can hold it, or the edit is refused before
// anything changes: a save must never write a file that cannot be opened again.
TFieldValues TTable::StorableValues(const QStringList& values) const
{
    QStringList stored;
    stored.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) stored.append(StorableValue(values[i], m_sources->Columns(), int(i)));
    return TFieldValues(stored);
}

void TTable::MoveColumn(const TColumn& column, int newIndex)
{
    RunOperation<TTableMoveColumnOperation>(*this, column.Position(), newIndex);
}

void TTable::MoveRecords(int sourceIndex, bool chosenMode, bool down, bool toEnd)
{
    if (sourceIndex == TTableSources::siAll)
        RunOperation<TTableMoveRecordsOperation>(*this, sourceIndex, chosenMode, down, toEnd);
    else
        RunOperation<TTableMoveRecordsNoModifyOperation>(*this, sourceIndex, chosenMode, down, toEnd);
}

void TTable::SetCardDesign(const TCardDesign& design)
{
    RunOperation<TTableSetCardDesignOperation>(*this, StateOf(design));
}

void TTable::SetColumnProperties(const TColumn& column, TColumnProperties& properties)
{
    RunOperation<TTableSetColumnPropertiesOperation>(*this, column.Position(), StateOf(properties));
}

void TTable::SetColumnVisible(const TColumn& column, bool visible)
{
    RunOperation<TTableSetColumnVisibleOperation>(*this, column.Position(), visible);
}

void TTable::SetColumnWidth(const TColumn& column, int width)
{
    RunOperation<TTableSetColumnWidthOperation>(*this, column.Position(), width);
}

void TTable::SetPassword(const QString& password)
{
    RunOperation<TTablePasswordOperation>(*this, password);
}

void TTable::SetTableOptions(TTableOptions& options)
{
    RunOperation<TTableSetTableOptionsOperation>(*this, StateOf(options));
}

void TTable::SortRecords(int sourceIndex, const TColumn& column, bool addKey)
{
    if (sourceIndex == TTableSources::siAll)
        RunOperation<TTableSortRecordsOperation>(*this, sourceIndex, column.Position(), addKey);
    else
        RunOperation<TTableSortRecordsNoModifyOperation>(*this, sourceIndex, column.Position(), addKey);
}

void TTable::SortWithoutColumn(int sourceIndex)
{
    if (sourceIndex == TTableSources::siAll)
        RunOperation<TTableSortRecordsOperation>(*this, sourceIndex, -1, false);
    else
        RunOperation<TTableSortRecordsNoModifyOperation>(*this, sourceIndex, -1, false);
}

// ---- Keeping in step with the bus ----

void TTable::MessageReceived(const void* sender, int code, int, NativeInt)
{
    const TTableSources& sources = *m_sources;
    if (sender == &::Options()) {
        if (code == msgOptionsChanged) ApplyUseChoice();
    } else if (sender == &sources.Columns()) {
        switch (code) {
        case msgColumnAdded:
        case msgColumnRemoved:
        case msgColumnMoved:
        case msgColumnsReset:
        case msgColumnChanged:
        case msgColumnsVisibleChanged:
        case msgColumnsToPrintChanged:
        case msgColumnsToExportChanged:
            m_undoRedo->MarkModified();
            break;
        default:
            break;
        }
    } else if (sender == &sources.All()) {
        if (code == msgRecordsChanged || code == msgRecordsReordered || code == msgRecordEdited ||
            code == msgRecordsEdited)
            m_undoRedo->MarkModified();
    } else if (sender == &sources.SearchResults()) {
        if (code == msgBeginUpdate || code == msgEndUpdate) RefreshFlags(sources.SearchResults(), true, code == msgEndUpdate);
    } else if (sender == &sources.Chosen()) {
        if (code == msgBeginUpdate || code == msgEndUpdate) RefreshFlags(sources.Chosen(), false, code == msgEndUpdate);
    }
}

// While a sub-list is being changed its members carry no flag; once the change is over they
// all carry it again, so a record's flag tells its membership outside the change.
void TTable::RefreshFlags(TRecords& list, bool found, bool value)
{
    list.SetFlags(found, value, !found, value);
    if (value) MsgSender().Send(&m_sources->All(), msgMembershipChanged);
}

void TTable::ApplyUseChoice()
{
    const bool useChoice = ::Options().Main().UseChoice().Value();
    if (m_sources->Visible(TTableSources::siChosen) == useChoice) return;
    m_sources->SetVisible(TTableSources::siChosen, useChoice);
    m_sources->Chosen().Clear();
    m_undoRedo->Clear();
}

void TTable::OptionsChanged(TItfObject*, NativeInt, NativeInt, NativeInt)
{
    if (m_loading) return;
    m_sources->All().SetDenySort(m_options->DenySort().Value());
    m_undoRedo->MarkModified();
}

// ---- Opening ----

void TTable::Open(const QString& fileName, const QString& password, bool readOnlyRequest)
{
    m_fileName = AbsoluteFileName(fileName, QDir::currentPath());
    m_password = TSecretText(password);
    m_keys.reset();
    // Relative file and picture paths of the table are resolved against its folder.
    QDir::setCurrent(FolderOf(m_fileName));
    try {
        TCompanionState companionState = TCompanionState::Missing;
        TNodePtr<TKnot> companion = OpenPair(readOnlyRequest, companionState);
        // Read as text, a protected container would become garbage records, and saving
        // them would destroy the table for good. The file probed is the one read.
        if (m_password.IsEmpty() && TProtecter::GetFileKind(*m_stream) != pfPlain)
            throw Exception(QStringLiteral("The table \"%1\" is password-protected; it cannot be opened without "
                                           "its password.")
                                .arg(QDir::toNativeSeparators(m_fileName)));
        NoteCompanionState(companionState);
        ReadCompanionFile(*companion);
        ReadRecords();
    } catch (...) {
        m_stream.reset();
        throw;
    }
    m_undoRedo->ResetModified();
    if (!m_companionNotice.isEmpty())
        ShowMessageBox(std::exchange(m_companionNotice, QString()), LoadMessage(kWarningCaption),
                       mbOK | mbIconWarning);
}

static Exception BusyError(const QString& fileName)
{
    return Exception(QStringLiteral("The table \"%1\" is being saved by another program; try again later.")
                         .arg(QDir::toNativeSeparators(fileName)));
}

// Opens the data file and loads the ".gg" of one and the same save. Another program may be
// saving the table right now: its commit is waited for, and a commit that came between the
// two files makes them be taken again.
TNodePtr<TKnot> TTable::OpenPair(bool readOnlyRequest, TCompanionState& companionState)
{
    const auto deadline = std::chrono::steady_clock::now() + kCommitWait;
    for (bool again = false;; again = true) {
        // Files replaced over and over without a commit are given up on as a long commit is.
        if (again && std::chrono::steady_clock::now() >= deadline) throw BusyError(m_fileName);
        WaitForCommit(deadline);
        RemoveStaleFiles();
        if (CommitState(m_fileName) == TCommitState::Left) return OpenLeftCommit(companionState);
        const TFileIdentity companionBefore = FileIdentity(CompanionFileName());
        OpenStream(readOnlyRequest);
        TNodePtr<TKnot> companion = LoadCompanionFile(companionState);
        // Unchanged names and no commit under way: the two files read are a pair on disk now.
        if (CommitState(m_fileName) == TCommitState::None &&
            FileIdentity(m_fileName) == FileIdentity(m_stream->Handle()) &&
            FileIdentity(CompanionFileName()) == companionBefore) {
            m_companionRead = companionBefore;
            m_dataRead = FileIdentity(m_stream->Handle());
            return companion;
        }
        m_stream.reset();
    }
}

// A save that was killed half-way left a journal that this process cannot settle (no right
// to write the folder or the journal, or a file that can take neither its new content nor its
// old one back). Every file stays as it is; the table opens read-only as the journal describes
// it: the new pair when both new files are whole, else the old one.
TNodePtr<TKnot> TTable::OpenLeftCommit(TCompanionState& companionState)
{
    const QStringList files = {m_fileName, CompanionFileName()};
    m_stream = std::make_unique<TFileStream>(LeftCommitSource(files, m_fileName), TFileMode::OpenRead);
    m_readOnly = true;
    m_companionRead = TFileIdentity();
    return LoadCompanionFile(companionState, LeftCommitSource(files, CompanionFileName()));
}

// A commit of another program takes a moment (its files are written before it begins); one
// that lasts longer than the wait is reported instead of showing half of it.
void TTable::WaitForCommit(std::chrono::steady_clock::time_point deadline) const
{
    if (CommitState(m_fileName) != TCommitState::Running) return;
    const TBusyCursor wait;
    while (CommitState(m_fileName) == TCommitState::Running) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw BusyError(m_fileName);
        std::this_thread::sleep_for(kCommitPoll);
    }
}

// What killed saves of this table left: a half-done commit is completed or undone, and
// temporary files no live process holds are removed. A commit that cannot be settled stops
// the open or the save, every file left as it was for the next try; a journal that names
// other files than this table's is not obeyed at all.
void TTable::RemoveStaleFiles() const
{
    const QStringList files = {m_fileName, CompanionFileName()};
    try {
        RecoverCommit(files);
    } catch (const EForeignJournal& e) {
        throw EFileError(LoadMessageFmt(kForeignJournalMessage, {QDir::toNativeSeparators(e.JournalName())}));
    } catch (const EFileError& e) {
        throw EFileError(LoadMessageFmt(kCommitNotSettledMessage, {QDir::toNativeSeparators(m_fileName), e.Message()}));
    }
    RemoveStaleTemporaries(m_fileName, files);
    RemoveStaleTemporaries(CompanionFileName());
}

// Best effort, as every opening's clean-up: a probe of the files as a killed save left them
// would read a new data file beside its journal, or an old one whose password was changed.
QString TTable::SettleFiles(const QString& fileName)
{
    const QString absolute = AbsoluteFileName(fileName, QDir::currentPath());
    const QStringList files = {absolute, ReplaceExtension(absolute, QStringLiteral("gg"))};
    RemoveStaleTemporaries(files[0], files);
    RemoveStaleTemporaries(files[1]);
    if (CommitState(absolute) != TCommitState::Left) return fileName;
    return LeftCommitSource(files, absolute);
}

// Writable when the file can be opened for writing, no other program holds it locked and
// its folder takes the temporary files of a save; read-only otherwise, sharing the file
// fully.
void TTable::OpenStream(bool readOnlyRequest)
{
    m_stream.reset();
    if (!readOnlyRequest && IsSaveableFolder(m_fileName)) {
        try {
            auto stream = std::make_unique<TFileStream>(m_fileName, TFileMode::OpenReadWrite);
            if (TryLockForWriting(stream->Handle())) {
                m_stream = std::move(stream);
                m_readOnly = false;
                return;
            }
        } catch (const Exception&) {
            // The fallback below decides.
        }
    }
    m_stream = std::make_unique<TFileStream>(m_fileName, TFileMode::OpenRead);
    m_readOnly = true;
}

// A missing or unreadable ".gg" gives an empty tree: every part takes its defaults.
TNodePtr<TKnot> TTable::LoadCompanionFile(TCompanionState& state, const QString& fileName) const
{
    TNodePtr<TKnot> root = MakeNode<TKnot>();
    // What a damaged file still holds is used; what it lacks takes its defaults.
    state = LoadCompanionTree(fileName.isEmpty() ? CompanionFileName() : fileName, *root);
    return root;
}

// What the user is told about the ".gg" once the table is open. The next save replaces the
// ".gg" with what the table holds then, and the captions, types and formulas that a damaged
// file may still hold would be lost: it is kept beside itself first, or else the table opens
// read-only so that nothing replaces it.
void TTable::NoteCompanionState(TCompanionState state)
{
    const QString companion = QDir::toNativeSeparators(CompanionFileName());
    m_companionNotice.clear();
    if (state == TCompanionState::NotAFile) {
        m_companionNotice = LoadMessageFmt(kCompanionNotAFile, {companion});
    } else if (state == TCompanionState::Damaged) {
        try {
            const QString kept = KeepDamagedFile(CompanionFileName());
            m_companionNotice = LoadMessageFmt(kDamagedCompanionKept, {companion, QDir::toNativeSeparators(kept)});
        } catch (const Exception&) {
            if (!m_readOnly) OpenStream(true);
            m_companionNotice = LoadMessageFmt(kDamagedCompanionReadOnly, {companion});
        }
    }
}

void TTable::ReadCompanionFile(TKnot& root)
{
    root.SetInheritedOptions(root.InheritedOptions() | koUniqueParams);
    m_sources->Columns().LoadFromKnot(*root.GetKnot(QStringLiteral("Columns")));
    m_loading = true;
    try {
        m_options->LoadFromKnot(*root.GetKnot(QStringLiteral("Options")));
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_sources->All().SetDenySort(m_options->DenySort().Value());
    m_cardDesign->LoadFromKnot(*root.GetKnot(QStringLiteral("CardDesign")));
    if (::Options().Other().SaveSelection().Value()) m_sources->LoadSession(root);
}

void TTable::ReadRecords()
{
    int fieldCount = 0;
    try {
        TRecords& all = m_sources->All();
        if (!m_password.IsEmpty()) {
            TMemoryStream body;
            TProtecter::Load(*m_stream, Keys(), body);
            fieldCount = all.LoadFromBinary(body);
            fieldCount = std::max(fieldCount, WidestRecord(all));
        } else {
            // The columns its ".gg" names tell which separator the table was read with.
            fieldCount = all.LoadFromText(*m_stream, SeparatorForFile(m_fileName), 0, m_sources->Columns().RealCount());
        }
    } catch (...) {
        m_stream.reset();
        throw;
    }
    // The records decide: columns of a damaged ".gg" give way to the ones they need.
    m_sources->Columns().MakeRoomForRealColumns(fieldCount);
    m_sources->Columns().EnsureRealColumns(fieldCount);
}

void TTable::InitNew()
{
    m_sources->Columns().EnsureRealColumns(0);
    m_undoRedo->MarkModified();
}

// ---- Saving ----

TSaveResult TTable::Save()
{
    if (!m_stream) throw Exception(QStringLiteral("The table has no data file to save into."));
    if (m_readOnly) throw Exception(QStringLiteral("The table is open read-only; it can only be saved under another name."));
    if (ChangedByOthers()) {
        switch (ShowMessageBox(LoadMessageFmt(kChangedByOthersMessage, {QDir::toNativeSeparators(m_fileName)}),
                               LoadMessage(kWarningCaption), mbYesNoCancel | mbIconWarning | mbDefButton2)) {
        case idYes: break;
        case idNo: return TSaveResult::SaveAsWanted;
        default: return TSaveResult::Cancelled;
        }
    }
    WriteFiles(m_fileName);
    return TSaveResult::Saved;
}

// Whether the data file's name leads to another file than the one this table read or last
// wrote, or the same file with other content (a text editor writes in place or renames a new
// file over it; the lock of an open table binds only programs that ask for it).
bool TTable::ChangedByOthers() const
{
    const TFileIdentity now = FileIdentity(m_fileName);
    // A file that cannot be looked at fails the save with the reason; it is no sign of a change.
    if (now.Error != 0) RaiseFileError("Cannot read the properties of file", m_fileName, now.Error);
    return now != m_dataRead;
}

void TTable::SaveAs(const QString& fileName)
{
    const QString absolute = AbsoluteFileName(fileName, QDir::currentPath());
    // The table's own lock is no reason to refuse its own file.
    const bool ownLockedFile = m_stream && !m_readOnly && SameFile(m_stream->Handle(), absolute);
    if (!ownLockedFile) CheckReplaceable(absolute, true);
    const QString formerName = m_fileName;
    m_fileName = absolute;
    try {
        WriteFiles(absolute);
    } catch (...) {
        m_fileName = formerName;
        throw;
    }
    m_readOnly = false;
    QDir::setCurrent(FolderOf(m_fileName));
}

// Both files are written whole and synced before either replaces its old one; a journal
// makes the two renames one commit, so that a save killed between them is completed when the
// table is opened next. The pair is one step: anything that fails, the ".gg" as much as the
// data file, raises before the commit with both old files in place and the table modified.
void TTable::WriteFiles(const QString& fileName)
{
    RemoveStaleFiles();
    std::unique_ptr<TSafeFileStream> companion = WriteCompanionFile(CompanionFileName());
    // The temporary data file carries the write lock from its creation on, so the file is
    // never unguarded once it takes the data file's name.
    std::unique_ptr<TSafeFileStream> data = WriteRecords(fileName);
    TSafeFileJournal journal(fileName);
    try {
        journal.Commit({data.get(), companion.get()});
    } catch (...) {
        // Renamed already and not given back, the new data file keeps the lock; the journal
        // completes the ".gg", which the view state at closing must not replace before that.
        if (TakeCommittedFile(*data, fileName)) {
            m_companionRead = TFileIdentity();
            m_dataRead = FileIdentity(m_stream->Handle());
        }
        throw;
    }
    TakeCommittedFile(*data, fileName);
    m_companionRead = FileIdentity(CompanionFileName());
    m_dataRead = FileIdentity(m_stream->Handle());
    m_undoRedo->ResetModified();
    MakeBackupCopy();
    ReportLeftOldContent(journal.LeftOldFile(0));
}

// The save is done, but the file system kept a file beside the table that still holds its
// records as they were before the save (a failed removal). Once the table has a password, that
// may be its plain text: the user is told which file it is, to delete it.
void TTable::ReportLeftOldContent(const QString& oldFile) const
{
    if (oldFile.isEmpty() || m_password.IsEmpty()) return;
    ShowMessageBox(LoadMessageFmt(kLeftOldContentMessage,
                                  {QDir::toNativeSeparators(m_fileName), QDir::toNativeSeparators(oldFile)}),
                   LoadMessage(kWarningCaption), mbOK | mbIconWarning);
}

// The committed data file becomes the table's open file, with its lock. A file written in
// place is the one the table holds open already when it saves into its own file.
bool TTable::TakeCommittedFile(TSafeFileStream& data, const QString& fileName)
{
    std::unique_ptr<TFileStream> file = data.ReleaseFile();
    if (!file) return false;
    if (!m_stream || !SameFile(m_stream->Handle(), fileName)) m_stream = std::move(file);
    return true;
}

TNodePtr<TKnot> TTable::BuildCompanionTree()
{
    TNodePtr<TKnot> root = MakeNode<TKnot>(QStringLiteral("Table"));
    root->SetInheritedOptions(koUniqueParams);
    m_sources->Columns().SaveToKnot(*root->AddKnot(QStringLiteral("Columns")));
    m_options->SaveToKnot(*root->AddKnot(QStringLiteral("Options")));
    m_cardDesign->SaveToKnot(*root->AddKnot(QStringLiteral("CardDesign")));
    if (::Options().Other().SaveSelection().Value()) m_sources->SaveSession(*root);
    return root;
}

// The ".gg" written to its temporary file.
std::unique_ptr<TSafeFileStream> TTable::WriteCompanionFile(const QString& fileName)
{
    TNodePtr<TKnot> root = BuildCompanionTree();
    CheckReplaceable(fileName, false);
    // A first ".gg" is shared as the data file is: every member of a group saves the table.
    auto stream = std::make_unique<TSafeFileStream>(fileName, QString(), m_fileName);
    root->SaveToStream(*stream, TKnotEncoding::Ansi);
    // A ".gg" the next open would refuse fails the save: its columns would be lost.
    const qint64 size = stream->GetSize();
    if (size > kKnotMaxFileSize)
        throw EFileError(LoadMessageFmt(kCompanionTooLargeMessage,
                                        {fileName, IntToStrGrouped(size), IntToStrGrouped(kKnotMaxFileSize)}));
    return stream;
}

// The data file written to its temporary file: the protected container with a password,
// delimited text without one.
std::unique_ptr<TSafeFileStream> TTable::WriteRecords(const QString& fileName)
{
    const TRecords& all = m_sources->All();
    if (m_password.IsEmpty()) return WriteDataFile(all, fileName, true);
    TMemoryStream body;
    all.SaveToBinary(body);
    auto stream = std::make_unique<TSafeFileStream>(fileName);
    TProtecter::Save(body, Keys(), *stream);
    return stream;
}

// Only the data file is copied; the save counts as done whether the copy succeeds or not.
void TTable::MakeBackupCopy() const
{
    const TBackupCategory& backup = ::Options().Backup();
    if (!backup.BackupOnEverySave().Value()) return;
    try {
        const QString folder = backup.DestDir().Value();
        const QString absoluteFolder = AbsoluteFileName(folder, FolderOf(m_fileName));
        if (folder.isEmpty() || !QFileInfo(absoluteFolder).isDir())
            throw Exception(QStringLiteral("The backup folder does not exist."));
        const QFileInfo destination(IncludeTrailingPathDelimiter(absoluteFolder) + QFileInfo(m_fileName).fileName());
        // A copy over the data file itself would replace the locked file and back up nothing.
        if (destination.exists() && SameFile(m_stream->Handle(), destination.absoluteFilePath()))
            throw Exception(QStringLiteral("The backup folder is the table's own folder."));
        CopyFile(m_fileName, destination.absoluteFilePath());
    } catch (const Exception&) {
        ShowMessageBox(QStringLiteral("Can't create backup copy"), LoadMessage(kWarningCaption), mbOK | mbIconWarning);
    }
}

// The view state on disk follows the view at closing; everything else of the file stays as it
// is on disk, so unsaved changes of columns, options or card layout are not written here.
void TTable::RewriteSession()
{
    try {
        TNodePtr<TKnot> root = MakeNode<TKnot>();
        // A damaged file stays as it is until a save replaces it.
        if (LoadCompanionTree(CompanionFileName(), *root) != TCompanionState::Whole) return;
        root->SetName(QStringLiteral("Table"));
        root->SetInheritedOptions(root->InheritedOptions() | koUniqueParams);
        if (TKnot* session = root->FindKnot(u"Session")) {
            session->Clear();
            session->SetName(QStringLiteral("Session"));
        }
        m_sources->SaveSession(*root);
        CheckReplaceable(CompanionFileName(), false);
        root->SaveToFile(CompanionFileName());
    } catch (const Exception&) {
        // The view state is a convenience; closing goes on without it.
    }
}
