#include "unRecordSorter.h"

#include "unColumns.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// The bytes of a long double that hold its value (the 80-bit format keeps 6 bytes of padding).
constexpr size_t kNumberBytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(long double);

// A TValueClass in 16 bytes or less: a number is never looked at as a date or a time, so
// the number and the day and second share their bytes.
struct TPackedClass {
    unsigned char Bytes[std::max(kNumberBytes, 2 * sizeof(qint32))];
    quint8 Flags;

    static constexpr quint8 Number = 1;
    static constexpr quint8 Date = 2;
    static constexpr quint8 Time = 4;

    static TPackedClass Pack(const TValueClass& value)
    {
        TPackedClass packed{};
        if (value.IsNumber) {
            packed.Flags = Number;
            std::memcpy(packed.Bytes, &value.Number, kNumberBytes);
            return packed;
        }
        packed.Flags = quint8((value.IsDate ? Date : 0) | (value.IsTime ? Time : 0));
        std::memcpy(packed.Bytes, &value.Day, sizeof(qint32));
        std::memcpy(packed.Bytes + sizeof(qint32), &value.Second, sizeof(qint32));
        return packed;
    }

    TValueClass Unpack() const
    {
        TValueClass value;
        if (Flags & Number) {
            value.IsNumber = true;
            std::memcpy(&value.Number, Bytes, kNumberBytes);
            return value;
        }
        value.IsDate = Flags & Date;
        value.IsTime = Flags & Time;
        std::memcpy(&value.Day, Bytes, sizeof(qint32));
        std::memcpy(&value.Second, Bytes + sizeof(qint32), sizeof(qint32));
        return value;
    }
};

} // namespace

struct TRecordSorter::TKey {
    const TColumn* Column;
    bool CaseSensitive;
    bool Built = false;
    std::vector<TPackedClass> Classes; // by slot
    std::vector<QString> Texts;        // by slot, virtual columns only
};

TRecordSorter::TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary,
                             const std::vector<TColumn*>& secondary)
{
    m_entries.reserve(records.size());
    for (TRecord* record : records) m_entries.push_back({record, qsizetype(m_entries.size())});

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
}

TRecordSorter::~TRecordSorter() = default;

bool TRecordSorter::Sort(bool ascending)
{
    m_swapped = false;
    if (!m_entries.empty()) QuickSort(0, qsizetype(m_entries.size()) - 1, ascending);
    return m_swapped;
}

std::vector<TRecord*> TRecordSorter::Records() const
{
    std::vector<TRecord*> records;
    records.reserve(m_entries.size());
    for (const TEntry& entry : m_entries) records.push_back(entry.Record);
    return records;
}

int TRecordSorter::Compare(const TEntry& a, const TEntry& b)
{
    if (a.Record == b.Record) return 0;
    for (TKey& key : m_keys)
        if (const int r = CompareKey(key, a, b)) return r;
    return a.Record->Serial() > b.Record->Serial() ? 1 : -1;
}

int TRecordSorter::CompareKey(TKey& key, const TEntry& a, const TEntry& b)
{
    if (!key.Built) Build(key);
    return CompareClassified(Text(key, a, m_bufferA), key.Classes[size_t(a.Slot)].Unpack(), Text(key, b, m_bufferB),
                             key.Classes[size_t(b.Slot)].Unpack(), key.CaseSensitive);
}

// The entries may be in any order by now: the caches are filled by slot.
void TRecordSorter::Build(TKey& key)
{
    if (key.Column->IsVirtual()) {
        key.Texts.resize(m_entries.size());
        for (const TEntry& entry : m_entries) key.Texts[size_t(entry.Slot)] = entry.Record->GetField(*key.Column);
    }
    key.Classes.resize(m_entries.size());
    for (const TEntry& entry : m_entries)
        key.Classes[size_t(entry.Slot)] = TPackedClass::Pack(ClassifyValue(Text(key, entry, m_bufferA), m_formats));
    key.Built = true;
}

QStringView TRecordSorter::Text(const TKey& key, const TEntry& entry, std::vector<char16_t>& buffer) const
{
    if (key.Column->IsVirtual()) return key.Texts[size_t(entry.Slot)];
    return entry.Record->Values().Utf16(key.Column->DataIndex(), buffer);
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
                while (Compare(pivot, m_entries[size_t(i)]) > 0) ++i;
                while (Compare(pivot, m_entries[size_t(j)]) < 0) --j;
            } else {
                while (Compare(pivot, m_entries[size_t(j)]) > 0) --j;
                while (Compare(pivot, m_entries[size_t(i)]) < 0) ++i;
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
