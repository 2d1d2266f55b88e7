/*
 * Keeps an ordered list of record pointers with a current index and a sort state, and announces
 * its changes over the message bus. Changes to the content or order run inside a nestable update
 * bracket and only raise m_changed or m_reordered; the outermost EndUpdate turns those flags into
 * messages and then fits the current index to the new count. The list also listens to the bus: its
 * own change messages come back through OnMessage and clear the sort state, and messages from its
 * columns make the master move the stored values. A list built without a master is its own master
 * and frees its records, while other lists just point to them. Sorting hands the items to
 * TRecordSorter and puts the sorted pointers back.
 */
#include "unRecords.h"

#include "baException.h"
#include "cuUpdate.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unRecordSorter.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

[[noreturn]] void IndexError(qsizetype index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Ends the busy cursor when it goes out of scope.
struct TEndWait {
    TEndWait() = default;
    // A copy would call EndWait a second time for a single BeginWait.
    TEndWait(const TEndWait&) = delete;
    TEndWait& operator=(const TEndWait&) = delete;
    ~TEndWait() { EndWait(); }
};

// Sets a flag for its lifetime.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;
    // The flag goes to false, not back to its former value, so two guards on the same flag must
    // not overlap.
    ~TFlagGuard() { m_flag = false; }

private:
    bool& m_flag;
};

// What toggling the records one by one leaves: a present record loses its first occurrence,
// an absent one is appended. Done in one pass: every place where a toggled record stands (in
// the items, then among the appended ones) is chained to the next place of the same record,
// so the first occurrence is always the head of its chain.
std::vector<TRecord*> ToggledItems(const std::vector<TRecord*>& items, const std::vector<TRecord*>& toggled)
{
    // The places of one record that still stand, first and last; both are -1 when the record is
    // absent at this point of the toggling.
    struct TChain {
        qsizetype Head = -1;
        qsizetype Tail = -1;
    };
    const qsizetype count = qsizetype(items.size());
    QHash<const TRecord*, TChain> chains;
    chains.reserve(qsizetype(toggled.size()));
    for (const TRecord* record : toggled) chains.insert(record, TChain());
    // Places below count are indexes into items, and those from count on are indexes into
    // appended. The size covers the case in which every toggled record is appended.
    std::vector<qsizetype> next(items.size() + toggled.size(), -1);
    std::vector<bool> removed(next.size(), false);
    std::vector<TRecord*> appended;
    auto link = [&](TChain& chain, qsizetype place) {
        if (chain.Tail >= 0) next[size_t(chain.Tail)] = place;
        else chain.Head = place;
        chain.Tail = place;
    };
    // Only records that will be toggled have a chain; the others are not found here and simply
    // stay.
    for (qsizetype place = 0; place < count; ++place) {
        const auto it = chains.find(items[size_t(place)]);
        if (it != chains.end()) link(*it, place);
    }
    // With items A B A and A toggled three times, the first A removes place 0, the second removes
    // place 2, and the third finds the chain empty and appends A as place 3. A fourth would remove
    // place 3 again.
    for (TRecord* record : toggled) {
        TChain& chain = chains[record];
        if (chain.Head >= 0) {
            removed[size_t(chain.Head)] = true;
            chain.Head = next[size_t(chain.Head)];
            // An emptied chain must lose its tail too, or link would hang the next appended place
            // behind a removed one and leave Head at -1, so a later toggle would not find it.
            if (chain.Head < 0) chain.Tail = -1;
        } else {
            link(chain, count + qsizetype(appended.size()));
            appended.push_back(record);
        }
    }
    const qsizetype total = count + qsizetype(appended.size());
    std::vector<TRecord*> result;
    result.reserve(size_t(total));
    // Walking the places in order keeps the remaining items in their old order, with the surviving
    // appended records after them.
    for (qsizetype place = 0; place < total; ++place)
        if (!removed[size_t(place)]) result.push_back(place < count ? items[size_t(place)] : appended[size_t(place - count)]);
    return result;
}

// The items with every added record appended that is not among them yet.
std::vector<TRecord*> UnitedItems(const std::vector<TRecord*>& items, const std::vector<TRecord*>& added)
{
    QSet<const TRecord*> present;
    present.reserve(qsizetype(items.size() + added.size()));
    for (const TRecord* record : items) present.insert(record);
    std::vector<TRecord*> result = items;
    for (TRecord* record : added) {
        if (present.contains(record)) continue;
        // Marking the record at once keeps a second occurrence in added from being appended.
        // Duplicates that items already held are kept.
        present.insert(record);
        result.push_back(record);
    }
    return result;
}

} // namespace

// A null master makes the list its own master, and thereby the owner of its records.
TRecords::TRecords(TColumns& columns, TRecords* master) : m_columns(columns), m_master(master ? master : this)
{
    MsgSender().AddListener(TMsgListener::Make<&TRecords::OnMessage>(this));
}

// The listener goes first, so that no message reaches the list while its records are being
// deleted. Other lists that point to a master's records must not follow those pointers afterwards.
TRecords::~TRecords()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TRecords::OnMessage>(this));
    if (IsMaster())
        for (TRecord* record : m_items) delete record;
}

// ---- The update bracket ----

void TRecords::BeginUpdate()
{
    // Only the outermost call clears the flags and sends msgBeginUpdate; nested brackets add to
    // the same flags, so a compound change is announced once.
    if (m_updateCount == 0) {
        BeginWait();
        m_changed = false;
        m_reordered = false;
        MsgSender().Send(this, msgBeginUpdate);
    }
    ++m_updateCount;
}

void TRecords::EndUpdate()
{
    // A call without a matching BeginUpdate does nothing.
    if (m_updateCount <= 0) return;
    if (--m_updateCount > 0) return;
    const TEndWait endWait; // the cursor comes back even when a listener raises
    if (m_changed) MsgSender().Send(this, msgRecordsChanged);
    if (m_reordered) MsgSender().Send(this, msgRecordsReordered);
    // Passing the same index clamps it to the new count: index 4 with three items left becomes 2,
    // an emptied list gets -1, and a list that had no current record but now has items gets 0. It
    // comes after the change messages and before msgEndUpdate.
    SetItemIndex(m_itemIndex);
    MsgSender().Send(this, msgEndUpdate);
}

// ---- Content ----

void TRecords::Grow()
{
    // From an empty list the capacity goes 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8,
    // steps of 16 up to 64, and a quarter beyond that.
    const int delta = m_capacity > 64 ? m_capacity / 4 : (m_capacity > 8 ? 16 : 4);
    SetCapacity(m_capacity + delta);
}

// Room for count records: bulk additions take exactly what they need.
void TRecords::EnsureCapacity(qsizetype count)
{
    if (count > m_capacity) SetCapacity(CheckedCapacity(count));
}

// The check is made on the wide type before the value is narrowed to int, so a sum too large for
// int throws instead of wrapping. A capacity below the count is refused because it would cut off
// items.
int TRecords::CheckedCapacity(qsizetype capacity) const
{
    if (capacity < Count() || capacity > kMaxListSize)
        throw Exception(QStringLiteral("List capacity out of bounds (%1)").arg(capacity));
    return int(capacity);
}

void TRecords::SetCapacity(int capacity)
{
    if (CheckedCapacity(capacity) == m_capacity) return;
    // A fresh vector is filled and swapped in because reserve alone cannot shrink the old one.
    std::vector<TRecord*> items;
    items.reserve(size_t(capacity));
    items.assign(m_items.begin(), m_items.end());
    m_items.swap(items);
    m_capacity = capacity;
}

void TRecords::SetCount(int count)
{
    if (count < 0 || count > kMaxListSize) throw Exception(QStringLiteral("List count out of bounds (%1)").arg(count));
    InUpdate(*this, [&] {
        if (count == Count()) return;
        if (count > m_capacity) SetCapacity(count);
        // Growing fills the new places with null pointers, which the caller has to replace before
        // anything reads the records. Shrinking drops pointers without deleting the records.
        m_items.resize(size_t(count), nullptr);
        m_changed = true;
    });
}

// Takes the new items in place of the old ones, growing the capacity when they need more.
void TRecords::ReplaceItems(std::vector<TRecord*>&& items)
{
    // The capacity grows here but does not shrink. This method raises no flag, so the caller must
    // be inside an update bracket and set m_changed or m_reordered itself.
    if (qsizetype(items.size()) > m_capacity) m_capacity = CheckedCapacity(qsizetype(items.size()));
    items.reserve(size_t(m_capacity));
    m_items.swap(items);
}

int TRecords::Add(TRecord* record)
{
    const int index = Count();
    Insert(index, record);
    return index;
}

void TRecords::Insert(int index, TRecord* record)
{
    // An index equal to the count is valid and appends.
    if (index < 0 || index > Count()) IndexError(index);
    InUpdate(*this, [&] {
        if (Count() == m_capacity) Grow();
        m_items.insert(m_items.begin() + index, record);
        m_changed = true;
    });
}

void TRecords::Delete(int index)
{
    if (index < 0 || index >= Count()) IndexError(index);
    InUpdate(*this, [&] {
        // Only the pointer leaves the list; the record is not deleted, even in the master.
        m_items.erase(m_items.begin() + index);
        m_changed = true;
    });
}

int TRecords::Remove(const TRecord* record)
{
    // Only the first occurrence is removed. The result is the place it had, or -1 when the record
    // was not in the list.
    const int index = IndexOf(record);
    if (index >= 0) Delete(index);
    return index;
}

int TRecords::IndexOf(const TRecord* record) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), record);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TRecords::Toggle(TRecord* record)
{
    // The search is linear, so toggling many records this way costs a scan each; ToggleList does
    // it in one pass.
    const int index = IndexOf(record);
    if (index >= 0) Delete(index);
    else Add(record);
}

void TRecords::AddIfAbsent(TRecord* record)
{
    if (IndexOf(record) < 0) Add(record);
}

void TRecords::AddList(const TRecords& other)
{
    const std::vector<TRecord*> added = other.m_items; // the other list may be this one
    InUpdate(*this, [&] {
        // Leaving before m_changed is set means no msgRecordsChanged, so the sort state survives
        // an empty addition.
        if (added.empty()) return;
        EnsureCapacity(qsizetype(m_items.size() + added.size()));
        m_items.insert(m_items.end(), added.begin(), added.end());
        m_changed = true;
    });
}

void TRecords::ToggleList(const TRecords& other)
{
    // An empty list takes the other as it stands, repeated records included.
    if (Count() == 0) {
        AddList(other);
        return;
    }
    const std::vector<TRecord*> toggled = other.m_items;
    InUpdate(*this, [&] {
        if (toggled.empty()) return;
        ReplaceItems(ToggledItems(m_items, toggled));
        m_changed = true;
    });
}

void TRecords::Union(const TRecords& other)
{
    if (Count() == 0) {
        AddList(other);
        return;
    }
    const std::vector<TRecord*> added = other.m_items;
    InUpdate(*this, [&] {
        std::vector<TRecord*> items = UnitedItems(m_items, added);
        // UnitedItems only appends, so an equal size means that nothing was new.
        if (items.size() == m_items.size()) return;
        ReplaceItems(std::move(items));
        m_changed = true;
    });
}

void TRecords::InsertList(int index, const TRecords& other)
{
    if (index < 0 || index > Count()) IndexError(index);
    const std::vector<TRecord*> inserted = other.m_items;
    InUpdate(*this, [&] {
        if (inserted.empty()) return;
        std::vector<TRecord*> items;
        items.reserve(m_items.size() + inserted.size());
        items.insert(items.end(), m_items.begin(), m_items.begin() + index);
        // The other list goes in backwards, as if each record in turn were inserted at the same
        // index: X Y put at index 1 of A B gives A Y X B.
        items.insert(items.end(), inserted.rbegin(), inserted.rend());
        items.insert(items.end(), m_items.begin() + index, m_items.end());
        ReplaceItems(std::move(items));
        m_changed = true;
    });
}

void TRecords::Assign(const TRecords& other)
{
    // Without this, assigning a list to itself would empty it before its items were copied.
    if (&other == this) return;
    InUpdate(*this, [&] {
        // Both steps run inside the outer bracket, so listeners hear of one change, and the
        // current index is fitted to the refilled list rather than to the empty one in between.
        SetCount(0);
        AddList(other);
    });
}

void TRecords::Clear()
{
    InUpdate(*this, [&] {
        if (!m_items.empty()) m_changed = true;
        // Swapping with a temporary releases the memory, which clear() would not do. The records
        // themselves are not deleted.
        std::vector<TRecord*>().swap(m_items);
        m_capacity = 0;
    });
}

// Only the master owns its records; another list is just emptied.
void TRecords::FreeRecords()
{
    InUpdate(*this, [&] {
        std::vector<TRecord*> records;
        // The list is emptied before any record is deleted, so it holds no pointer to a deleted
        // record while the loop runs. The capacity is kept.
        records.swap(m_items);
        m_items.reserve(size_t(m_capacity));
        if (!records.empty()) m_changed = true;
        if (IsMaster())
            for (TRecord* record : records) delete record;
    });
}

void TRecords::RemoveRecords(const std::vector<const TRecord*>& records)
{
    InUpdate(*this, [&] {
        if (records.empty() || m_items.empty()) return;
        QHash<const TRecord*, int> pending; // removals still to make per record
        pending.reserve(qsizetype(records.size()));
        // Each mention of a record removes one occurrence, counted from the front: from A B A,
        // naming A once leaves B A and naming it twice leaves B.
        for (const TRecord* record : records) ++pending[record];
        std::vector<TRecord*> items;
        items.reserve(size_t(m_capacity));
        for (TRecord* record : m_items) {
            const auto it = pending.find(record);
            if (it != pending.end() && *it > 0) --*it;
            else items.push_back(record);
        }
        if (items.size() == m_items.size()) return;
        m_items.swap(items);
        m_changed = true;
    });
}

void TRecords::KeepOnly(const std::vector<char>& keep)
{
    // The flags go by position, so they must have been made for the list as it stands now.
    if (keep.size() != m_items.size())
        throw Exception(QStringLiteral("Keep flags (%1) do not match the list count (%2)").arg(keep.size()).arg(Count()));
    const auto firstDropped = std::find(keep.begin(), keep.end(), char(0));
    // When everything is kept, no bracket is opened and no message goes out.
    if (firstDropped == keep.end()) return;
    InUpdate(*this, [&] {
        // Every item is written and the count moves by the flag: a search keeps records in no
        // foreseeable pattern, and a branch on each flag would be mispredicted half the time.
        size_t kept = size_t(firstDropped - keep.begin());
        for (size_t i = kept + 1; i < m_items.size(); ++i) {
            // kept stays below i, so no unread item is overwritten. With flags 1 0 1 1 on A B C D,
            // kept starts at 1, C goes to place 1, D to place 2, and the resize to 3 leaves A C D.
            m_items[kept] = m_items[i];
            kept += keep[i] != 0;
        }
        m_items.resize(kept);
        m_changed = true;
    });
}

std::vector<int> TRecords::IndexesOf(const TRecords& other) const
{
    QHash<const TRecord*, int> indexes;
    indexes.reserve(other.Count());
    // For each record of the other list the result gives its first place in this one, or -1 if it
    // is absent. The hash replaces a linear IndexOf for each record.
    for (const TRecord* record : other.m_items) indexes.insert(record, -1);
    for (int i = 0; i < Count(); ++i) {
        const auto it = indexes.find(m_items[size_t(i)]);
        // Only the first match is stored, as IndexOf would give it.
        if (it != indexes.end() && *it < 0) *it = i;
    }
    std::vector<int> result;
    result.reserve(other.m_items.size());
    for (const TRecord* record : other.m_items) result.push_back(indexes.value(record));
    return result;
}

// ---- Order ----

void TRecords::Move(int from, int to)
{
    // Equal indexes return before the range checks, so they raise no error even when out of range.
    if (from == to) return;
    if (from < 0 || from >= Count()) IndexError(from);
    if (to < 0 || to >= Count()) IndexError(to);
    InUpdate(*this, [&] {
        // The items between the two places shift by one to close the gap: in A B C D, moving 0 to
        // 2 gives B C A D, and moving 3 to 1 gives A D B C.
        if (from < to) std::rotate(m_items.begin() + from, m_items.begin() + from + 1, m_items.begin() + to + 1);
        else std::rotate(m_items.begin() + to, m_items.begin() + from, m_items.begin() + from + 1);
        m_changed = true;
        m_reordered = true;
    });
}

void TRecords::MoveRecords(bool chosenMode, bool down, bool toEnd)
{
    if (!chosenMode) {
        if (m_itemIndex < 0) return;
        const int target = down ? (toEnd ? Count() - 1 : m_itemIndex + 1) : (toEnd ? 0 : m_itemIndex - 1);
        // At the end of the list a further step has no target, and nothing is moved or sent.
        if (target < 0 || target >= Count()) return;
        Move(m_itemIndex, target);
        // Move leaves m_itemIndex at the old place, so the current record has to be followed here.
        SetItemIndex(target);
        return;
    }
    // The record is remembered rather than its index, because the moves below change its place.
    const TRecord* current = m_itemIndex >= 0 ? m_items[size_t(m_itemIndex)] : nullptr;
    InUpdate(*this, [&] {
        std::vector<TRecord*> items = m_items;
        auto isChosen = [](const TRecord* record) { return record->Chosen(); };
        if (toEnd) {
            // Every chosen record to the next free place at that end, in their order.
            if (down) std::stable_partition(items.begin(), items.end(), [&](const TRecord* r) { return !isChosen(r); });
            else std::stable_partition(items.begin(), items.end(), isChosen);
        } else if (down) {
            // Running against the direction of the move carries a block along whole: with a and b
            // chosen in a b c, b passes c first and then a does, giving c a b. The other way
            // round, a would be stopped by b and the block would split. A chosen record already at
            // the end stays there.
            for (qsizetype i = qsizetype(items.size()) - 2; i >= 0; --i)
                if (isChosen(items[size_t(i)]) && !isChosen(items[size_t(i) + 1])) std::swap(items[size_t(i)], items[size_t(i) + 1]);
        } else {
            for (size_t i = 1; i < items.size(); ++i)
                if (isChosen(items[i]) && !isChosen(items[i - 1])) std::swap(items[i], items[i - 1]);
        }
        // When the chosen records are already as far as they can go, no flag is set and the sort
        // state is kept.
        if (items == m_items) return;
        ReplaceItems(std::move(items));
        m_changed = true;
        m_reordered = true;
    });
    if (current) SetItemIndex(IndexOf(current));
}

void TRecords::Reverse()
{
    InUpdate(*this, [&] {
        std::reverse(m_items.begin(), m_items.end());
        // Only the order has changed, so m_changed stays as it was; a single item has no order to
        // change.
        if (Count() > 1) m_reordered = true;
    });
}

// ---- The current record ----

void TRecords::SetItemIndex(int index)
{
    // Any index is accepted and clamped to the list; an empty list has -1.
    index = Count() == 0 ? -1 : std::clamp(index, 0, Count() - 1);
    if (index == m_itemIndex) return;
    const int former = m_itemIndex;
    // The new index is stored before the messages go out, so a listener that asks for it gets the
    // new one; the former one travels with the message.
    m_itemIndex = index;
    MsgSender().Send(this, msgItemIndexChanged, 0, NativeInt(former));
    // This second message goes out only when the list gains its first current record or loses its
    // last.
    if ((former == -1) != (index == -1)) MsgSender().Send(this, msgItemIndexAssigned, 0, NativeInt(former));
}

// ---- Queries ----

void TRecords::SetFlags(bool changeFound, bool found, bool changeChosen, bool chosen)
{
    // This method opens no bracket and sends no message itself; that is left to the caller.
    for (TRecord* record : m_items) {
        if (changeFound) record->SetFound(found);
        if (changeChosen) record->SetChosen(chosen);
    }
}

bool TRecords::HasDuplicate(const TRecord& record, const TRecord* excluded, bool skipCounters) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const TRecord* other) {
        // The record itself and the excluded one are told by address, so a different record with
        // the same values still counts as a duplicate.
        return other != &record && other != excluded && other->SameAs(record, m_columns, skipCounters);
    });
}

namespace {

// A hash of the values that SameAs compares; equal for records that are the same.
size_t SameAsHash(const TRecord& record, const TColumns& columns, bool skipCounters, std::vector<char16_t>& buffer)
{
    size_t hash = 0;
    for (const TColumn* column : columns) {
        // The hash must pass over the same columns as SameAs, or two equal records could get
        // different hashes and not be found.
        if (!TRecord::Considers(*column, skipCounters)) continue;
        // Each hash seeds the next, so the same values in a different column order give a
        // different result.
        if (column->IsReal()) hash = qHash(record.Values().Utf16(column->DataIndex(), buffer), hash);
        else hash = qHash(record.GetField(*column), hash);
    }
    return hash;
}

} // namespace

// Candidates are found by hash and confirmed by SameAs.
std::vector<bool> TRecords::HasDuplicates(const std::vector<const TRecord*>& records, bool skipCounters) const
{
    std::vector<char16_t> buffer;
    // Different records may share a hash, so all of them are kept under it.
    QMultiHash<size_t, const TRecord*> byHash;
    byHash.reserve(Count());
    for (const TRecord* record : m_items) byHash.insert(SameAsHash(*record, m_columns, skipCounters, buffer), record);
    std::vector<bool> result;
    result.reserve(records.size());
    for (const TRecord* record : records) {
        bool found = false;
        const size_t hash = SameAsHash(*record, m_columns, skipCounters, buffer);
        // Entries with equal keys lie next to each other, so the walk ends at the first other key.
        // A record from this list does not count as its own duplicate.
        for (auto it = byHash.constFind(hash); it != byHash.cend() && it.key() == hash && !found; ++it)
            found = *it != record && (*it)->SameAs(*record, m_columns, skipCounters);
        result.push_back(found);
    }
    return result;
}

bool TRecords::ValueExists(const QString& text, const TColumn& column, const TRecord* excluded) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const TRecord* record) {
        if (record == excluded) return false;
        // Values of real columns are compared in place, without making a string for each record.
        if (column.IsReal()) return record->Values().View(column.DataIndex()) == QAnyStringView(text);
        return record->GetField(column) == text;
    });
}

int TRecords::MaxFieldLength(const TColumn& column, int cap) const
{
    qsizetype longest = 0;
    for (const TRecord* record : m_items) {
        // Once the cap is reached, longer values cannot change the result: lengths 4 and 25 with a
        // cap of 10 give 10.
        if (longest >= cap) break;
        const qsizetype length =
            column.IsReal() ? record->Values().Length(column.DataIndex()) : record->GetField(column).size();
        longest = std::max(longest, length);
    }
    return int(std::min<qsizetype>(longest, cap));
}

// ---- Sorting ----

void TRecords::SetSortState(TColumn* column, TSortDirection direction, bool caseSensitive)
{
    if (column == m_sortColumn && direction == m_sortDirection && caseSensitive == m_sortCase) return;
    m_sortColumn = column;
    m_sortDirection = direction;
    m_sortCase = caseSensitive;
    // While SortByColumn closes its bracket, m_sorting keeps the secondary keys, which it still
    // needs after the state is cleared.
    if (direction == sdNone && !m_sorting) m_secondary.clear();
    MsgSender().Send(this, msgSortChanged);
}

void TRecords::SortByColumn(TColumn* column, bool shift)
{
    TRecord* current = m_itemIndex >= 0 ? m_items[size_t(m_itemIndex)] : nullptr;
    // With nothing to sort, only the column and its case rule are noted; the direction stays.
    if (m_items.empty()) {
        SetSortState(column, m_sortDirection, column->SortCaseSensitive());
        return;
    }
    TColumn* primary = column;
    bool secondaryAdded = false;
    if (shift && m_sortColumn && m_sortColumn != column) {
        // The column is taken out first so that it appears once, now as the last key: with
        // secondary keys B C, choosing B again gives C B.
        std::erase(m_secondary, column);
        m_secondary.push_back(column);
        primary = m_sortColumn;
        secondaryAdded = true;
    } else if (!shift) {
        m_secondary.clear();
    }
    const bool sameColumn = !secondaryAdded && column == m_sortColumn;
    // Only a repeated choice of the ascending sort column gives descending. Adding a secondary key
    // sorts ascending, even if the list was descending before.
    const TSortDirection direction = sameColumn && m_sortDirection == sdAscending ? sdDescending : sdAscending;
    // Clicking the sort column again only flips the order, unless its case rule changed.
    const bool flips = sameColumn && m_sortDirection != sdNone && column->SortCaseSensitive() == m_sortCase;
    BeginUpdate();
    try {
        if (flips) Reverse();
        else QuickSort(*primary, direction);
    } catch (...) {
        // The bracket must be closed on failure too, or the update count would stay raised and
        // later changes would not be announced.
        const TFlagGuard sorting(m_sorting);
        EndUpdate();
        throw;
    }
    {
        // The bracket's msgRecordsReordered clears the sort state but keeps the secondary keys.
        const TFlagGuard sorting(m_sorting);
        EndUpdate();
    }
    // This has to follow EndUpdate, whose reorder message resets the state through OnMessage.
    SetSortState(primary, direction, primary->SortCaseSensitive());
    if (current) SetItemIndex(IndexOf(current));
}

void TRecords::QuickSort(const TColumn& primary, TSortDirection direction)
{
    // The sorter holds a reference to m_items, so the list must stay untouched until Records() has
    // returned. Any direction but sdDescending sorts ascending.
    TRecordSorter sorter(m_items, primary, m_secondary, DefaultSortThreads(Count()));
    if (!sorter.Sort(direction != sdDescending)) return;
    std::vector<TRecord*> sorted = sorter.Records();
    ReplaceItems(std::move(sorted));
    // Only the flag is set here, so the caller must hold an update bracket for the message to go
    // out.
    m_reordered = true;
}

void TRecords::GetSortState(int& column, QList<int>& secondary, bool& caseSensitive, TSortDirection& direction) const
{
    // Columns are given by position, -1 for none, in the form that SetSortOrder takes back; the
    // positions hold as long as the columns are not rearranged in between.
    column = m_sortColumn ? m_sortColumn->Position() : -1;
    secondary.clear();
    for (const TColumn* each : m_secondary) secondary.append(each->Position());
    caseSensitive = m_sortCase;
    direction = m_sortDirection;
}

void TRecords::SetSortOrder(int column, const QList<int>& secondary, bool caseSensitive, TSortDirection direction)
{
    // This records the order without sorting the items, and it sends msgSortChanged even when
    // nothing differs.
    m_sortColumn = column >= 0 ? m_columns[column] : nullptr;
    m_secondary.clear();
    for (const int position : secondary) m_secondary.push_back(m_columns[position]);
    m_sortCase = caseSensitive;
    m_sortDirection = direction;
    MsgSender().Send(this, msgSortChanged);
}

// ---- Following the bus ----

void TRecords::OnMessage(const void* sender, int code, int param, NativeInt obj)
{
    if (sender == this) {
        if (code == msgRecordsChanged || code == msgRecordsReordered || code == msgRecordEdited ||
            code == msgRecordsEdited)
            SetSortState(nullptr, sdNone, true);
    } else if (sender == &m_columns) {
        ColumnMessage(code, param, reinterpret_cast<const TColumn*>(obj));
    }
}

void TRecords::ColumnMessage(int code, int param, const TColumn* column)
{
    switch (code) {
    case msgColumnAdded:
    case msgColumnMoved:
    case msgColumnRemoved:
        // The lists share the records, so only the master adjusts the values; if each list did it,
        // a value would be moved or deleted more than once.
        if (IsMaster() && column->IsReal()) {
            for (TRecord* record : m_items) {
                if (code == msgColumnAdded) record->EnsureIndex(column->DataIndex());
                else if (code == msgColumnRemoved) record->DeleteValue(param);
                else record->MoveValue(param, column->DataIndex());
            }
            // The list hears this message itself, and OnMessage then clears the sort state.
            MsgSender().Send(this, msgRecordsEdited);
        }
        // This keeps the sort state from pointing to a removed column. The secondary keys are not
        // searched for it; having any is enough to reset.
        if (code == msgColumnRemoved && (column == m_sortColumn || !m_secondary.empty()))
            SetSortState(nullptr, sdNone, true);
        break;
    case msgColumnsReset:
        // Without columns the records have no meaning left; the master, which owns them,
        // frees them rather than losing them.
        if (IsMaster()) FreeRecords();
        else Clear();
        // A list that was already empty sends no msgRecordsChanged, so the state, which may name a
        // column of the former set, is cleared here as well.
        SetSortState(nullptr, sdNone, true);
        break;
    default:
        break;
    }
}
