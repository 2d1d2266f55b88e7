/*
 * Keeps a record's field values packed in a single memory block, and builds, edits, compares and
 * orders such records. A builder collects the characters and value ends of one record, and its
 * Build packs them into a block taken from an arena or from the system. An edit of existing values
 * gathers views into the old block, packs them into a new one and swaps it in, so the old block
 * must live until the packing is done. Formula columns are not stored: they are calculated on
 * request, through links back into the same record. Records draw serials from one shared counter,
 * which settles ties in the sort order.
 */
#include "unRecord.h"

#include "unColumns.h"
#include "unFormulaCalculator.h"
#include "unRecordArena.h"
#include "unValues.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// ---- The packed block ----
//
// Layout: the header, then the end offset of every value, then the characters (Latin-1
// bytes, or UTF-16 units when some character is above U+00FF, on an even address). Value i
// spans from the end of value i-1 (0 for the first) to its own end. The offsets take one
// byte each while the record holds at most 255 characters (most records), two up to 65535,
// four beyond: a record of ten short values is mostly its characters.

struct TFieldValues::TBlock {
    // Count and Flags share one 32-bit word. The offsets therefore begin 4 bytes into a 4-aligned
    // piece and can be read directly as quint16 or quint32.
    quint32 Count : 24;
    quint32 Flags : 8;

    static constexpr quint32 WideChars = 1;
    static constexpr quint32 InArena = 2; // a piece of a TRecordArena, not of the system allocator
    // Bits 2 and 3: log2 of the size of one offset.
    static constexpr int OffsetShiftBit = 2;
    static constexpr quint32 OffsetShiftMask = 3 << OffsetShiftBit;
    // The largest number that the 24 bits of Count can hold; Allocate refuses more, since the
    // count would otherwise be cut.
    static constexpr qsizetype kMaxCount = 0xFFFFFF;

    bool HasWideChars() const { return Flags & WideChars; }
    int OffsetShift() const { return int((Flags & OffsetShiftMask) >> OffsetShiftBit); }
    // The total length alone decides the size, because no end offset exceeds the last one, which
    // equals the total. A total of 255 gives shift 0 (one byte), 256 gives 1 (two bytes) and 65536
    // gives 2 (four bytes).
    static int OffsetShiftFor(qsizetype totalLength) { return totalLength > 0xFFFF ? 2 : totalLength > 0xFF ? 1 : 0; }
    // Where the characters begin after the offsets: UTF-16 units on an even place.
    static size_t CharStart(qsizetype count, int offsetShift, bool wideChars)
    {
        // Three one-byte offsets take 3 bytes, so UTF-16 characters start at 4 and one byte stays
        // unused. Offsets of two or four bytes always end on an even place.
        const size_t offsets = size_t(count) << offsetShift;
        return wideChars ? (offsets + 1) & ~size_t(1) : offsets;
    }
    const uchar* OffsetsData() const { return reinterpret_cast<const uchar*>(this) + sizeof(TBlock); }
    uchar* OffsetsData() { return reinterpret_cast<uchar*>(this) + sizeof(TBlock); }
    const uchar* CharData() const { return OffsetsData() + CharStart(Count, OffsetShift(), HasWideChars()); }
    uchar* CharData() { return OffsetsData() + CharStart(Count, OffsetShift(), HasWideChars()); }

    qsizetype End(qsizetype i) const
    {
        switch (OffsetShift()) {
        case 0: return OffsetsData()[i];
        case 1: return reinterpret_cast<const quint16*>(OffsetsData())[i];
        default: return reinterpret_cast<const quint32*>(OffsetsData())[i];
        }
    }
    // visit(offsets) with the offsets as an array of their size.
    template <typename Visit>
    auto VisitEnds(Visit visit) const
    {
        // The offset size is looked up once here, so a visitor that loops over many offsets works
        // on a typed array without a switch at each step.
        switch (OffsetShift()) {
        case 0: return visit(OffsetsData());
        case 1: return visit(reinterpret_cast<const quint16*>(OffsetsData()));
        default: return visit(reinterpret_cast<const quint32*>(OffsetsData()));
        }
    }
    qsizetype Start(qsizetype i) const { return i == 0 ? 0 : End(i - 1); }
    // No total is stored; the end of the last value is the total.
    qsizetype TotalLength() const { return Count == 0 ? 0 : End(Count - 1); }
    void SetEnd(qsizetype i, qsizetype end)
    {
        // The casts cut silently, so end must not exceed the total length that the block was
        // allocated for.
        switch (OffsetShift()) {
        case 0: OffsetsData()[i] = uchar(end); break;
        case 1: reinterpret_cast<quint16*>(OffsetsData())[i] = quint16(end); break;
        default: reinterpret_cast<quint32*>(OffsetsData())[i] = quint32(end); break;
        }
    }
    // The view borrows the block's memory and is good only while the block lives. Offsets count
    // characters, not bytes, which is why the pointer is cast to the character type before start
    // is added.
    QAnyStringView View(qsizetype i) const
    {
        const qsizetype start = Start(i);
        const qsizetype length = End(i) - start;
        if (HasWideChars()) return QStringView(reinterpret_cast<const char16_t*>(CharData()) + start, length);
        return QLatin1StringView(reinterpret_cast<const char*>(CharData()) + start, length);
    }

    static size_t SizeFor(qsizetype count, qsizetype totalLength, bool wideChars)
    {
        // Ten values with 40 Latin-1 characters in all take 4 + 10 + 40 = 54 bytes; a single
        // character above U+00FF makes that 4 + 10 + 80 = 94.
        return sizeof(TBlock) + CharStart(count, OffsetShiftFor(totalLength), wideChars) +
               size_t(totalLength) * (wideChars ? 2 : 1);
    }

    // From the arena when one is given and takes a piece that large, else from the system.
    static TBlock* Allocate(qsizetype count, qsizetype totalLength, bool wideChars, TRecordArena* arena = nullptr)
    {
        // Ends of four bytes reach 0xFFFFFFFF at most; a larger total is reported like a lack of
        // memory. The offsets and characters of the new block are uninitialised: the caller has to
        // set the end of each value and fill in the characters. CharData() can be used at once, as
        // it depends on Count and Flags alone.
        if (totalLength > 0xFFFFFFFFLL || count > kMaxCount) throw std::bad_alloc();
        const size_t size = SizeFor(count, totalLength, wideChars);
        void* piece = arena ? arena->Allocate(size, alignof(TBlock)) : nullptr;
        const bool inArena = piece != nullptr;
        if (!piece) piece = std::malloc(size);
        if (!piece) throw std::bad_alloc();
        auto* block = static_cast<TBlock*>(piece);
        block->Count = quint32(count);
        block->Flags = (wideChars ? WideChars : 0) | (inArena ? InArena : 0) |
                       (quint32(OffsetShiftFor(totalLength)) << OffsetShiftBit);
        return block;
    }
    static void Free(TBlock* block)
    {
        // The block's own flag tells where its memory came from, since Allocate may fall back to
        // the system even when it was given an arena. A null block ends in std::free, which
        // accepts null.
        if (block && (block->Flags & InArena)) TRecordArena::Release(block);
        else std::free(block);
    }
    // Derives the offset size anew from the total length. This agrees with the stored shift as
    // long as the last end equals the total that was passed to Allocate.
    size_t Size() const { return SizeFor(Count, TotalLength(), HasWideChars()); }
};

static_assert(sizeof(TFieldValues::TBlock) == 4 && alignof(TFieldValues::TBlock) == 4);

namespace {

bool HasWideChar(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return true;
    return false;
}

bool HasWideChar(QAnyStringView text)
{
    // A Latin-1 view cannot hold a wide character and is not scanned. A view from a wide block is
    // scanned even if its own value is narrow, so a record goes back to one byte per character
    // once its last wide character is edited away.
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) return HasWideChar(view);
        else return false;
    });
}

// Copies the characters of a value to the block's storage at dest.
void CopyChars(QAnyStringView from, uchar* dest, bool wideChars)
{
    if (from.size() == 0) return; // an empty view may have no data at all
    from.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            if (wideChars) {
                std::memcpy(dest, view.utf16(), size_t(view.size()) * 2);
            } else {
                // Cutting a unit to one byte loses nothing here, because PackPieces chooses narrow
                // storage only after finding no unit above 0xFF in any piece.
                for (qsizetype i = 0; i < view.size(); ++i) dest[i] = uchar(view[i].unicode());
            }
        } else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            if (wideChars) {
                auto* wide = reinterpret_cast<char16_t*>(dest);
                // The cast to uchar matters where char is signed: byte 0xE9 would otherwise be
                // widened to 0xFFE9 instead of 0x00E9.
                for (qsizetype i = 0; i < view.size(); ++i) wide[i] = uchar(view.data()[i]);
            } else {
                std::memcpy(dest, view.data(), size_t(view.size()));
            }
        }
    });
}

// The values of a record being rebuilt, as views into the old block or the new value.
using TPieces = QVarLengthArray<QAnyStringView, 32>;

// Packs the pieces into a new block; null for no pieces.
TFieldValues::TBlock* PackPieces(const TPieces& pieces)
{
    if (pieces.isEmpty()) return nullptr;
    // The first pass finds the total and the width, which must both be known before the block can
    // be allocated; the second copies the characters.
    qsizetype total = 0;
    bool wide = false;
    for (const QAnyStringView& piece : pieces) {
        total += piece.size();
        wide = wide || HasWideChar(piece);
    }
    TFieldValues::TBlock* block = TFieldValues::TBlock::Allocate(pieces.size(), total, wide);
    uchar* chars = block->CharData();
    const size_t charSize = wide ? 2 : 1;
    qsizetype end = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The pieces "ab", "" and "c" give the ends 2, 2 and 3: an empty value repeats the end
        // before it.
        CopyChars(pieces[i], chars + size_t(end) * charSize, wide);
        end += pieces[i].size();
        block->SetEnd(i, end);
    }
    return block;
}

// The views of every value of the block, or of count empty values when it has fewer.
TPieces PiecesOf(const TFieldValues::TBlock* block, qsizetype count = 0)
{
    TPieces pieces;
    const qsizetype stored = block ? block->Count : 0;
    pieces.reserve(std::max(stored, count));
    // These views point into the block, so it must not be freed before the pieces are packed. The
    // empty pieces added below view a literal and depend on no block.
    for (qsizetype i = 0; i < stored; ++i) pieces.append(block->View(i));
    while (pieces.size() < count) pieces.append(QAnyStringView(u""));
    return pieces;
}

} // namespace

// ---- TFieldValues ----

TFieldValues::TFieldValues(int count)
{
    if (count > 0) {
        m_block = TBlock::Allocate(count, 0, false);
        // The ends must be written even though all are 0, because a new block's memory is
        // uninitialised.
        for (int i = 0; i < count; ++i) m_block->SetEnd(i, 0);
    }
}

TFieldValues::TFieldValues(const QStringList& values)
{
    TPieces pieces;
    for (const QString& value : values) pieces.append(QAnyStringView(value));
    m_block = PackPieces(pieces);
}

TFieldValues::TFieldValues(const TFieldValues& other)
{
    if (other.m_block) {
        const size_t size = other.m_block->Size();
        m_block = static_cast<TBlock*>(std::malloc(size));
        if (!m_block) throw std::bad_alloc();
        std::memcpy(m_block, other.m_block, size);
        // The copy is always in system memory, even when the source lies in an arena. If the
        // copied flag stayed set, Free would give a malloc piece to the arena.
        m_block->Flags = m_block->Flags & ~TBlock::InArena;
    }
}

TFieldValues& TFieldValues::operator=(const TFieldValues& other)
{
    // The copy is made before anything is changed, so a failed allocation leaves this object as it
    // was.
    if (this != &other) *this = TFieldValues(other);
    return *this;
}

TFieldValues& TFieldValues::operator=(TFieldValues&& other) noexcept
{
    // The old block passes to other and is freed when other is destroyed. In the edits below,
    // other is a temporary that dies at the end of the statement, after the pieces viewing the old
    // block were packed.
    std::swap(m_block, other.m_block);
    return *this;
}

TFieldValues::~TFieldValues()
{
    TBlock::Free(m_block);
}

int TFieldValues::Count() const
{
    return m_block ? int(m_block->Count) : 0;
}

QString TFieldValues::Value(int index) const
{
    return View(index).toString();
}

QAnyStringView TFieldValues::View(int index) const
{
    // An index outside the record reads as an empty value, so a record with fewer values than
    // there are columns needs no padding before it is read.
    if (index < 0 || index >= Count()) return QAnyStringView(u"");
    return m_block->View(index);
}

qsizetype TFieldValues::Length(int index) const
{
    if (index < 0 || index >= Count()) return 0;
    return m_block->End(index) - m_block->Start(index);
}

qsizetype TFieldValues::TotalLength() const
{
    return m_block ? m_block->TotalLength() : 0;
}

QStringView TFieldValues::Utf16(int index, std::vector<char16_t>& buffer) const
{
    // Wide characters are returned as a view into the block and buffer stays untouched; narrow
    // ones are widened into buffer. The result therefore holds only while both the block and
    // buffer are unchanged.
    if (index < 0 || index >= Count()) return QStringView();
    const qsizetype start = m_block->Start(index);
    const qsizetype length = m_block->End(index) - start;
    if (m_block->HasWideChars()) return QStringView(reinterpret_cast<const char16_t*>(m_block->CharData()) + start, length);
    const uchar* chars = m_block->CharData() + start;
    buffer.resize(size_t(length));
    for (qsizetype i = 0; i < length; ++i) buffer[size_t(i)] = chars[i];
    return QStringView(buffer.data(), length);
}

bool TFieldValues::IsWide() const
{
    return m_block && m_block->HasWideChars();
}

QAnyStringView TFieldValues::AllChars() const
{
    // The values lie end to end with no separator, so a match found in this view may run from one
    // value into the next. ValueAt and End tell where the values lie.
    if (!m_block) return QAnyStringView(u"");
    const qsizetype total = m_block->TotalLength();
    if (m_block->HasWideChars()) return QStringView(reinterpret_cast<const char16_t*>(m_block->CharData()), total);
    return QLatin1StringView(reinterpret_cast<const char*>(m_block->CharData()), total);
}

qsizetype TFieldValues::End(int index) const
{
    return index >= 0 && index < Count() ? m_block->End(index) : 0;
}

int TFieldValues::ValueAt(qsizetype position, int from) const
{
    // Finds the first value, counting from from, whose end lies beyond position. With the ends 2,
    // 2 and 3, position 2 belongs to value 2, and the empty value 1 is passed over. The loop has
    // no bound of its own: the record must have a block, and position must be below TotalLength().
    return m_block->VisitEnds([&](const auto* ends) {
        while (qsizetype(ends[from]) <= position) ++from;
        return from;
    });
}

void TFieldValues::Ends(std::vector<qsizetype>& ends) const
{
    const qsizetype count = Count();
    ends.resize(size_t(count));
    if (count == 0) return;
    m_block->VisitEnds([&](const auto* offsets) { std::copy(offsets, offsets + count, ends.begin()); });
}

QStringList TFieldValues::ToStringList() const
{
    QStringList list;
    list.reserve(Count());
    for (int i = 0; i < Count(); ++i) list.append(Value(i));
    return list;
}

bool TFieldValues::operator==(const TFieldValues& other) const
{
    if (Count() != other.Count()) return false;
    // Compares characters, not bytes, so a narrow and a wide block with the same text are equal.
    for (int i = 0; i < Count(); ++i)
        if (View(i) != other.View(i)) return false;
    return true;
}

void TFieldValues::SetValue(int index, QStringView value)
{
    if (index < 0) return;
    // An index past the end lengthens the record: setting value 5 of a record of three gives six
    // values, with 3 and 4 empty. The new value may itself be a view into this record, as the old
    // block is freed only after packing.
    TPieces pieces = PiecesOf(m_block, index + 1);
    pieces[index] = value;
    *this = TFieldValues(PackPieces(pieces));
}

void TFieldValues::AddEmpty(int count)
{
    // A count of zero or less changes nothing; PadValues relies on this.
    if (count > 0) *this = TFieldValues(PackPieces(PiecesOf(m_block, Count() + count)));
}

void TFieldValues::DeleteValue(int index)
{
    if (index < 0 || index >= Count()) return;
    TPieces pieces = PiecesOf(m_block);
    // Removing the sole value leaves no pieces, so PackPieces returns null and the record then
    // holds no block.
    pieces.remove(index);
    *this = TFieldValues(PackPieces(pieces));
}

void TFieldValues::InsertEmpty(int index)
{
    if (index < 0) return;
    // Pads up to index first, so that the new value lands exactly there even when the record is
    // shorter.
    TPieces pieces = PiecesOf(m_block, index);
    pieces.insert(index, QAnyStringView(u""));
    *this = TFieldValues(PackPieces(pieces));
}

// The same as taking the value, deleting it, inserting an empty value at to and setting it,
// in one rebuild.
void TFieldValues::MoveValue(int from, int to)
{
    if (from < 0 || to < 0) return;
    TPieces pieces = PiecesOf(m_block);
    QAnyStringView moved(u"");
    if (from < pieces.size()) {
        // The view keeps pointing at the characters in the old block after its piece is removed.
        // Since to counts places after the removal, moving 0 to 2 in a, b, c, d gives b, c, a, d.
        // A from past the end inserts an empty value.
        moved = pieces[from];
        pieces.remove(from);
    }
    while (pieces.size() < to) pieces.append(QAnyStringView(u""));
    pieces.insert(to, moved);
    *this = TFieldValues(PackPieces(pieces));
}

void CopyFieldValues(const TFieldValues& source, TFieldValues& destination)
{
    destination = source;
}

// ---- TFieldValuesBuilder ----

void TFieldValuesBuilder::Clear()
{
    // The buffers keep their capacity, so one builder can serve many records without allocating
    // for each. Storage starts narrow again.
    m_narrowSize = 0;
    m_chars.clear();
    m_ends.clear();
    m_wide = false;
}

void TFieldValuesBuilder::GrowNarrow(qsizetype extra)
{
    // Doubling keeps the number of copies low while text is appended piece by piece. With 250
    // characters in a capacity of 256, adding 300 gives the largest of 256, 512 and 551, so 551.
    const qsizetype capacity = std::max<qsizetype>({256, 2 * m_narrowCapacity, m_narrowSize + extra + 1});
    auto grown = std::make_unique_for_overwrite<uchar[]>(size_t(capacity));
    if (m_narrowSize > 0) std::memcpy(grown.get(), m_narrow.get(), size_t(m_narrowSize));
    m_narrow = std::move(grown);
    m_narrowCapacity = capacity;
}

void TFieldValuesBuilder::Widen()
{
    if (m_wide) return;
    // Each byte becomes one UTF-16 unit of the same value. The ends already recorded count
    // characters and so remain valid.
    m_chars.assign(m_narrow.get(), m_narrow.get() + m_narrowSize);
    m_narrowSize = 0;
    m_wide = true;
}

void TFieldValuesBuilder::Append(QStringView text)
{
    // Once widened, the builder collects UTF-16 until Clear, even if later text is narrow; Build
    // decides anew how the finished block is stored.
    if (!m_wide && HasWideChar(text)) Widen();
    if (m_wide) {
        m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
        return;
    }
    if (m_narrowSize + text.size() >= m_narrowCapacity) GrowNarrow(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) m_narrow[size_t(m_narrowSize + i)] = uchar(text[i].unicode());
    m_narrowSize += text.size();
}

TFieldValues TFieldValuesBuilder::Build(TRecordArena* arena) const
{
    if (m_ends.empty()) return TFieldValues();
    // Characters appended after the last recorded end belong to no value and are left out.
    const qsizetype total = m_ends.back();
    // A character above U+00FF may have come only after the last value ended.
    const bool wide = m_wide && HasWideChar(QStringView(m_chars.data(), total));
    TFieldValues::TBlock* block = TFieldValues::TBlock::Allocate(qsizetype(m_ends.size()), total, wide, arena);
    uchar* chars = block->CharData();
    // There are three cases: wide characters copied as they are, a wide buffer whose finished
    // values turned out narrow and are cut to bytes, and the narrow buffer. The last is skipped
    // for a total of 0, when m_narrow may not have been allocated.
    if (wide) std::memcpy(chars, m_chars.data(), size_t(total) * 2);
    else if (m_wide) std::copy(m_chars.begin(), m_chars.begin() + total, chars);
    else if (total > 0) std::memcpy(chars, m_narrow.get(), size_t(total));
    for (size_t i = 0; i < m_ends.size(); ++i) block->SetEnd(qsizetype(i), m_ends[i]);
    return TFieldValues(block);
}

// ---- TRecord ----

namespace {

// The first serial handed out is 1. Relaxed ordering is enough, because the threads need only
// different numbers and pass no other data through the counter.
std::atomic<quint64> g_nextSerial{1};

// Lets a formula read the columns of one record through its links.
class TRecordLinkResolver : public TFoLinkResolver {
public:
    TRecordLinkResolver(const TRecord& record, const TColumns* columns) : m_record(record), m_columns(columns) {}

    bool LinkValue(int linkNumber, QString& value) override
    {
        // Without an owning collection no link can be resolved. A link to another formula column
        // goes through GetField again, which runs that formula with a resolver of its own.
        return m_columns && m_record.LinkValue(linkNumber, value, *m_columns);
    }

private:
    const TRecord& m_record;
    const TColumns* m_columns;
};

} // namespace

TRecord::TRecord(int count) : TRecord(TFieldValues(count)) {}

TRecord::TRecord(TFieldValues values)
    : m_values(std::move(values)), m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

TRecord::TRecord(TFieldsArray fields)
    : m_values(std::move(fields.Values)), m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)),
      m_found(fields.Found), m_chosen(fields.Chosen)
{
}

std::unique_ptr<TRecord> TRecord::Create(const TFieldValuesBuilder& values, TRecordArenas& arenas)
{
    return PlaceInArena(values, arenas, new (arenas.Records.Allocate(sizeof(TRecord))) TRecord());
}

std::unique_ptr<TRecord> TRecord::CreateUnnumbered(const TFieldValuesBuilder& values, TRecordArenas& arenas)
{
    return PlaceInArena(values, arenas, new (arenas.Records.Allocate(sizeof(TRecord))) TRecord(TUnnumbered()));
}

std::unique_ptr<TRecord> TRecord::PlaceInArena(const TFieldValuesBuilder& values, TRecordArenas& arenas, TRecord* placed)
{
    static_assert(alignof(TRecord) <= 8, "arena pieces are aligned to 8");
    std::unique_ptr<TRecord> record(placed);
    // The flag has to be set before Build, which may throw: the unique_ptr then deletes the
    // record, and operator delete needs the flag to return the piece to its arena. The values may
    // still lie in system memory, which their block's own flag records.
    record->m_inArena = 1;
    record->m_values = values.Build(&arenas.Values);
    return record;
}

static_assert(sizeof(TRecord) == 16, "a million records must stay small");

void TRecord::NumberSerials(std::span<TRecord* const> records)
{
    // Reserves a whole run in one step, so no other thread's serial falls between them. With the
    // counter at 101, three records get 101, 102 and 103 in the order of the span, and the counter
    // moves to 104.
    quint64 serial = g_nextSerial.fetch_add(records.size(), std::memory_order_relaxed);
    for (TRecord* record : records) record->m_serial = serial++;
}

void* TRecord::operator new(size_t size)
{
    return ::operator new(size);
}

void TRecord::operator delete(void* memory)
{
    ::operator delete(memory);
}

void TRecord::operator delete(TRecord* record, std::destroying_delete_t)
{
    // The flag must be read first, as the record no longer exists after its destructor. A
    // destroying delete gets the object still alive and has to call the destructor itself.
    const bool inArena = record->m_inArena;
    record->~TRecord();
    if (inArena) TRecordArena::Release(record);
    else ::operator delete(record);
}

QString TRecord::GetField(const TColumn& column) const
{
    // A stored column reads its value directly; any other is calculated afresh at each call.
    if (column.IsReal()) return m_values.Value(column.DataIndex());
    TRecordLinkResolver resolver(*this, column.Owner());
    return column.Calculator()->Calculate(resolver);
}

void TRecord::SetField(const TColumn& column, QStringView value)
{
    // Writing to a calculated column is silently ignored.
    if (column.IsReal() && column.DataIndex() >= 0) m_values.SetValue(column.DataIndex(), value);
}

void TRecord::EnsureIndex(int index)
{
    if (index >= m_values.Count()) m_values.AddEmpty(1);
}

void TRecord::PadValues(int count)
{
    // A record that already has more values is not shortened: a count of 5 with 7 values present
    // passes -2, which AddEmpty ignores.
    m_values.AddEmpty(count - m_values.Count());
}

bool TRecord::Considers(const TColumn& column, bool skipCounters)
{
    // With skipCounters set, calculated columns are left out as well as counters.
    return !skipCounters || (column.IsReal() && column.ColumnType() != ctCounter);
}

bool TRecord::IsEmpty(const TColumns& columns, bool skipCounters) const
{
    for (const TColumn* column : columns) {
        if (!Considers(*column, skipCounters)) continue;
        // For a stored column the length alone answers the question, without building a string. If
        // no column is considered, the record counts as empty.
        const bool empty = column->IsReal() ? m_values.Length(column->DataIndex()) == 0
                                            : GetField(*column).isEmpty();
        if (!empty) return false;
    }
    return true;
}

bool TRecord::SameAs(const TRecord& other, const TColumns& columns, bool skipCounters) const
{
    for (const TColumn* column : columns) {
        if (!Considers(*column, skipCounters)) continue;
        // Stored values are compared as views in place; only calculated ones need strings.
        const bool same = column->IsReal()
                              ? m_values.View(column->DataIndex()) == other.m_values.View(column->DataIndex())
                              : GetField(*column) == other.GetField(*column);
        if (!same) return false;
    }
    return true;
}

QString TRecord::Caption() const
{
    constexpr qsizetype kMaxCaption = 200;
    QString text;
    // Stops gathering once the text is longer than the limit, so a record with many values is not
    // joined in full just to be cut.
    for (int i = 0; i < m_values.Count() && text.size() <= kMaxCaption; ++i) {
        text += QLatin1Char(' ');
        text += m_values.Value(i);
    }
    text.truncate(kMaxCaption);
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    QString caption;
    // The 3 extra places are for the two quotes and the ellipsis, which is added even when nothing
    // was cut.
    caption.reserve(last - first + 3);
    caption += QLatin1Char('"');
    caption += QStringView(text).mid(first, last - first);
    caption += QChar(0x2026);
    caption += QLatin1Char('"');
    return caption;
}

bool TRecord::LinkValue(int linkNumber, QString& value, const TColumns& columns) const
{
    // Links count columns from 1, so link 1 reads columns[0]. A number out of range returns false
    // and leaves value as it was.
    if (linkNumber < 1 || linkNumber > columns.Count()) return false;
    value = GetField(*columns[linkNumber - 1]);
    return true;
}

// ---- Comparison ----

namespace {

int CompareByColumn(const TRecord& a, const TRecord& b, const TColumn& column)
{
    return CompareValues(a.GetField(column), b.GetField(column), column.SortCaseSensitive());
}

} // namespace

int CompareRecords(const TRecord& a, const TRecord& b, const TColumn& primary, const std::vector<TColumn*>& secondary)
{
    // A record must equal itself. Without this test the serial comparison at the end would return
    // -1 and put the record before itself, which a sort cannot work with.
    if (&a == &b) return 0;
    if (const int r = CompareByColumn(a, b, primary)) return r;
    for (const TColumn* column : secondary)
        if (const int r = CompareByColumn(a, b, *column)) return r;
    if (const TColumns* columns = primary.Owner()) {
        for (const TColumn* column : *columns) {
            // Columns already compared gave a tie, so comparing them again would only cost time.
            if (column == &primary || std::find(secondary.begin(), secondary.end(), column) != secondary.end())
                continue;
            if (const int r = CompareByColumn(a, b, *column)) return r;
        }
    }
    // Records alike in all columns are ordered by serial, the lower first, so two different
    // records never compare as equal. This needs distinct serials: with equal ones the answer
    // would be -1 whichever record came first.
    return a.Serial() > b.Serial() ? 1 : -1;
}
