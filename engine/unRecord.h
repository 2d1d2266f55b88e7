#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

class TColumn;
class TColumns;
class TRecordArena;
struct TRecordArenas;
class TStream;

// The values of one record, indexed by the DataIndex of the real columns.
//
// A table of a million records must stay small in memory, so the values are not one heap
// string each: the whole array lives in one block holding the value count, the end offset of
// every value and all characters, one byte per character when every character of the record
// is below U+0100 (Latin-1) and UTF-16 otherwise. Reading a value gives a QString (or a view
// into the block); every change builds the block anew, which is cheap for one record.
// Copies are deep: two arrays never share a block.
class TFieldValues {
public:
    TFieldValues() = default;
    // count empty values.
    explicit TFieldValues(int count);
    explicit TFieldValues(const QStringList& values);
    TFieldValues(const TFieldValues& other);
    TFieldValues(TFieldValues&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    TFieldValues& operator=(const TFieldValues& other);
    TFieldValues& operator=(TFieldValues&& other) noexcept;
    ~TFieldValues();

    int Count() const;
    // Value i; empty beyond the end.
    QString Value(int index) const;
    // Value i without a copy (Latin-1 or UTF-16), valid until this array changes or goes.
    QAnyStringView View(int index) const;
    qsizetype Length(int index) const;
    // The characters of all values together, which no single value exceeds.
    qsizetype TotalLength() const;
    // Value i in UTF-16 whatever the storage: a view into the block when it is UTF-16,
    // else a view into buffer, which receives the widened characters.
    QStringView Utf16(int index, std::vector<char16_t>& buffer) const;
    // Whether the characters are stored as UTF-16 (some character is above U+00FF).
    bool IsWide() const;
    // The characters of all values one after the other, as they are stored, for scans over a
    // whole record; value i ends at End(i) in them (0 beyond the end).
    QAnyStringView AllChars() const;
    qsizetype End(int index) const;
    // The value that holds the character at position of AllChars (below its size), looked
    // for from value from on: scans over AllChars find their values so, one call a find.
    int ValueAt(qsizetype position, int from = 0) const;
    // End(i) of every value, in order, for loops over all values of many records: one call
    // and one look at the offsets' size for a whole record.
    void Ends(std::vector<qsizetype>& ends) const;
    // Starts loading the values into the processor's cache, for loops over many records: the
    // counts and the first characters (a prefetch never faults, whatever the address).
    [[gnu::always_inline]] void Prefetch() const
    {
        __builtin_prefetch(m_block);
        __builtin_prefetch(reinterpret_cast<const char*>(m_block) + 64);
    }
    QStringList ToStringList() const;
    bool operator==(const TFieldValues& other) const;

    // Stores value i; an index beyond the end first extends the array with empty values.
    void SetValue(int index, QStringView value);
    // Appends count empty values.
    void AddEmpty(int count);
    // Removes value i, the later values move down; nothing beyond the end.
    void DeleteValue(int index);
    // Inserts an empty value at i; an index beyond the end first extends the array.
    void InsertEmpty(int index);
    // Takes value from out and inserts it again at to.
    void MoveValue(int from, int to);

    // The packed storage; opaque outside this unit.
    struct TBlock;

private:
    friend class TFieldValuesBuilder;
    explicit TFieldValues(TBlock* block) : m_block(block) {}

    TBlock* m_block = nullptr; // owned; null for no values
};

// An independent copy of source in destination.
void CopyFieldValues(const TFieldValues& source, TFieldValues& destination);

// Collects the values of one record and packs them into one TFieldValues with a single
// allocation. Reused for record after record, it allocates nothing once its buffers have
// grown: the data-file readers build every record with it. The characters are kept one byte
// each until the first above U+00FF arrives, as most records hold none.
class TFieldValuesBuilder {
public:
    // Forgets every value, keeping the buffers.
    void Clear();
    void Append(QChar c)
    {
        if (c.unicode() > 0xFF) Widen();
        if (m_wide) {
            m_chars.push_back(c.unicode());
            return;
        }
        const auto byte = uchar(c.unicode());
        AppendLatin1(&byte, 1);
    }
    void Append(QStringView text);
    // Appends bytes that are Latin-1 characters, without widening them into a buffer first.
    // The readers call it for every run of a value, ten million times in a large table: the
    // usual path is one copy into room already there.
    void AppendLatin1(const uchar* bytes, qsizetype count)
    {
        if (m_wide) {
            m_chars.insert(m_chars.end(), bytes, bytes + count);
            return;
        }
        if (m_narrowSize + count >= m_narrowCapacity) GrowNarrow(count);
        std::memcpy(m_narrow.get() + m_narrowSize, bytes, size_t(count));
        m_narrowSize += count;
    }
    // Ends the value being collected (possibly empty) and starts the next one.
    void EndValue() { m_ends.push_back(Size()); }
    // Values ended so far.
    int ValueCount() const { return int(m_ends.size()); }
    // Characters of the value being collected.
    qsizetype CurrentLength() const { return Size() - (m_ends.empty() ? 0 : m_ends.back()); }
    // Whether the values are what an empty line gives: one empty value.
    bool Blank() const { return m_ends.size() == 1 && m_ends[0] == 0; }
    // The ended values; characters after the last EndValue are left out. With an arena the
    // values are placed in it.
    TFieldValues Build(TRecordArena* arena = nullptr) const;

private:
    qsizetype Size() const { return m_wide ? qsizetype(m_chars.size()) : m_narrowSize; }
    // Makes room for extra more Latin-1 characters and one beyond them.
    void GrowNarrow(qsizetype extra);
    // Moves the characters collected so far to the UTF-16 buffer, which takes the rest.
    void Widen();

    // While every character is below U+0100: one byte each, never shrunk; always some room
    // beyond the characters once anything was appended.
    std::unique_ptr<uchar[]> m_narrow;
    qsizetype m_narrowSize = 0;
    qsizetype m_narrowCapacity = 0;
    std::vector<char16_t> m_chars; // from the first character above U+00FF on
    std::vector<qsizetype> m_ends;
    bool m_wide = false;
};

// A record's values and its two list memberships, which the table keeps in step with the
// lists "Search Results" (Found) and "Chosen".
struct TFieldsArray {
    TFieldValues Values;
    bool Found = false;
    bool Chosen = false;
};

// One record of a table. Lists refer to records by pointer; the master list owns them.
// Every record gets a serial number when it is made, later records higher ones, which
// decides between records that compare equal in every column.
class TRecord {
public:
    // count empty values.
    explicit TRecord(int count = 0);
    explicit TRecord(TFieldValues values);
    explicit TRecord(TFieldsArray fields);
    TRecord(const TRecord&) = delete;
    TRecord& operator=(const TRecord&) = delete;
    // A record built by a reader, placed with its values in the arenas.
    static std::unique_ptr<TRecord> Create(const TFieldValuesBuilder& values, TRecordArenas& arenas);
    // Create for readers that build records on several threads at once: the record has no
    // serial until NumberSerials gives it one, so that the threads never contend for the
    // counter and the serials can follow the order of the file.
    static std::unique_ptr<TRecord> CreateUnnumbered(const TFieldValuesBuilder& values, TRecordArenas& arenas);
    // Gives the records serials above every serial given so far, rising in their order.
    static void NumberSerials(std::span<TRecord* const> records);
    // Records made with new come from the system allocator; delete gives the memory back to
    // the arena or the system, whichever it came from.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) noexcept { return place; }
    void operator delete(TRecord* record, std::destroying_delete_t);
    // Only for a constructor that throws, before there is a record to destroy.
    static void operator delete(void* memory);
    static void operator delete(void*, void*) noexcept {}

    // ---- The readers of the data file and the binary record stream (defined in
    // unDataFile.cpp). ----
    // One line of delimited text from position; position and remaining advance to the
    // character that ended the record. valueCount receives the number of values read.
    static std::unique_ptr<TRecord> CreateFromText(const QChar*& position, qsizetype& remaining, QChar separator,
                                                   int& valueCount);
    // The record layouts of the binary stream versions 102, 101 and 100, placed in the
    // arenas.
    static std::unique_ptr<TRecord> CreateFromBinary102(TStream& stream, int columnCount, TRecordArenas& arenas);
    static std::unique_ptr<TRecord> CreateFromBinary101(TStream& stream, int columnCount, TRecordArenas& arenas);
    static std::unique_ptr<TRecord> CreateFromBinary100(TStream& stream, TRecordArenas& arenas);

    quint64 Serial() const { return m_serial; }

    // Starts loading the record into the processor's cache, for loops over many records,
    // whose memory the order of a list scatters; its values need a Prefetch of their own.
    [[gnu::always_inline]] void Prefetch() const { __builtin_prefetch(this); }

    // The value of a real column (empty beyond the stored values), or the result of a
    // virtual column's formula for this record, computed on every call.
    QString GetField(const TColumn& column) const;
    // Stores the value of a real column, extending the values when needed.
    void SetField(const TColumn& column, QStringView value);

    const TFieldValues& Values() const { return m_values; }
    void GetValues(TFieldValues& values) const { values = m_values; }
    void SetValues(const TFieldValues& values) { m_values = values; }
    void SetValues(TFieldValues&& values) { m_values = std::move(values); }

    bool Found() const { return m_found; }
    void SetFound(bool value) { m_found = value; }
    bool Chosen() const { return m_chosen; }
    void SetChosen(bool value) { m_chosen = value; }

    // Appends one empty value when index is not below the value count (a real column was
    // appended at index).
    void EnsureIndex(int index);
    void DeleteValue(int index) { m_values.DeleteValue(index); }
    void MoveValue(int from, int to) { m_values.MoveValue(from, to); }
    // Appends empty values until there are count.
    void PadValues(int count);

    // Whether IsEmpty and SameAs look at the column: with skipCounters, virtual and counter
    // columns are not considered.
    static bool Considers(const TColumn& column, bool skipCounters);
    // Every considered column is empty.
    bool IsEmpty(const TColumns& columns, bool skipCounters) const;
    // Every considered column holds exactly the same text in both records.
    bool SameAs(const TRecord& other, const TColumns& columns, bool skipCounters) const;
    // The values joined by blanks, cut to 200 characters, trimmed, quoted with an ellipsis:
    // "a b…".
    QString Caption() const;
    // The value of column linkNumber (1-based over all columns) for a formula's link;
    // false, with value untouched, when there is no such column.
    bool LinkValue(int linkNumber, QString& value, const TColumns& columns) const;

private:
    struct TUnnumbered {};
    explicit TRecord(TUnnumbered) : m_serial(0) {}
    static std::unique_ptr<TRecord> PlaceInArena(const TFieldValuesBuilder& values, TRecordArenas& arenas, TRecord* record);

    // The parts of a TFieldsArray, laid out in 16 bytes: a million records are 16 MB. The
    // flags are bytes of their own, beside the serial's bits, so that setting one never
    // writes the other or the serial.
    TFieldValues m_values;
    quint64 m_serial : 47;
    quint64 m_inArena : 1 = 0;
    bool m_found = false;
    bool m_chosen = false;
};

// For loops over many records that lie far apart in memory, as those of a sorted list do: at
// each step, starts loading the record some steps on, and the values of a nearer one, whose
// record has arrived by then. recordAt(i) gives the record of step i, count the steps.
//
// The prefetching routines are always inlined: a function doing nothing but prefetch counts
// as free of side effects to the compiler, which then drops the calls to it.
template <typename RecordAt>
[[gnu::always_inline]] inline void PrefetchRecordsAhead(size_t index, size_t count, RecordAt recordAt)
{
    constexpr size_t kRecordsAhead = 16;
    constexpr size_t kValuesAhead = 8;
    if (index + kRecordsAhead < count) recordAt(index + kRecordsAhead)->Prefetch();
    if (index + kValuesAhead < count) recordAt(index + kValuesAhead)->Values().Prefetch();
}

// The order of two records for sorting: the primary column, then the secondary columns, then
// every other column in list order, each by CompareValues with the column's case rule; two
// different records never compare equal (the later-made record is the greater).
int CompareRecords(const TRecord& a, const TRecord& b, const TColumn& primary, const std::vector<TColumn*>& secondary);
