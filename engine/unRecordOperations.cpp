/*
 * Carries out, undoes and repeats changes to a table's records: membership of the found and chosen
 * lists, deletion, editing, insertion and order. The first execution also gathers what undo needs,
 * and a repeat reuses it, so undo and repeat count on the lists being as the step before left
 * them. Operations remember positions and not record pointers, because undoing a deletion makes
 * new records at new addresses. Most undos work out the complete former order as a vector and hand
 * it to the list in one assignment.
 */
#include "unRecordOperations.h"

#include "baException.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unRecordSorter.h"
#include "unSources.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include <QHash>

namespace {

[[noreturn]] void IndexError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Remembered positions are resolved through this check on every run, so a list that has become
// shorter raises an exception instead of being read beyond its end.
TRecord* RecordAt(const TRecords& list, int index)
{
    if (index < 0 || index >= list.Count()) IndexError(index);
    return list[index];
}

// A snapshot of the pointers, which keeps the former order while the list itself changes.
std::vector<TRecord*> Items(const TRecords& list)
{
    return {list.begin(), list.end()};
}

// A list over the records of like's master, not owning them, filled with one pair of update
// messages.
std::unique_ptr<TRecords> ScratchList(const TRecords& like, const std::vector<TRecord*>& records)
{
    auto list = std::make_unique<TRecords>(like.Columns(), like.Master());
    list->BeginUpdate();
    try {
        list->SetCapacity(int(records.size()));
        for (TRecord* record : records) list->Add(record);
    } catch (...) {
        // Keeps the bracket paired before the unwinding destroys the list.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
    return list;
}

// Gives the list exactly these records in this order, as one change.
void SetContent(TRecords& list, const std::vector<TRecord*>& records)
{
    // The scratch list is complete before Assign starts, so a failure while filling it leaves the
    // target untouched.
    list.Assign(*ScratchList(list, records));
}

// The records of current with each insert at its index (inserts ascending by index), the
// others keeping their order; an index beyond the end appends.
std::vector<TRecord*> Merged(const std::vector<TRecord*>& current, const std::vector<std::pair<int, TRecord*>>& inserts)
{
    std::vector<TRecord*> result;
    result.reserve(current.size() + inserts.size());
    size_t next = 0;
    // An index counts places in the result, not in current. With current A D and inserts (1, B),
    // (2, C), A is copied until the size is 1, B goes in, the size is then 2 so C follows at once,
    // and D comes with the rest: A B C D.
    for (const auto& [index, record] : inserts) {
        while (result.size() < size_t(index) && next < current.size()) result.push_back(current[next++]);
        result.push_back(record);
    }
    result.insert(result.end(), current.begin() + qsizetype(next), current.end());
    return result;
}

// Opens the update brackets of the lists in order and closes them in the reverse order, also
// when body raises.
template <typename Body>
void InUpdates(std::initializer_list<TRecords*> lists, Body body)
{
    // Holds just the lists whose BeginUpdate succeeded, so that a failure half-way through the
    // opening closes those and no others.
    std::vector<TRecords*> open;
    auto closeAll = [&] {
        while (!open.empty()) {
            TRecords* list = open.back();
            open.pop_back();
            list->EndUpdate();
        }
    };
    try {
        for (TRecords* list : lists) {
            list->BeginUpdate();
            open.push_back(list);
        }
        body();
    } catch (...) {
        closeAll();
        throw;
    }
    closeAll();
}

} // namespace

// The callers pair result i with records[i]. A single record is searched for directly, which saves
// building a scratch list.
std::vector<int> PositionsIn(const TRecords& list, const std::vector<TRecord*>& records)
{
    if (records.size() == 1) return {list.IndexOf(records.front())};
    return list.IndexesOf(*ScratchList(list, records));
}

// ---- Change records status ----

TRecords& TTableChangeRecordsStatusOperation::Target() const
{
    // The kinds listed change the found list. Choosing all found records falls under the default,
    // as it only reads the found list and changes the chosen one.
    switch (m_kind) {
    case rsInvertFound:
    case rsClearFound:
    case rsAddFound:
    case rsRemoveFound:
    case rsReplaceFound:
        return Sources().SearchResults();
    default:
        return Sources().Chosen();
    }
}

void TTableChangeRecordsStatusOperation::DoTableExecute()
{
    TRecords& list = Target();
    std::vector<TRecord*> before;
    if (FirstTime()) before = Items(list);
    // Inside the bracket the members carry no Found or Chosen flag: membership is decided by
    // the lists themselves.
    InUpdates({&list}, [&] { Change(list); });
    // A repeat starts from the same lists as the first run, so m_appended and m_left still fit and
    // must not be gathered a second time.
    if (!FirstTime()) return;
    // What stayed is the front of the new list; the rest of it was appended.
    int kept = 0;
    std::vector<int> leftIndexes;
    std::vector<TRecord*> leftRecords;
    // Walks both orders at once. Before A B C D and after A C D E: A, C and D are kept, B is left
    // with index 1, and one record, E, was appended. A record that only changed its place counts
    // as left and appended: A B turned into B A keeps B, and undo drops the appended A and inserts
    // it at 0 again.
    for (int i = 0; i < int(before.size()); ++i) {
        if (kept < list.Count() && list[kept] == before[size_t(i)]) {
            ++kept;
        } else {
            leftIndexes.push_back(i);
            leftRecords.push_back(before[size_t(i)]);
        }
    }
    m_appended = list.Count() - kept;
    if (leftRecords.empty()) return;
    const std::vector<int> positions = PositionsIn(All(), leftRecords);
    // The indexes were collected in ascending order, as Merged requires.
    for (size_t i = 0; i < positions.size(); ++i) m_left.emplace_back(leftIndexes[i], positions[i]);
}

// Every position used here is one in the "All" list, whichever list is changed.
void TTableChangeRecordsStatusOperation::Change(TRecords& list)
{
    auto given = [&] {
        std::vector<TRecord*> records;
        records.reserve(m_records.size());
        for (const int position : m_records) records.push_back(RecordAt(All(), position));
        return records;
    };
    switch (m_kind) {
    case rsToggleChosen:
        list.Toggle(RecordAt(All(), m_record));
        break;
    case rsReturn:
        list.Remove(RecordAt(All(), m_record));
        break;
    case rsChooseAll:
        list.Union(All());
        break;
    case rsChooseAllFound:
        list.Union(Sources().SearchResults());
        break;
    case rsInvertFound:
    case rsInvertChosen:
        list.ToggleList(All());
        break;
    case rsClearFound:
    case rsReturnAll:
        list.Clear();
        break;
    case rsAddFound:
        list.Union(*ScratchList(All(), given()));
        break;
    case rsRemoveFound: {
        const std::vector<TRecord*> records = given();
        list.RemoveRecords({records.begin(), records.end()});
        break;
    }
    case rsReplaceFound:
        list.Assign(*ScratchList(All(), given()));
        break;
    }
}

// Reverses the comparison made on the first run: cuts the appended records off the end, then puts
// those that had left back at their former indexes.
void TTableChangeRecordsStatusOperation::DoTableUndo()
{
    TRecords& list = Target();
    const std::vector<TRecord*> current = Items(list);
    // The minimum keeps the end iterator from falling before the beginning when the list holds
    // fewer records than were appended.
    const std::vector<TRecord*> kept(current.begin(), current.end() - std::min<qsizetype>(m_appended, qsizetype(current.size())));
    std::vector<std::pair<int, TRecord*>> inserts;
    inserts.reserve(m_left.size());
    for (const auto& [index, position] : m_left) inserts.emplace_back(index, RecordAt(All(), position));
    SetContent(list, Merged(kept, inserts));
}

// ---- Delete records ----

void TTableDeleteRecordsOperation::DoTableExecute()
{
    TRecords& all = All();
    TRecords& found = Sources().SearchResults();
    TRecords& chosen = Sources().Chosen();
    if (FirstTime()) {
        // Undo needs the positions ascending for Merged, and a position given twice would delete
        // its record twice: 5, 2, 5 becomes 2, 5.
        std::sort(m_positions.begin(), m_positions.end());
        m_positions.erase(std::unique(m_positions.begin(), m_positions.end()), m_positions.end());
    }
    std::vector<TRecord*> records;
    records.reserve(m_positions.size());
    // All pointers are taken before the first removal, which would shift the later positions.
    for (const int position : m_positions) records.push_back(RecordAt(all, position));
    // Must run while the records are still in their lists, as it reads their flags, indexes and
    // values.
    if (FirstTime()) Remember(records);

    // The flags tell the memberships outside the brackets, so only the lists holding a record
    // are searched for it.
    std::vector<const TRecord*> each;
    std::vector<const TRecord*> inFound;
    std::vector<const TRecord*> inChosen;
    each.reserve(records.size());
    for (const TRecord* record : records) {
        each.push_back(record);
        if (record->Found()) inFound.push_back(record);
        if (record->Chosen()) inChosen.push_back(record);
    }
    // The master list comes last, so that the other two never refer to a record it no longer
    // holds.
    InUpdates({&all, &found, &chosen}, [&] {
        chosen.RemoveRecords(inChosen);
        found.RemoveRecords(inFound);
        all.RemoveRecords(each);
    });
    // Removal from the lists leaves the records alive. They are freed only after the brackets have
    // closed, so that nothing told of the change at closing meets a freed record.
    for (TRecord* record : records) delete record;
}

void TTableDeleteRecordsOperation::Remember(const std::vector<TRecord*>& records)
{
    std::vector<TRecord*> inFound;
    std::vector<TRecord*> inChosen;
    for (TRecord* record : records) {
        if (record->Found()) inFound.push_back(record);
        if (record->Chosen()) inChosen.push_back(record);
    }
    const std::vector<int> foundIndexes = PositionsIn(Sources().SearchResults(), inFound);
    const std::vector<int> chosenIndexes = PositionsIn(Sources().Chosen(), inChosen);
    m_deleted.reserve(records.size());
    // The index vectors have entries only for flagged records, so each has a counter of its own.
    // If the first record is not found but the second and third are, foundIndexes[0] belongs to
    // the second and foundIndexes[1] to the third.
    size_t nextFound = 0;
    size_t nextChosen = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        TDeleted deleted;
        deleted.Position = m_positions[i];
        deleted.Values = records[i]->Values();
        if (records[i]->Found()) deleted.Found = foundIndexes[nextFound++];
        if (records[i]->Chosen()) deleted.Chosen = chosenIndexes[nextChosen++];
        m_deleted.push_back(std::move(deleted));
    }
}

void TTableDeleteRecordsOperation::DoTableUndo()
{
    TRecords& all = All();
    TRecords& found = Sources().SearchResults();
    TRecords& chosen = Sources().Chosen();
    // Owns the new records until "All" has them, so a failure before that frees them. They get new
    // serials, as any newly made record does.
    std::vector<std::unique_ptr<TRecord>> made;
    std::vector<std::pair<int, TRecord*>> toAll;
    std::vector<std::pair<int, TRecord*>> toFound;
    std::vector<std::pair<int, TRecord*>> toChosen;
    made.reserve(m_deleted.size());
    toAll.reserve(m_deleted.size());
    for (const TDeleted& deleted : m_deleted) {
        made.push_back(std::make_unique<TRecord>(deleted.Values));
        TRecord* record = made.back().get();
        toAll.emplace_back(deleted.Position, record);
        if (deleted.Found >= 0) toFound.emplace_back(deleted.Found, record);
        if (deleted.Chosen >= 0) toChosen.emplace_back(deleted.Chosen, record);
    }
    // The deleted records come in the order of "All", which need not be that of the other lists:
    // positions 2 and 5 may have had found indexes 7 and 3. Merged needs them ascending; toAll
    // already is.
    std::sort(toFound.begin(), toFound.end());
    std::sort(toChosen.begin(), toChosen.end());
    InUpdates({&all, &found, &chosen}, [&] {
        // The master list must hold the new records before the other lists refer to them.
        SetContent(all, Merged(Items(all), toAll));
        for (auto& record : made) record.release(); // "All" owns them now
        SetContent(found, Merged(Items(found), toFound));
        SetContent(chosen, Merged(Items(chosen), toChosen));
    });
}

// ---- Edit ----

void TTableEditRecordOperation::DoTableExecute()
{
    if (FirstTime()) m_oldValues = RecordAt(All(), m_position)->Values();
    Apply(m_values);
}

void TTableEditRecordOperation::DoTableUndo()
{
    Apply(m_oldValues);
}

void TTableEditRecordOperation::Apply(const TFieldValues& values)
{
    TRecord* record = RecordAt(All(), m_position);
    record->SetValues(values);
    // Sent after the values are stored, so that a receiver reads the new ones.
    MsgSender().Send(&All(), msgRecordEdited, 0, NativeInt(record));
}

void TTableEditRecordsOperation::DoTableExecute()
{
    if (FirstTime()) {
        // Used here for cells of several records: value i is the former text of m_cells[i]. All
        // are read before any is written, so a cell listed twice remembers its former text both
        // times.
        TFieldValuesBuilder old;
        for (const TCell& cell : m_cells) {
            old.Append(RecordAt(All(), cell.Record)->GetField(*ColumnAt(cell.Column)));
            // Ends empty values too, which keeps values and cells in step: "ab", "" and "c" end at
            // 2, 2 and 3.
            old.EndValue();
        }
        m_oldValues = old.Build();
    }
    Apply(m_values);
}

void TTableEditRecordsOperation::DoTableUndo()
{
    Apply(m_oldValues);
}

void TTableEditRecordsOperation::Apply(const TFieldValues& values)
{
    std::vector<std::pair<TRecord*, const TColumn*>> cells;
    cells.reserve(m_cells.size());
    // Resolves every cell before the first write, so a record position out of range raises an
    // exception with nothing changed.
    for (const TCell& cell : m_cells) cells.emplace_back(RecordAt(All(), cell.Record), ColumnAt(cell.Column));
    std::vector<char16_t> buffer;
    // The view may point into buffer, which the next call overwrites, so each value is stored
    // before the next is read.
    for (size_t i = 0; i < cells.size(); ++i) cells[i].first->SetField(*cells[i].second, values.Utf16(int(i), buffer));
    MsgSender().Send(&All(), msgRecordsEdited);
}

// ---- Insert ----

void TTableInsertRecordOperation::DoTableExecute()
{
    auto record = std::make_unique<TRecord>(m_values);
    All().Insert(m_index, record.get());
    // Given up only after Insert has returned; if that raises, the record is still freed here.
    record.release();
    All().SetItemIndex(m_index);
}

void TTableInsertRecordOperation::DoTableUndo()
{
    TRecords& all = All();
    // The pointer is taken first because Delete only takes the record out of the list. Its values
    // need no saving: m_values still has them for a repeat.
    TRecord* record = RecordAt(all, m_index);
    all.Delete(m_index);
    delete record;
}

// ---- Order ----

TRecords& TTableReorderOperation::List() const
{
    if (m_sourceIndex < 0 || m_sourceIndex >= Sources().Count()) IndexError(m_sourceIndex);
    return Sources().Sources(m_sourceIndex);
}

void TTableReorderOperation::DoTableExecute()
{
    TRecords& list = List();
    std::vector<TRecord*> before;
    if (FirstTime()) {
        // Read before Reorder, which may replace the sort state.
        list.GetSortState(m_sortState.Column, m_sortState.Secondary, m_sortState.CaseSensitive, m_sortState.Direction);
        before = Items(list);
    }
    Reorder(list);
    if (FirstTime()) RememberMoves(before, list);
}

// Stores only the places whose record changed, as pairs of former and new index. Before A B C D
// and after A C D B give (1, 3), (2, 1) and (3, 2); A takes no memory. Comparing the two orders
// makes this work for moves and sorts alike.
void TTableReorderOperation::RememberMoves(const std::vector<TRecord*>& before, const TRecords& after)
{
    const int count = std::min(int(before.size()), after.Count());
    int moved = 0;
    // A first pass just counts, so that both containers are allocated once at their final size.
    for (int i = 0; i < count; ++i) moved += after[i] != before[size_t(i)];
    QHash<const TRecord*, int> newIndexes;
    newIndexes.reserve(moved);
    m_moves.reserve(size_t(moved));
    for (int i = 0; i < count; ++i)
        if (after[i] != before[size_t(i)]) newIndexes.insert(after[i], i);
    for (int i = 0; i < count; ++i)
        if (after[i] != before[size_t(i)]) m_moves.emplace_back(i, newIndexes.value(before[size_t(i)], i));
}

void TTableReorderOperation::DoTableUndo()
{
    TRecords& list = List();
    const std::vector<TRecord*> current = Items(list);
    // Written separately from current, since the moves form cycles and writing in place would
    // overwrite records still to be read.
    std::vector<TRecord*> restored = current;
    for (const auto& [former, now] : m_moves) restored[size_t(former)] = current[size_t(now)];
    SetContent(list, restored);
    // Follows the content, so that the former sort state is set on the order it belongs to.
    list.SetSortOrder(m_sortState.Column, m_sortState.Secondary, m_sortState.CaseSensitive, m_sortState.Direction);
}

void TTableMoveRecordsOperation::Reorder(TRecords& list)
{
    list.MoveRecords(m_chosenMode, m_down, m_toEnd);
}

void TTableSortRecordsOperation::Reorder(TRecords& list)
{
    // A negative column means a sort without a chosen column: column 0 is then the primary one,
    // with no secondary columns.
    if (m_column >= 0) {
        list.SortByColumn(ColumnAt(m_column), m_addKey);
        return;
    }
    // Fewer than two records have no order to change, and without a column there is no column 0 to
    // pass on.
    if (list.Count() < 2 || Columns().Count() == 0) return;
    const std::vector<TRecord*> records = Items(list);
    TRecordSorter sorter(records, *Columns()[0], {}, DefaultSortThreads(qsizetype(records.size())));
    sorter.Sort(true);
    SetContent(list, sorter.Records());
}
