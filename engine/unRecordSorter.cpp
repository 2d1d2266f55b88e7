#include "unRecordSorter.h"

#include "unColumns.h"

#include <algorithm>

TRecordSorter::TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary,
                             const std::vector<TColumn*>& secondary)
    : m_records(records), m_alphabet(primary.SortCaseSensitive())
{
    std::vector<const TColumn*> keyColumns{&primary};
    auto addKey = [&](const TColumn* column) {
        if (std::find(keyColumns.begin(), keyColumns.end(), column) == keyColumns.end()) keyColumns.push_back(column);
    };
    for (const TColumn* column : secondary) addKey(column);
    if (const TColumns* columns = primary.Owner())
        for (const TColumn* column : *columns) addKey(column);
    // Comparing a column a second time gives 0 again, so each column is a key only once.
    m_keys.reserve(keyColumns.size());
    for (const TColumn* column : keyColumns) m_keys.push_back({column, column->SortCaseSensitive()});
    BuildTexts(m_keys.front());
    m_entries.reserve(m_records.size());
    BuildKeys(m_keys.front(), m_alphabet,
              [this](size_t i, const TSortKey& key) { m_entries.push_back({quint32(i), key.High, key.Low}); });
}

TRecordSorter::~TRecordSorter() = default;

bool TRecordSorter::Sort(bool ascending)
{
    m_swapped = false;
    if (!m_entries.empty()) QuickSort(0, qsizetype(m_entries.size()) - 1, ascending);
    decltype(m_second)().swap(m_second);
    m_secondAlphabet.reset();
    m_secondComparisons = 0;
    return m_swapped;
}

std::vector<TRecord*> TRecordSorter::Records()
{
    std::vector<TRecord*> records;
    records.reserve(m_entries.size());
    for (const TEntry& entry : m_entries) records.push_back(m_records[entry.Slot]);
    decltype(m_entries)().swap(m_entries);
    return records;
}

int TRecordSorter::Compare(const TEntry& a, const TEntry& b)
{
    if (a.Slot == b.Slot) return 0;
    const int order = TSortKey::QuickOrder({a.High, a.Low}, {b.High, b.Low});
    if (order != 0 && order != TSortKey::kUndecided) return order;
    const TSortDecision primary = order == 0 ? TSortDecision{TSortDecision::Decided, 0}
                                             : CompareSortKeys({a.High, a.Low}, {b.High, b.Low}, m_alphabet);
    if (const int r = Settle(m_keys.front(), primary, a.Slot, b.Slot)) return r;
    if (m_keys.size() > 1)
        if (const int r = CompareSecond(a.Slot, b.Slot)) return r;
    for (size_t i = 2; i < m_keys.size(); ++i)
        if (const int r = CompareWhole(m_keys[i], a.Slot, b.Slot)) return r;
    return m_records[a.Slot]->Serial() > m_records[b.Slot]->Serial() ? 1 : -1;
}

// A sort by a column of few distinct values (dates, states) compares the second key for most
// pairs; the compact keys spare those comparisons most reads of the records.
int TRecordSorter::CompareSecond(quint32 slotA, quint32 slotB)
{
    TKey& key = m_keys[1];
    if (m_second.empty() && ++m_secondComparisons > m_records.size() / 16) {
        BuildTexts(key);
        m_secondAlphabet = std::make_unique<TSortAlphabet>(key.CaseSensitive);
        m_second.reserve(m_records.size());
        BuildKeys(key, *m_secondAlphabet, [this](size_t, const TSortKey& sortKey) { m_second.push_back(sortKey.Top()); });
    }
    if (m_second.empty()) return CompareWhole(key, slotA, slotB);
    const TSortDecision decision = CompareSortKeys(TSortKey::FromTop(m_second[slotA]), TSortKey::FromTop(m_second[slotB]),
                                                   *m_secondAlphabet, true);
    return Settle(key, decision, slotA, slotB);
}

// What the keys left open is told by the texts, without widening them, or by the whole
// comparison.
int TRecordSorter::Settle(TKey& key, const TSortDecision& decision, quint32 slotA, quint32 slotB)
{
    switch (decision.Kind) {
    case TSortDecision::Decided:
        return decision.Value;
    case TSortDecision::TextOrder:
        return CompareStoredTexts(Raw(key, slotA), Raw(key, slotB), key.CaseSensitive);
    case TSortDecision::TextEquality:
        return CompareStoredTexts(Raw(key, slotA), Raw(key, slotB), key.CaseSensitive) == 0 ? 0 : -1;
    case TSortDecision::Full:
        break;
    }
    return CompareWhole(key, slotA, slotB);
}

int TRecordSorter::CompareWhole(TKey& key, quint32 slotA, quint32 slotB)
{
    BuildTexts(key);
    // Equal texts are equal whatever they are, and most are told apart before classifying.
    if (CompareStoredTexts(Raw(key, slotA), Raw(key, slotB), key.CaseSensitive) == 0) return 0;
    const QStringView textA = Wide(key, slotA, m_bufferA);
    const QStringView textB = Wide(key, slotB, m_bufferB);
    return CompareClassified(textA, ClassifyValue(textA, m_formats), textB, ClassifyValue(textB, m_formats),
                             key.CaseSensitive);
}

template <typename Store>
void TRecordSorter::BuildKeys(const TKey& key, TSortAlphabet& alphabet, Store store)
{
    const size_t count = m_records.size();
    // The records lie far apart once a list has been sorted.
    const auto recordAt = [this](size_t k) { return m_records[k]; };
    for (size_t i = 0; i < count; ++i) {
        PrefetchRecordsAhead(i, count, recordAt);
        alphabet.Add(Raw(key, quint32(i)));
    }
    alphabet.Finish();
    for (size_t i = 0; i < count; ++i) {
        PrefetchRecordsAhead(i, count, recordAt);
        const QStringView text = Wide(key, quint32(i), m_bufferA);
        store(i, TSortKey::Make(text, ClassifyValue(text, m_formats), alphabet));
    }
}

void TRecordSorter::BuildTexts(TKey& key)
{
    if (key.Built) return;
    key.Built = true;
    if (!key.Column->IsVirtual()) return;
    key.Texts.reserve(m_records.size());
    for (const TRecord* record : m_records) key.Texts.push_back(record->GetField(*key.Column));
}

QAnyStringView TRecordSorter::Raw(const TKey& key, quint32 slot) const
{
    if (key.Column->IsVirtual()) return key.Texts[slot];
    return m_records[slot]->Values().View(key.Column->DataIndex());
}

QStringView TRecordSorter::Wide(const TKey& key, quint32 slot, std::vector<char16_t>& buffer) const
{
    if (key.Column->IsVirtual()) return key.Texts[slot];
    return m_records[slot]->Values().Utf16(key.Column->DataIndex(), buffer);
}

// The pivot is always the first argument of the comparison. Every call partitions its range
// at least once (a list of one record swaps it with itself); parts of two or more records
// are sorted further. Recursing into the smaller part and looping over the larger one bounds
// the stack; the parts are independent, so the result is the same as sorting the left part
// first.
void TRecordSorter::QuickSort(qsizetype left, qsizetype right, bool ascending)
{
    for (;;) {
        qsizetype i = left;
        qsizetype j = right;
        const TEntry pivot = m_entries[size_t((left + right) / 2)];
        do {
            if (ascending) {
                while (PrefetchSecond(i + kSecondAhead), Compare(pivot, m_entries[size_t(i)]) > 0) ++i;
                while (PrefetchSecond(j - kSecondAhead), Compare(pivot, m_entries[size_t(j)]) < 0) --j;
            } else {
                while (PrefetchSecond(j - kSecondAhead), Compare(pivot, m_entries[size_t(j)]) > 0) --j;
                while (PrefetchSecond(i + kSecondAhead), Compare(pivot, m_entries[size_t(i)]) < 0) ++i;
            }
            if (i <= j) {
                std::swap(m_entries[size_t(i)], m_entries[size_t(j)]);
                m_swapped = true;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            if (left < j) QuickSort(left, j, ascending);
            if (i >= right) return;
            left = i;
        } else {
            if (i < right) QuickSort(i, right, ascending);
            if (left >= j) return;
            right = j;
        }
    }
}
