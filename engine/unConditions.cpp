#include "unConditions.h"

#include "cuProgress.h"
#include "unColumns.h"
#include "unFileMask.h"
#include "unOptions.h"
#include "unPackedSearch.h"
#include "unRecord.h"
#include "unRecordPlaces.h"
#include "unRecords.h"
#include "unThreadTeam.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// ---- Folding the characters of a value ----

struct TKeepCase {
    char16_t operator()(char16_t c) const { return c; }
};

// QChar::toUpper of one UTF-16 unit, with the Latin-1 range (every character of most
// records) from a table.
struct TUpperCase {
    TUpperCase() : m_latin1(Latin1Table()) {}
    char16_t operator()(char16_t c) const { return c < 256 ? m_latin1[c] : char16_t(QChar::toUpper(char32_t(c))); }

private:
    using TTable = std::array<char16_t, 256>;
    static const TTable& Latin1Table()
    {
        static const TTable table = [] {
            TTable result;
            for (char16_t c = 0; c < 256; ++c) result[c] = QChar(c).toUpper().unicode();
            return result;
        }();
        return table;
    }
    const TTable& m_latin1;
};

// The letters a-z as A-Z, the way SameValue ignores letter case.
struct TFoldAZ {
    char16_t operator()(char16_t c) const { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }
};

// ---- Running a filter ----

// Tests in order until one decides: with any, true at the first test that holds and false
// when none does; without, false at the first test that fails and true when all hold.
template <typename Test>
bool AnyOrEvery(size_t count, bool any, Test test)
{
    for (size_t i = 0; i < count; ++i)
        if (test(i) == any) return any;
    return !any;
}

// The progress of one filter over the records, in one or more passes over them: stepped for
// every record while the option asks for it.
class TFilterProgress {
public:
    TFilterProgress(int count, int passes)
        : m_scope(count), m_count(count), m_passes(std::max(passes, 1)),
          m_step(Options().Other().ShowProgress().Value())
    {
    }

    // Record visited (from 0) of pass pass.
    void Step(int pass, int visited) const
    {
        if (m_step) TProgress::Step(int((qint64(pass) * m_count + visited) / m_passes), m_count);
    }

private:
    TProgressScope m_scope;
    int m_count;
    int m_passes;
    bool m_step;
};

// ---- Grouping equal records ----

// The first position of every key seen so far, by the key's hash: an open-addressing table
// that starts small and doubles when half full, so that the table of a column of few
// distinct values stays in the cache. Its memory is kept for the next pass.
class TFirstPositions {
public:
    void Clear()
    {
        m_slots.assign(kInitialSize, TSlot());
        m_bits = kInitialBits;
        m_used = 0;
    }

    // Asks the processor to load the slot where the search for the hash begins.
    void Prefetch(size_t hash) const { __builtin_prefetch(&m_slots[Index(Check(hash))]); }

    // The first position whose key is equal to that of position (same(first) compares
    // them); position itself, entered as the first of its key, when there is none.
    template <typename Same>
    int Find(size_t hash, int position, Same same)
    {
        const quint32 check = Check(hash);
        for (size_t s = Index(check);; s = (s + 1) & (m_slots.size() - 1)) {
            TSlot& slot = m_slots[s];
            if (slot.First < 0) {
                slot = TSlot{check, position};
                if (++m_used * 2 > m_slots.size()) Grow();
                return position;
            }
            if (slot.Check == check && same(slot.First)) return slot.First;
        }
    }

private:
    struct TSlot {
        quint32 Check = 0;
        qint32 First = -1; // -1 for a free slot
    };
    static constexpr int kInitialBits = 10;
    static constexpr size_t kInitialSize = size_t(1) << kInitialBits;

    static quint32 Check(size_t hash) { return quint32(hash ^ (hash >> 32)); }
    // Fibonacci hashing: the top bits of the product, so that poor low bits do not crowd.
    size_t Index(quint32 check) const { return size_t(quint32(check * 0x9E3779B9u) >> (32 - m_bits)); }

    void Grow()
    {
        ++m_bits;
        m_spare.assign(size_t(1) << m_bits, TSlot());
        m_slots.swap(m_spare);
        for (const TSlot& slot : m_spare) {
            if (slot.First < 0) continue;
            size_t s = Index(slot.Check);
            while (m_slots[s].First >= 0) s = (s + 1) & (m_slots.size() - 1);
            m_slots[s] = slot;
        }
    }

    std::vector<TSlot> m_slots;
    std::vector<TSlot> m_spare;
    int m_bits = kInitialBits;
    size_t m_used = 0;
};

// Numbers the records of a list by their values in the key columns (SameValue in every key
// column): every record gets the position of the first record equal to it, its own when
// none comes before it, or -1 when it equals no record because a key column holds an
// ignored empty value. Each record is hashed once, and compared only with the first record
// of a key whose hash looks the same. The records go in batches: all of a batch are hashed
// and their slots of the table fetched before any is looked up, so that the waits for memory
// overlap.
class TEqualGroups {
public:
    TEqualGroups(bool ignoreCase, bool ignoreEmpty)
        : m_fold(ignoreCase ? TColumnReader::TFold::AZ : TColumnReader::TFold::None), m_ignoreEmpty(ignoreEmpty)
    {
    }

    template <typename Step>
    void Group(const std::vector<TColumn*>& key, const TRecords& records, std::vector<int>& first, Step step)
    {
        m_current.clear();
        m_other.clear();
        for (const TColumn* column : key) {
            m_current.emplace_back(*column, m_fold);
            m_other.emplace_back(*column, m_fold);
        }
        m_values.resize(key.size());
        m_table.Clear();
        const int count = records.Count();
        first.assign(size_t(count), -1);
        std::array<size_t, kBatch> hashes;
        for (int start = 0; start < count; start += kBatch) {
            const int end = std::min(start + kBatch, count);
            for (int i = start; i < end; ++i) {
                step(i);
                size_t& hash = hashes[size_t(i - start)];
                hash = ReadKey(records, i) ? Hash() : kUnmatched;
                if (hash != kUnmatched) m_table.Prefetch(hash);
            }
            for (int i = start; i < end; ++i) {
                const size_t hash = hashes[size_t(i - start)];
                if (hash == kUnmatched) continue;
                first[size_t(i)] = m_table.Find(hash, i, [&](int other) {
                    if (m_valuesOf != i) ReadKey(records, i);
                    return SameKey(*records[other]);
                });
            }
        }
    }

private:
    static constexpr int kBatch = 16;
    // Stands for a record without a key; Hash never gives it.
    static constexpr size_t kUnmatched = ~size_t(0);

    // Reads the key of the record at position into m_values; false when it holds an ignored
    // empty value.
    bool ReadKey(const TRecords& records, int position)
    {
        m_valuesOf = -1;
        for (size_t c = 0; c < m_current.size(); ++c) {
            m_values[c] = m_current[c].Read(*records[position]);
            if (m_ignoreEmpty && m_values[c].isEmpty()) return false;
        }
        m_valuesOf = position;
        return true;
    }

    size_t Hash() const
    {
        size_t hash = 0;
        for (const QStringView value : m_values) hash = qHash(value, hash);
        return hash == kUnmatched ? 0 : hash;
    }

    // The key read last equals the record's key.
    bool SameKey(const TRecord& record)
    {
        for (size_t c = 0; c < m_other.size(); ++c)
            if (m_other[c].Read(record) != m_values[c]) return false;
        return true;
    }

    TColumnReader::TFold m_fold;
    bool m_ignoreEmpty;
    std::vector<TColumnReader> m_current;
    std::vector<TColumnReader> m_other;
    std::vector<QStringView> m_values;
    int m_valuesOf = -1; // the position whose key m_values hold
    TFirstPositions m_table;
};

} // namespace

// ---- TColumnReader ----

TColumnReader::TColumnReader(const TColumn& column, TFold fold) : m_column(&column), m_fold(fold) {}

QAnyStringView TColumnReader::Raw(const TRecord& record)
{
    if (m_column->IsReal()) return record.Values().View(m_column->DataIndex());
    m_computed = record.GetField(*m_column);
    return m_computed;
}

QStringView TColumnReader::Fold(QAnyStringView value)
{
    switch (m_fold) {
    case TFold::Upper:
        return Convert(value, TUpperCase());
    case TFold::AZ:
        return Convert(value, TFoldAZ());
    default:
        return Convert(value, TKeepCase());
    }
}

// Record values are Latin-1 or UTF-16, computed ones UTF-16.
template <typename Folder>
QStringView TColumnReader::Convert(QAnyStringView value, Folder fold)
{
    return value.visit([&](auto view) -> QStringView {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            return Copy(reinterpret_cast<const uchar*>(view.data()), view.size(), fold);
        } else if constexpr (std::is_same_v<decltype(view), QStringView>) {
            if constexpr (std::is_same_v<Folder, TKeepCase>) return view;
            else return Copy(view.utf16(), view.size(), fold);
        } else {
            // UTF-8, which no record stores: by way of UTF-16.
            m_computed = view.toString();
            return Convert(QAnyStringView(m_computed), fold);
        }
    });
}

// An empty value stays null or not, as QString's tests of prefixes and suffixes tell them
// apart.
template <typename Char, typename Folder>
QStringView TColumnReader::Copy(const Char* chars, qsizetype length, Folder fold)
{
    if (length == 0) return chars ? QStringView(u"") : QStringView();
    if (m_buffer.size() < size_t(length)) m_buffer.resize(size_t(length));
    char16_t* out = m_buffer.data();
    for (qsizetype i = 0; i < length; ++i) out[i] = fold(char16_t(chars[i]));
    return QStringView(out, length);
}

// ---- TConditionMatcher ----

namespace {

// The kinds that MatchCondition decides on the upper-cased texts when the case is ignored
// (masks ignore it on their own, lengths do not depend on it).
bool FoldsCase(TConditionKind kind)
{
    return kind != ckMatchMask && kind != ckSameLength && kind != ckLongerThan && kind != ckShorterThan;
}

bool IsOrderKind(TConditionKind kind)
{
    return kind == ckLessOrEqual || kind == ckGreaterOrEqual;
}

} // namespace

TConditionMatcher::TConditionMatcher(const TColumn& column, TConditionKind kind, const QString& pattern,
                                     bool ignoreCase, int number)
    : m_reader(column, ignoreCase && FoldsCase(kind) ? TColumnReader::TFold::Upper : TColumnReader::TFold::None),
      m_kind(kind),
      m_pattern(ignoreCase && FoldsCase(kind) ? UpperCaseByUnits(pattern) : pattern),
      m_number(number)
{
    if (IsOrderKind(kind)) m_patternClass = ClassifyValue(m_pattern, m_formats);
}

TConditionMatcher::TConditionMatcher(TConditionMatcher&&) noexcept = default;
TConditionMatcher::~TConditionMatcher() = default;

// The value read is already upper-cased where MatchCondition would upper-case it, so the
// test itself runs with the case kept.
bool TConditionMatcher::Matches(const TRecord& record)
{
    const QAnyStringView raw = m_reader.Raw(record);
    if (m_kind == ckContain) {
        // The kind of the quick, normal and type-ahead searches, so the one to run fast: a
        // value shorter than the pattern cannot hold it and is not even upper-cased.
        if (m_pattern.isEmpty()) return true;
        return raw.size() >= m_pattern.size() && m_reader.Fold(raw).contains(m_pattern);
    }
    const QStringView value = m_reader.Fold(raw);
    switch (m_kind) {
    case ckMatchMask:
        if (!m_mask) m_mask = std::make_unique<TFileMask>(m_pattern);
        return m_mask->Matches(value);
    case ckLessOrEqual:
    case ckGreaterOrEqual:
        return MatchesOrder(value);
    default:
        return MatchCondition(QString::fromRawData(value.data(), value.size()), m_kind, m_pattern, false, m_number);
    }
}

// CompareValues with the pattern classified once.
bool TConditionMatcher::MatchesOrder(QStringView value) const
{
    const TValueClass valueClass = ClassifyValue(value, m_formats);
    if (m_kind == ckLessOrEqual) return CompareClassified(m_pattern, m_patternClass, value, valueClass, true) >= 0;
    return CompareClassified(value, valueClass, m_pattern, m_patternClass, true) >= 0;
}

// ---- TCondition ----

TCondition::TCondition(TColumn* column, TConditionKind kind, int number, const QString& text)
    : m_column(column), m_kind(kind), m_number(number), m_text(text)
{
}

bool TCondition::Matches(const TRecord& record, bool ignoreCase) const
{
    return MatchCondition(record.GetField(*m_column), m_kind, m_text, ignoreCase, m_number);
}

bool TCondition::FindRange(const TColumn& column, const TRecord& record, bool ignoreCase, TMatchRange& range) const
{
    if (&column != m_column) return false;
    return FindMatch(record.GetField(column), m_kind, m_text, range, ignoreCase);
}

TConditionMatcher TCondition::Matcher(bool ignoreCase) const
{
    return TConditionMatcher(*m_column, m_kind, m_text, ignoreCase, m_number);
}

// ---- TSearchByConditions ----

TSearchByConditions::TSearchByConditions(TRecords& records) : TSearch(records) {}

TSearchByConditions::~TSearchByConditions() = default;

void TSearchByConditions::AddCondition(std::unique_ptr<TCondition> condition)
{
    m_conditions.push_back(std::move(condition));
}

bool TSearchByConditions::Matches(const TRecord& record) const
{
    return AnyOrEvery(m_conditions.size(), m_anyCondition,
                      [&](size_t i) { return m_conditions[i]->Matches(record, m_ignoreCase); });
}

bool TSearchByConditions::Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) const
{
    for (const auto& condition : m_conditions)
        if (condition->FindRange(column, record, m_ignoreCase, range)) return true;
    return false;
}

// The records are visited from the last to the first, each condition tested as Matches
// tests it.
void TSearchByConditions::Filter(TRecords& records) const
{
    if (m_conditions.empty()) return;
    std::vector<TConditionMatcher> matchers;
    matchers.reserve(m_conditions.size());
    for (const auto& condition : m_conditions) matchers.push_back(condition->Matcher(m_ignoreCase));
    const int count = records.Count();
    const TFilterProgress progress(count, 1);
    std::vector<char> keep(size_t(count), 0);
    for (int i = count - 1; i >= 0; --i) {
        progress.Step(0, count - 1 - i);
        const TRecord& record = *records[i];
        keep[size_t(i)] = AnyOrEvery(matchers.size(), m_anyCondition, [&](size_t c) { return matchers[c].Matches(record); });
    }
    records.KeepOnly(keep);
}

// ---- The three searches by conditions ----

TFastSearch::TFastSearch(TRecords& records, const QString& text) : TSearchByConditions(records), m_text(text)
{
    for (TColumn* column : records.Columns()) AddCondition(std::make_unique<TCondition>(column, ckContain, 0, text));
    SetAnyCondition(true);
    SetIgnoreCase(true);
}

void TFastSearch::Filter(TRecords& records) const
{
    const auto& conditions = Conditions();
    const bool asMade = !m_text.isEmpty() && AnyCondition() && IgnoreCase() &&
                        std::all_of(conditions.begin(), conditions.end(), [this](const auto& condition) {
                            return condition->Kind() == ckContain && condition->Text() == m_text;
                        });
    if (!asMade || conditions.empty()) {
        TSearchByConditions::Filter(records);
        return;
    }
    // Each stored value ranks as the first condition on its column; virtual columns keep
    // their place among the conditions.
    std::vector<int> ranks;
    std::vector<std::pair<int, TConditionMatcher>> computed;
    for (size_t c = 0; c < conditions.size(); ++c) {
        const TColumn& column = *conditions[c]->Column();
        if (!column.IsReal()) {
            computed.emplace_back(int(c), conditions[c]->Matcher(true));
        } else if (const int index = column.DataIndex(); index >= 0) {
            if (size_t(index) >= ranks.size()) ranks.resize(size_t(index) + 1, -1);
            if (ranks[size_t(index)] < 0) ranks[size_t(index)] = int(c);
        }
    }
    const TPackedContains scan(m_text);
    const int count = records.Count();
    const TFilterProgress progress(count, 1);
    std::vector<char> keep(size_t(count), 0);
    // From the last record to the first, as the filter of the conditions goes.
    const auto recordAt = [&](size_t step) { return records[count - 1 - int(step)]; };
    const auto visit = [&](size_t begin, size_t end) {
        for (size_t step = begin; step < end; ++step) {
            PrefetchRecordsAhead(step, size_t(count), recordAt);
            const TRecord& record = *recordAt(step);
            const int lowest = scan.LowestRank(record.Values(), ranks, computed.empty());
            bool found = lowest != TPackedContains::kNone;
            for (auto& [position, matcher] : computed) {
                if (position > lowest) break;
                if (matcher.Matches(record)) {
                    found = true;
                    break;
                }
            }
            keep[size_t(count) - 1 - step] = found;
        }
    };
    // Computed values are computed on this thread alone; stored ones of a long list are
    // scanned in pieces on every core (on one core too, for the order of the places), this
    // thread stepping the progress by the pieces it takes.
    constexpr int kPiecedRecords = 20000;
    if (computed.empty() && count >= kPiecedRecords) {
        TLentTeam team(UsableCores());
        constexpr size_t kPieceRecords = 4096;
        TRecordPlaces places;
        if (places.Build(std::span<TRecord* const>(records.begin(), records.end()), team.Team())) {
            // The list scatters its records over memory: they are scanned in the order of
            // their places, each result left at its place, and taken from there in list order.
            const size_t total = places.Count();
            constexpr size_t kPiecePlaces = 16384;
            team.Team().RunPieces(total, total / kPiecePlaces + 1, [&](int member, size_t begin, size_t end) {
                if (member == 0) progress.Step(0, int(begin * size_t(count) / total));
                for (size_t place = begin; place < end; ++place) {
                    const TRecord* record = places.RecordAt(place);
                    if (record && scan.LowestRank(record->Values(), ranks, true) != TPackedContains::kNone)
                        places.SetResult(place);
                }
            });
            team.Team().RunPieces(size_t(count), size_t(count) / kPieceRecords + 1, [&](int, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) keep[i] = places.Result(records[int(i)]);
            });
        } else {
            team.Team().RunPieces(size_t(count), size_t(count) / kPieceRecords + 1, [&](int member, size_t begin, size_t end) {
                if (member == 0) progress.Step(0, int(begin));
                visit(begin, end);
            });
        }
    } else {
        for (int step = 0; step < count; ++step) {
            progress.Step(0, step);
            visit(size_t(step), size_t(step) + 1);
        }
    }
    records.KeepOnly(keep);
}

TUsualSearch::TUsualSearch(TRecords& records, const QStringList& values) : TSearchByConditions(records), m_values(values)
{
    const TColumns& columns = records.Columns();
    for (int i = 0; i < columns.Count() && i < values.size(); ++i)
        if (!values[i].isEmpty()) AddCondition(std::make_unique<TCondition>(columns[i], ckContain, 0, values[i]));
    SetAnyCondition(false);
    SetIgnoreCase(true);
}

// ---- TSearchEquals ----

bool TSearchEquals::Matches(const TRecord& a, const TRecord& b) const
{
    return AnyOrEvery(m_columns.size(), m_anyField, [&](size_t i) {
        return SameValue(a.GetField(*m_columns[i]), b.GetField(*m_columns[i]), m_ignoreEmpty, m_ignoreCase);
    });
}

bool TSearchEquals::Highlight(const TColumn&, const TRecord&, TMatchRange&) const
{
    return false;
}

// A record stays when a record before it matches it, or with OriginalsToo when any other
// record does. SameValue is an equality of normalised values (letters a-z folded when the
// case is ignored, an ignored empty value equal to nothing), so "matches" in one column, or
// in all of them together, is a grouping of the records: a record stays when its group
// begins before it, or with OriginalsToo when its group has another member. With AnyField
// a record stays when it does so by any one column.
void TSearchEquals::Filter(TRecords& records) const
{
    std::vector<std::vector<TColumn*>> keys;
    if (m_anyField)
        for (TColumn* column : m_columns) keys.push_back({column});
    else
        keys.push_back(m_columns);
    const int count = records.Count();
    const TFilterProgress progress(count, int(keys.size()));
    std::vector<char> keep(size_t(count), 0);
    TEqualGroups groups(m_ignoreCase, m_ignoreEmpty);
    std::vector<int> first;
    std::vector<int> members;
    for (size_t pass = 0; pass < keys.size(); ++pass) {
        groups.Group(keys[pass], records, first, [&](int i) { progress.Step(int(pass), i); });
        if (m_originalsToo) {
            members.assign(size_t(count), 0);
            for (const int f : first)
                if (f >= 0) ++members[size_t(f)];
        }
        for (int i = 0; i < count; ++i) {
            const int f = first[size_t(i)];
            if (f >= 0 && (f != i || (m_originalsToo && members[size_t(f)] > 1))) keep[size_t(i)] = 1;
        }
    }
    records.KeepOnly(keep);
}
