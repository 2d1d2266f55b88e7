#include "unRecordSorter.h"

#include "unColumns.h"

#include <QtEndian>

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

    long double NumberValue() const
    {
        long double number = 0;
        std::memcpy(&number, Bytes, kNumberBytes);
        return number;
    }

    qint32 DayValue() const
    {
        qint32 day = 0;
        std::memcpy(&day, Bytes, sizeof(qint32));
        return day;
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

// How many characters of a key's value an entry holds itself: enough for most words and
// names to differ within them (ten were too few for a column of names, and sorting it read
// the records far more often), and two machine words to compare.
constexpr qsizetype kInlineChars = 16;
// How many keys an entry holds: the primary and the first one that breaks its ties.
constexpr size_t kInlineKeys = 2;

// A key's value inside an entry: its class, and the start of its text when that is Latin-1.
// Most texts differ within their first characters, so a comparison rarely has to reach the
// record for the rest.
struct TInlineValue {
    quint32 Length;
    TPackedClass Class;
    quint8 Stored;
    // The characters as the comparison sees them (letters a-z as A-Z unless the key is
    // case-sensitive), zero beyond the stored ones.
    char Chars[kInlineChars];

    static constexpr quint8 Prefix = 1; // Chars holds the first min(Length, kInlineChars) characters
    static constexpr quint8 Whole = 2;  // Chars holds the whole text

    void Set(QStringView text, const TValueFormats& formats, bool caseSensitive)
    {
        Length = quint32(text.size());
        Class = TPackedClass::Pack(ClassifyValue(text, formats));
        const QStringView start = text.first(std::min(text.size(), kInlineChars));
        const bool prefix = std::all_of(start.begin(), start.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        Stored = quint8((prefix ? Prefix : 0) | (prefix && text.size() == start.size() ? Whole : 0));
        std::fill(std::begin(Chars), std::end(Chars), 0);
        if (!prefix) return;
        for (qsizetype i = 0; i < start.size(); ++i) {
            const char16_t u = start[i].unicode();
            Chars[i] = char(!caseSensitive && u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
        }
    }

    bool HasPrefix() const { return Stored & Prefix; }
    bool IsWhole() const { return Stored & Whole; }
};

static_assert(sizeof(TInlineValue) == 32, "two inline keys and a record fit in 80 bytes");

// The text comparison of CompareValues over the characters both entries hold: its sign at
// the first differing unit, 0 when they agree that far. Latin-1 bytes are the UTF-16 units of
// their characters, and zeros after the shorter text make it the smaller, as a text is
// smaller than any it begins; a zero character of a text only makes a tie, which the callers
// settle from the whole texts.
int CompareStoredTexts(const TInlineValue& a, const TInlineValue& b)
{
    for (size_t offset = 0; offset < kInlineChars; offset += sizeof(quint64)) {
        const auto wordA = qFromBigEndian<quint64>(a.Chars + offset);
        const auto wordB = qFromBigEndian<quint64>(b.Chars + offset);
        if (wordA != wordB) return wordA < wordB ? -1 : 1;
    }
    return 0;
}

// CompareClassified for two inline values whose texts differ by r. Beyond the classes it
// looks only at the sign of the text comparison and at which text is empty, so texts of one
// character that agree in both stand in for the real ones, and the rules of the comparison
// stay in one place.
int CompareInlineKinds(int r, const TInlineValue& a, const TInlineValue& b)
{
    // Two numbers, or two dates that are no numbers, are the common cases of a sort: compared
    // here at once, by the same rules, they save most of the time of sorting such a column.
    const quint8 both = a.Class.Flags & b.Class.Flags;
    if (both & TPackedClass::Number) return a.Class.NumberValue() <= b.Class.NumberValue() ? -1 : 1;
    if ((both & TPackedClass::Date) && !((a.Class.Flags | b.Class.Flags) & TPackedClass::Number))
        return a.Class.DayValue() > b.Class.DayValue() ? 1 : -1;
    static const char16_t low[] = u"1";
    static const char16_t high[] = u"2";
    const QStringView textA = a.Length == 0 ? QStringView() : QStringView(r < 0 ? low : high, 1);
    const QStringView textB = b.Length == 0 ? QStringView() : QStringView(r < 0 ? high : low, 1);
    return CompareClassified(textA, a.Class.Unpack(), textB, b.Class.Unpack(), true);
}

} // namespace

// One record being sorted. The quicksort scans entries in order, so what the first keys need
// lives in the entry itself; only longer texts, and the further keys when those tie, are read
// from the records, whose memory lies all over the heap.
struct TRecordSorter::TEntry {
    TRecord* Record;
    quint32 Slot; // the index given to the constructor, which keys the caches of further keys
    TInlineValue Keys[kInlineKeys];
};

struct TRecordSorter::TKey {
    const TColumn* Column;
    bool CaseSensitive;
    bool Built = false;
    std::vector<TPackedClass> Classes; // by slot, keys beyond the inline ones
    std::vector<QString> Texts;        // by slot, virtual columns only
};

TRecordSorter::TRecordSorter(const std::vector<TRecord*>& records, const TColumn& primary,
                             const std::vector<TColumn*>& secondary)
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

    m_entries.reserve(records.size());
    for (TRecord* record : records) m_entries.push_back({record, quint32(m_entries.size()), {}});
    // The inline keys are all filled now: the quicksort works with copies of its pivot entry.
    Build(0, std::min(kInlineKeys, m_keys.size()));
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
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (const int r = CompareKey(i, a, b)) return r;
    return a.Record->Serial() > b.Record->Serial() ? 1 : -1;
}

int TRecordSorter::CompareKey(size_t index, const TEntry& a, const TEntry& b)
{
    TKey& key = m_keys[index];
    if (!key.Built) Build(index, index + 1);
    if (index >= kInlineKeys)
        return CompareClassified(Text(key, a, m_bufferA), key.Classes[a.Slot].Unpack(), Text(key, b, m_bufferB),
                                 key.Classes[b.Slot].Unpack(), key.CaseSensitive);
    const TInlineValue& valueA = a.Keys[index];
    const TInlineValue& valueB = b.Keys[index];
    const bool whole = valueA.IsWhole() && valueB.IsWhole();
    if (valueA.HasPrefix() && valueB.HasPrefix()) {
        int r = CompareStoredTexts(valueA, valueB);
        if (r == 0 && whole) r = int(valueA.Length) - int(valueB.Length);
        // Texts that are neither numbers, dates nor times compare as texts; equal texts are equal.
        if (r != 0) return (valueA.Class.Flags | valueB.Class.Flags) == 0 ? r : CompareInlineKinds(r, valueA, valueB);
        if (whole) return 0;
    }
    return CompareClassified(Text(key, a, m_bufferA), valueA.Class.Unpack(), Text(key, b, m_bufferB),
                             valueB.Class.Unpack(), key.CaseSensitive);
}

// Classifies every value of the keys first..last-1 in one pass over the records; beyond the
// inline keys only when a comparison first needs the key, when the entries may be in any
// order already: those caches are filled by slot.
void TRecordSorter::Build(size_t first, size_t last)
{
    for (size_t k = first; k < last; ++k) {
        if (m_keys[k].Column->IsVirtual()) m_keys[k].Texts.resize(m_entries.size());
        if (k >= kInlineKeys) m_keys[k].Classes.resize(m_entries.size());
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // The records lie far apart once a list has been sorted.
        PrefetchRecordsAhead(i, m_entries.size(), [this](size_t k) { return m_entries[k].Record; });
        TEntry& entry = m_entries[i];
        for (size_t k = first; k < last; ++k) {
            TKey& key = m_keys[k];
            if (key.Column->IsVirtual()) key.Texts[entry.Slot] = entry.Record->GetField(*key.Column);
            const QStringView text = Text(key, entry, m_bufferA);
            if (k < kInlineKeys) entry.Keys[k].Set(text, m_formats, key.CaseSensitive);
            else key.Classes[entry.Slot] = TPackedClass::Pack(ClassifyValue(text, m_formats));
        }
    }
    for (size_t k = first; k < last; ++k) m_keys[k].Built = true;
}

QStringView TRecordSorter::Text(const TKey& key, const TEntry& entry, std::vector<char16_t>& buffer) const
{
    if (key.Column->IsVirtual()) return key.Texts[entry.Slot];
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
