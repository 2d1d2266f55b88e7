#pragma once

#include "baSafeFile.h"
#include "cuNode.h"
#include "cuProperties.h"
#include "unCompanionFile.h"
#include "unProtection.h"
#include "unValues.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

class QObject;
class TCardDesign;
class TColumnProperties;
class TFieldValues;
class TFileStream;
class TKnot;
class TProtectionKeys;
class TRecord;
class TRecords;
class TTable;
class TTableSources;
class TUndoRedo;
class TColumn;

// The five options of one table, kept in the section "Options" of its ".gg" file (an option
// is stored only when it is on).
class TTableOptions : public TProperty {
public:
    TTableOptions();

    // The card accepts a record whose values are all empty; an import keeps empty records.
    TBooleanProperty& AllowEmpty() const { return *m_allowEmpty; }
    // The card refuses a record equal to another one; an import drops such records.
    TBooleanProperty& NoEquals() const { return *m_noEquals; }
    // New records without a position go to the beginning of "All".
    TBooleanProperty& InsertFirst() const { return *m_insertFirst; }
    // Values are kept as typed instead of losing their leading and trailing blanks.
    TBooleanProperty& NoTrim() const { return *m_noTrim; }
    // Clicking a column header of "All" does not sort.
    TBooleanProperty& DenySort() const { return *m_denySort; }

private:
    TBooleanProperty* m_allowEmpty;
    TBooleanProperty* m_noEquals;
    TBooleanProperty* m_insertFirst;
    TBooleanProperty* m_noTrim;
    TBooleanProperty* m_denySort;
};

// The kinds of the operation "Change records status": which records enter or leave "Chosen"
// or "Search Results".
enum TRecordsStatusKind {
    rsToggleChosen,   // the given record leaves "Chosen" when it is there, else is appended
    rsReturn,         // the given record leaves "Chosen"
    rsChooseAll,      // every record of "All" not yet chosen is appended to "Chosen"
    rsChooseAllFound, // every record of "Search Results" not yet chosen is appended to "Chosen"
    rsInvertFound,    // each record of "All" leaves "Search Results" when there, else is appended
    rsClearFound,     // "Search Results" emptied
    rsInvertChosen,   // each record of "All" leaves "Chosen" when there, else is appended
    rsReturnAll,      // "Chosen" emptied
    rsAddFound,       // each given record not yet in "Search Results" is appended to it
    rsRemoveFound,    // each given record leaves "Search Results"
    rsReplaceFound,   // "Search Results" becomes the given records
};

// The view of a table that the program builds in its main window (the grid). The engine
// only owns it; the program's implementation reaches the table through the table it was
// built for.
class TTableView {
public:
    virtual ~TTableView() = default;
};

// What a table asks of the program's windows. The program installs its implementation at
// start-up; without one (headless runs) a table gets no view.
class TTableHost {
public:
    virtual ~TTableHost() = default;

    // Builds the grid of the table in panel with one popup menu per record list (both are
    // widgets of the program). The grid asks table.FoundRange for the highlights of found
    // records and calls table.RecordActivated when a record is activated.
    virtual std::unique_ptr<TTableView> CreateGrid(TTable& table, QObject* panel, const QList<QObject*>& popupMenus) = 0;
};

// The host in use: the installed one, else the headless default.
TTableHost& TableHost();
// Installs a host (not owned; it must outlive its use); null goes back to the default.
void SetTableHost(TTableHost* host);

// The part of the search manager that the table calls. Every table creates its own
// TSearchManager (unSearch.h); SetSearchManager puts another one in its place, and without
// one no cell is highlighted.
class TTableSearchManager {
public:
    virtual ~TTableSearchManager() = default;
    // The match range of the current search inside the cell; range stays as it is without
    // a current search.
    virtual void Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) = 0;
};

// What became of TTable::Save.
enum class TSaveResult {
    Saved,        // both files written
    SaveAsWanted, // another program changed the data file, and the user would rather save
                  // the table under another name: nothing was written
    Cancelled,    // the same, and the user keeps both as they are: nothing was written
};

// One open table: the data file, kept open (and locked against writes of others while it is
// writable) for the table's whole life, its ".gg" companion, the columns and the three record
// lists, the table options, the card layout, the undo history whose modified flag is the
// table's, the search manager and the view.
//
// Saving never truncates a file in place: the data file and the ".gg" are each written whole
// to a temporary file beside them and renamed over the old ones (TSafeFileStream), the data
// file first, as one commit (TSafeFileJournal); the write lock moves to the new data file.
// When anything fails before the data file is replaced, both old files stay as they were and
// the table stays modified; after it, the journal completes the ".gg". Opening a table completes or undoes a save that was killed and
// removes the temporary files it left.
class TTable {
public:
    // An empty, untitled table: no file, no columns, no records, not modified.
    TTable();
    // Rewrites the view state into the ".gg" (when the option asks for it) and frees
    // everything; the password is wiped.
    ~TTable();
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    // The full path of the data file; empty for a table never saved.
    const QString& FileName() const { return m_fileName; }
    // The open data file; null for an untitled table.
    TFileStream* Stream() const { return m_stream.get(); }
    TTableSources& Sources() const { return *m_sources; }
    TTableOptions& Options() const { return *m_options; }
    // True only while the table options are read from the ".gg" file.
    bool Loading() const { return m_loading; }
    TUndoRedo& UndoRedo() const { return *m_undoRedo; }
    bool ReadOnly() const { return m_readOnly; }
    // Empty for a plain table; otherwise the data file is a protected container.
    const QString& Password() const { return m_password.Text(); }
    // Null until CreateGrid (and in headless runs).
    TTableView* Grid() const { return m_grid.get(); }
    TCardDesign& CardDesign() const { return *m_cardDesign; }
    TTableSearchManager* SearchManager() const { return m_searchManager.get(); }
    void SetSearchManager(std::unique_ptr<TTableSearchManager> searchManager);

    // Opens an existing table; raises on failure (the data file is then released and the
    // caller frees the table). A non-empty password must have been checked by the caller
    // (TProtecter::CheckPassword); a protected file without a password is refused. A file
    // that cannot be opened for writing, that another program holds locked, or whose folder
    // cannot be written, opens read-only. A save of another program that is replacing the
    // files right now is waited for (a few seconds at most, else the open raises), so the
    // two files read are always of one save. A damaged ".gg" does not stop the opening: it is
    // kept beside itself (KeepDamagedFile), or else the table opens read-only, and the user
    // is told once in the message box.
    void Open(const QString& fileName, const QString& password, bool readOnlyRequest);
    // What a caller does before it probes a table's data file and asks for its password: a
    // save of the table that was killed half-way (a password set, changed or removed between
    // its renames) is completed or undone first, so that the file probed and checked is the
    // one Open reads. Returns that file: fileName, or, where the left save cannot be settled
    // here, the file of the state its journal describes (Open then reads that one, read-only).
    static QString SettleFiles(const QString& fileName);
    // A new table gets three real columns when it has none, and is modified.
    void InitNew();
    // Writes the ".gg" and the data file as one step: an error of either passes on with both
    // old files in place, the table staying modified. Raises when the table has no data file
    // or is open read-only. When the data file is no longer the one the table read or last
    // wrote (another program rewrote, replaced or removed it), the user is asked first whether
    // to replace it; otherwise nothing is written and the result says what the user chose.
    TSaveResult Save();
    // Saves the table as fileName (replacing a file of that name), which it keeps open from
    // then on, writable; when the save fails the table stays with its former file.
    void SaveAs(const QString& fileName);
    // The data file's name without folder and extension; "(Untitled)" without a file.
    QString GetDisplayName() const;
    // The data file's name with the extension ".gg".
    QString CompanionFileName() const;
    // Builds the view in panel through the table host.
    void CreateGrid(QObject* panel, const QList<QObject*>& popupMenus);

    // ---- Changes. Each runs one undoable operation through the undo manager; an error of its
    // execution passes on and nothing is recorded. Records and columns are given as objects of
    // this table (columns may also come from a copy of its column list: they count by their
    // position). ----
    void AddColumn(bool isVirtual);
    // record for kinds 0 and 1, records for kinds 8, 9 and 10; either may be null otherwise.
    void ChangeRecordsStatus(TRecordsStatusKind kind, const TRecord* record, const TRecords* records);
    void DeleteColumn(const TColumn& column);
    void DeleteRecords(const TRecords& records);
    void DeleteRecord(const TRecord& record);
    // values: one per real column, at its DataIndex.
    void EditRecord(const TRecord& record, const QStringList& values);
    // Cell i: the value of column columns[i] in record records[i] becomes values[i].
    void EditRecords(const std::vector<TRecord*>& records, const std::vector<const TColumn*>& columns,
                     const QStringList& values);
    // A new record at index of "All", which becomes its current record.
    void InsertRecord(int index, const QStringList& values);
    void MoveColumn(const TColumn& column, int newIndex);
    // TRecords::MoveRecords on the record list sourceIndex.
    void MoveRecords(int sourceIndex, bool chosenMode, bool down, bool toEnd);
    void SetCardDesign(const TCardDesign& design);
    void SetColumnProperties(const TColumn& column, TColumnProperties& properties);
    void SetColumnVisible(const TColumn& column, bool visible);
    void SetColumnWidth(const TColumn& column, int width);
    // An empty password makes the table plain; the data file changes at the next save.
    void SetPassword(const QString& password);
    // Takes the values of options (normally an edited copy of Options()).
    void SetTableOptions(TTableOptions& options);
    // TRecords::SortByColumn on the record list sourceIndex.
    void SortRecords(int sourceIndex, const TColumn& column, bool addKey);
    // Sorts the record list sourceIndex by every column in list order, ascending, and leaves
    // it without a sort column.
    void SortWithoutColumn(int sourceIndex);

    // Sets the password and nothing else; "Set table password" runs through it.
    void StorePassword(const QString& password);

    // The found-range callback of the view: the highlight of the current search.
    void FoundRange(const TColumn& column, TMatchRange& range, const TRecord& record) const;
    // The view activated a record (double click or Enter): announced on the bus.
    void RecordActivated();

private:
    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    void OptionsChanged(TItfObject* sender, NativeInt notify, NativeInt param1, NativeInt param2);
    void ApplyUseChoice();
    void RefreshFlags(TRecords& list, bool found, bool value);
    TFieldValues StorableValues(const QStringList& values) const;

    void RemoveStaleFiles() const;
    TNodePtr<TKnot> OpenPair(bool readOnlyRequest, TCompanionState& companionState);
    void WaitForCommit(std::chrono::steady_clock::time_point deadline) const;
    void OpenStream(bool readOnlyRequest);
    TNodePtr<TKnot> OpenLeftCommit(TCompanionState& companionState);
    // From fileName when given, else from the table's ".gg".
    TNodePtr<TKnot> LoadCompanionFile(TCompanionState& state, const QString& fileName = QString()) const;
    void NoteCompanionState(TCompanionState state);
    void ReadCompanionFile(TKnot& root);
    void ReadRecords();
    TNodePtr<TKnot> BuildCompanionTree();
    bool ChangedByOthers() const;
    void WriteFiles(const QString& fileName);
    bool TakeCommittedFile(TSafeFileStream& data, const QString& fileName);
    std::unique_ptr<TSafeFileStream> WriteCompanionFile(const QString& fileName);
    std::unique_ptr<TSafeFileStream> WriteRecords(const QString& fileName);
    void MakeBackupCopy() const;
    void ReportLeftOldContent(const QString& oldFile) const;
    void RewriteSession();
    const TProtectionKeys& Keys() const;

    QString m_fileName;
    std::unique_ptr<TFileStream> m_stream;
    std::unique_ptr<TTableSources> m_sources;
    TNodePtr<TTableOptions> m_options;
    bool m_loading = false;
    std::unique_ptr<TUndoRedo> m_undoRedo;
    bool m_readOnly = false;
    TSecretText m_password;
    // Derived from m_password when first needed, dropped (and wiped) with it.
    mutable std::unique_ptr<TProtectionKeys> m_keys;
    std::unique_ptr<TTableView> m_grid;
    TNodePtr<TCardDesign> m_cardDesign;
    std::unique_ptr<TTableSearchManager> m_searchManager;
    // The ".gg" as this table last read or wrote it.
    TFileIdentity m_companionRead;
    // The data file as this table last read or wrote it.
    TFileIdentity m_dataRead;
    // What the user is told once the table is open about a damaged ".gg"; empty otherwise.
    QString m_companionNotice;
};
