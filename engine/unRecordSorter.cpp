#include "unRecordSorter.h"

#include "unColumns.h"

#include <algorithm>

TSortThreads DefaultSortThreads(qsizetype count)
{
    // A shorter list sorts in a few milliseconds on one core.
    constexpr qsizetype kParallelRecords = 20000;
    const int cores = UsableCores();
    if (count < kParallelRecords || cores < 2) return {};
    // Many more parts than threads, so that the threads end at about the same time.
    return {cores, std::max<qsizetype>(count / (qsizetype(cores) * 16), 1024)};
}

// Many more pieces than threads, so that the threads end at about the same time.
template <typename Work>
void TRecordSorter::Spread(size_t count, Work work)
{
    if (!m_team) {
        work(size_t(0), size_t(0), count);
        return;
    }
    m_team->Team().RunPieces(count, size_t(m_team->Team().Members()) * 16,
                      [&](int member, size_t begin, size_t end) { work(size_t(member), begin, end); });
}

template <typename Work>
void TRecordSorter::Share(size_t count, Work work)
{
    m_team->Team().RunPieces(count, count, [&](int member, size_t k, size_t) { work(size_t(member), k); });
}

TRecordSorter::TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary,
                             const std::vector<TColumn*>& secondary, TSortThreads threads)
    : m_records(records), m_alphabet(primary.SortCaseSensitive()), m_leafEntries(std::max<qsizetype>(threads.LeafEntries, 1))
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
    // Computed values are computed on this thread alone: the primary ones here, those of a
    // later key only when ties reach it, which one thread does.
    const bool laterComputed =
        std::any_of(m_keys.begin() + 1, m_keys.end(), [](const TKey& key) { return key.Column->IsVirtual(); });
    if (threads.Threads > 1 && !laterComputed && !m_records.empty()) m_team.emplace(threads.Threads);
    m_scratch.resize(m_team ? size_t(m_team->Team().Members()) : 1);
    // Dates without a year, and two-digit years, take the current year: read once, here, so
    // that the threads that classify the values share it and one sort uses one year.
    m_formats.CurrentYear();
    BuildTexts(m_keys.front());
    m_entries.resize(m_records.size());
    BuildKeys(m_keys.front(), m_alphabet, [this](size_t i, const TSortKey& key) {
        m_entries[i] = {quint32(i), key.High, key.Low};
    });
}

TRecordSorter::~TRecordSorter() = default;

bool TRecordSorter::Sort(bool ascending)
{
    for (TScratch& scratch : m_scratch) scratch.Swapped = false;
    if (m_team) ParallelSort(ascending);
    else if (!m_entries.empty()) QuickSort(0, qsizetype(m_entries.size()) - 1, ascending, m_scratch.front());
    decltype(m_second)().swap(m_second);
    m_secondAlphabet.reset();
    m_secondComparisons = 0;
    return std::any_of(m_scratch.begin(), m_scratch.end(), [](const TScratch& scratch) { return scratch.Swapped; });
}

std::vector<TRecord*> TRecordSorter::Records()
{
    std::vector<TRecord*> records(m_entries.size());
    Spread(records.size(), [&](size_t, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) records[k] = m_records[m_entries[k].Slot];
    });
    decltype(m_entries)().swap(m_entries);
    return records;
}

int TRecordSorter::Compare(const TEntry& a, const TEntry& b, TScratch& scratch)
{
    if (a.Slot == b.Slot) return 0;
    const int order = TSortKey::QuickOrder({a.High, a.Low}, {b.High, b.Low});
    if (order != 0 && order != TSortKey::kUndecided) return order;
    const TSortDecision primary = order == 0 ? TSortDecision{TSortDecision::Decided, 0}
                                             : CompareSortKeys({a.High, a.Low}, {b.High, b.Low}, m_alphabet);
    if (const int r = Settle(m_keys.front(), primary, a.Slot, b.Slot, scratch)) return r;
    if (m_keys.size() > 1)
        if (const int r = CompareSecond(a.Slot, b.Slot, scratch)) return r;
    for (size_t i = 2; i < m_keys.size(); ++i)
        if (const int r = CompareWhole(m_keys[i], a.Slot, b.Slot, scratch)) return r;
    return m_records[a.Slot]->Serial() > m_records[b.Slot]->Serial() ? 1 : -1;
}

// A sort by a column of few distinct values (dates, states) compares the second key for most
// pairs; the compact keys spare those comparisons most reads of the records. One thread
// makes them when it has compared enough pairs; several threads decide before they sort.
int TRecordSorter::CompareSecond(quint32 slotA, quint32 slotB, TScratch& scratch)
{
    TKey& key = m_keys[1];
    if (m_second.empty() && !m_team && ++m_secondComparisons > m_records.size() / 16) BuildSecond();
    if (m_second.empty()) return CompareWhole(key, slotA, slotB, scratch);
    const TSortDecision decision = CompareSortKeys(TSortKey::FromTop(m_second[slotA]), TSortKey::FromTop(m_second[slotB]),
                                                   *m_secondAlphabet, true);
    return Settle(key, decision, slotA, slotB, scratch);
}

void TRecordSorter::BuildSecond()
{
    TKey& key = m_keys[1];
    BuildTexts(key);
    m_secondAlphabet = std::make_unique<TSortAlphabet>(key.CaseSensitive);
    m_second.resize(m_records.size());
    BuildKeys(key, *m_secondAlphabet, [this](size_t i, const TSortKey& sortKey) { m_second[i] = sortKey.Top(); });
}

// A record that shares its primary key with others sorts among them by the second key. The
// sample is spread evenly over the records; a few repeats in it stand for many in the list.
bool TRecordSorter::ManySharedPrimaries() const
{
    constexpr size_t kSample = 4096;
    const size_t step = std::max<size_t>(m_entries.size() / kSample, 1);
    std::vector<std::pair<quint32, quint64>> sample;
    for (size_t k = 0; k < m_entries.size(); k += step) sample.emplace_back(m_entries[k].High, m_entries[k].Low);
    std::sort(sample.begin(), sample.end());
    const auto repeats = sample.size() - size_t(std::unique(sample.begin(), sample.end()) - sample.begin());
    return repeats * 64 > sample.size();
}

// What the keys left open is told by the texts, without widening them, or by the whole
// comparison.
int TRecordSorter::Settle(TKey& key, const TSortDecision& decision, quint32 slotA, quint32 slotB, TScratch& scratch)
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
    return CompareWhole(key, slotA, slotB, scratch);
}

int TRecordSorter::CompareWhole(TKey& key, quint32 slotA, quint32 slotB, TScratch& scratch)
{
    BuildTexts(key);
    // Equal texts are equal whatever they are, and most are told apart before classifying.
    if (CompareStoredTexts(Raw(key, slotA), Raw(key, slotB), key.CaseSensitive) == 0) return 0;
    const QStringView textA = Wide(key, slotA, scratch.BufferA);
    const QStringView textB = Wide(key, slotB, scratch.BufferB);
    return CompareClassified(textA, ClassifyValue(textA, m_formats), textB, ClassifyValue(textB, m_formats),
                             key.CaseSensitive);
}

template <typename Store>
void TRecordSorter::BuildKeys(const TKey& key, TSortAlphabet& alphabet, Store store)
{
    // The records lie far apart once a list has been sorted.
    const auto recordAt = [this](size_t k) { return m_records[k]; };
    // Each thread notes the characters of its share apart; the notes are joined after.
    std::vector<TSortAlphabet> notes(m_scratch.size() - 1, TSortAlphabet(key.CaseSensitive));
    Spread(m_records.size(), [&](size_t member, size_t begin, size_t end) {
        TSortAlphabet& noted = member == 0 ? alphabet : notes[member - 1];
        for (size_t i = begin; i < end; ++i) {
            PrefetchRecordsAhead(i, m_records.size(), recordAt);
            noted.Add(Raw(key, quint32(i)));
        }
    });
    for (const TSortAlphabet& noted : notes) alphabet.Join(noted);
    alphabet.Finish();
    Spread(m_records.size(), [&](size_t member, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            PrefetchRecordsAhead(i, m_records.size(), recordAt);
            const QStringView text = Wide(key, quint32(i), m_scratch[member].BufferA);
            store(i, TSortKey::Make(text, ClassifyValue(text, m_formats), alphabet));
        }
    });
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
void TRecordSorter::QuickSort(qsizetype left, qsizetype right, bool ascending, TScratch& scratch)
{
    for (;;) {
        qsizetype i = left;
        qsizetype j = right;
        const TEntry pivot = m_entries[size_t((left + right) / 2)];
        do {
            if (ascending) {
                while (PrefetchSecond(i + kSecondAhead, left, right), Compare(pivot, m_entries[size_t(i)], scratch) > 0) ++i;
                while (PrefetchSecond(j - kSecondAhead, left, right), Compare(pivot, m_entries[size_t(j)], scratch) < 0) --j;
            } else {
                while (PrefetchSecond(j - kSecondAhead, left, right), Compare(pivot, m_entries[size_t(j)], scratch) > 0) --j;
                while (PrefetchSecond(i + kSecondAhead, left, right), Compare(pivot, m_entries[size_t(i)], scratch) < 0) ++i;
            }
            if (i <= j) {
                std::swap(m_entries[size_t(i)], m_entries[size_t(j)]);
                scratch.Swapped = true;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            if (left < j) QuickSort(left, j, ascending, scratch);
            if (i >= right) return;
            left = i;
        } else {
            if (i < right) QuickSort(i, right, ascending, scratch);
            if (left >= j) return;
            right = j;
        }
    }
}

// The parts still long are partitioned by all threads together, one generation of parts at a
// time: every thread compares its share of the generation's entries with the pivots of their
// parts, then each part is partitioned by those results. The short parts are sorted each by
// one thread. Only a thread starting the sort computes values (the clock was read when the
// sorter was made), so the threads share nothing they write.
void TRecordSorter::ParallelSort(bool ascending)
{
    for (TKey& key : m_keys) BuildTexts(key);
    if (m_keys.size() > 1 && ManySharedPrimaries()) BuildSecond();
    std::vector<qint8> signs(m_entries.size());
    std::vector<TRange> parts{{0, qsizetype(m_entries.size()) - 1}};
    std::vector<TRange> leaves;
    while (!parts.empty()) {
        std::vector<TEntry> pivots;
        std::vector<size_t> starts{0}; // of each part among the generation's entries
        for (const TRange& part : parts) {
            pivots.push_back(m_entries[size_t((part.Left + part.Right) / 2)]);
            starts.push_back(starts.back() + size_t(part.Right - part.Left + 1));
        }
        Spread(starts.back(), [&](size_t member, size_t begin, size_t end) {
            TScratch& scratch = m_scratch[member];
            size_t part = size_t(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
            for (size_t k = begin; k < end; ++k) {
                while (k >= starts[part + 1]) ++part;
                const size_t at = size_t(parts[part].Left) + (k - starts[part]);
                PrefetchSecond(qsizetype(at) + kSecondAhead, parts[part].Left, parts[part].Right);
                signs[at] = qint8(std::clamp(Compare(pivots[part], m_entries[at], scratch), -1, 1));
            }
        });
        std::vector<TRange> halves(parts.size() * 2);
        Share(parts.size(), [&](size_t member, size_t k) {
            const auto [i, j] = Partition(parts[k], signs.data(), ascending, m_scratch[member].Swapped);
            halves[2 * k] = {parts[k].Left, j};
            halves[2 * k + 1] = {i, parts[k].Right};
        });
        parts.clear();
        for (const TRange& half : halves)
            if (half.Left < half.Right) (half.Right - half.Left >= m_leafEntries ? parts : leaves).push_back(half);
    }
    // The longest first, so that no thread is left with a long part at the end.
    std::sort(leaves.begin(), leaves.end(),
              [](const TRange& a, const TRange& b) { return a.Right - a.Left > b.Right - b.Left; });
    Share(leaves.size(),
          [&](size_t member, size_t k) { QuickSort(leaves[k].Left, leaves[k].Right, ascending, m_scratch[member]); });
}

// The scans and exchanges of QuickSort, an entry's sign standing for its comparison: an
// exchange moves the signs with the entries, so that a scan running past the other's last
// place stops where QuickSort's does.
std::pair<qsizetype, qsizetype> TRecordSorter::Partition(TRange range, qint8* signs, bool ascending, bool& swapped)
{
    qsizetype i = range.Left;
    qsizetype j = range.Right;
    do {
        if (ascending) {
            while (signs[i] > 0) ++i;
            while (signs[j] < 0) --j;
        } else {
            while (signs[j] > 0) --j;
            while (signs[i] < 0) ++i;
        }
        if (i <= j) {
            std::swap(m_entries[size_t(i)], m_entries[size_t(j)]);
            std::swap(signs[i], signs[j]);
            swapped = true;
            ++i;
            --j;
        }
    } while (i <= j);
    return {i, j};
}
