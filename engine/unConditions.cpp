#include "unConditions.h"

#include "cuProgress.h"
#include "unColumns.h"
#include "unFileMask.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>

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

// The progress of one filter over the records, in one or more passes over them: started and
// reported at position 0 at once, stepped for every record while the option asks for it,
// finished however the filter ends.
class TFilterProgress {
public:
    TFilterProgress(int count, int passes)
        : m_count(count), m_passes(std::max(passes, 1)), m_step(Options().Other().ShowProgress().Value())
    {
        TProgress::Start(QString());
        TProgress::Step(0, count);
    }
    ~TFilterProgress() { TProgress::Finish(); }
    TFilterProgress(const TFilterProgress&) = delete;
    TFilterProgress& operator=(const TFilterProgress&) = delete;

    // Record visited (from 0) of pass pass.
    void Step(int pass, int visited) const
    {
        if (m_step) TProgress::Step(int((qint64(pass) * m_count + visited) / m_passes), m_count);
    }

private:
    int m_count;
    int m_passes;
    bool m_step;
};

// Leaves in the list only the records whose flag is set, in their order. The list changes
// once, as a whole, instead of once per deleted record, which would move the rest of the
// list every time.
void KeepRecords(TRecords& records, const std::vector<char>& keep)
{
    const qsizetype kept = std::count(keep.begin(), keep.end(), char(1));
    if (kept == records.Count()) return;
    TRecords rest(records.Columns(), records.Master());
    rest.SetCapacity(int(kept));
    rest.BeginUpdate();
    for (int i = 0; i < records.Count(); ++i)
        if (keep[size_t(i)]) rest.Add(records[i]);
    rest.EndUpdate();
    records.Assign(rest);
}

// ---- Grouping equal records ----

// Numbers the records of a list by their values in the key columns (SameValue in every key
// column): every record gets the position of the first record equal to it, its own when
// none comes before it, or -1 when it equals no record because a key column holds an
// ignored empty value. The records are hashed once each into an open-addressing table, and
// compared only with the first record of a group whose hash is the same.
class TEqualGroups {
public:
    TEqualGroups(const std::vector<TColumn*>& key, bool ignoreCase, bool ignoreEmpty) : m_ignoreEmpty(ignoreEmpty)
    {
        const auto fold = ignoreCase ? TColumnReader::TFold::AZ : TColumnReader::TFold::None;
        for (const TColumn* column : key) {
            m_current.emplace_back(*column, fold);
            m_other.emplace_back(*column, fold);
        }
        m_values.resize(key.size());
    }

    template <typename Step>
    std::vector<int> Group(const TRecords& records, Step step)
    {
        const int count = records.Count();
        const int bits = std::max(4, int(std::bit_width(size_t(count) * 2)));
        std::vector<TSlot> table(size_t(1) << bits);
        std::vector<int> first(size_t(count), -1);
        for (int i = 0; i < count; ++i) {
            step(i);
            size_t hash = 0;
            if (!ReadKey(*records[i], hash)) continue;
            for (size_t s = Spread(hash, bits);; s = (s + 1) & (table.size() - 1)) {
                TSlot& slot = table[s];
                if (slot.First < 0) {
                    slot = TSlot{hash, i};
                    first[size_t(i)] = i;
                    break;
                }
                if (slot.Hash == hash && SameKey(*records[slot.First])) {
                    first[size_t(i)] = slot.First;
                    break;
                }
            }
        }
        return first;
    }

private:
    struct TSlot {
        size_t Hash = 0;
        int First = -1; // -1 for a free slot
    };

    // Fibonacci hashing: the top bits of the product, so that poor low bits do not crowd.
    static size_t Spread(size_t hash, int bits) { return size_t((quint64(hash) * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }

    // Reads the record's key into m_values; false when it holds an ignored empty value.
    bool ReadKey(const TRecord& record, size_t& hash)
    {
        for (size_t c = 0; c < m_current.size(); ++c) {
            m_values[c] = m_current[c].Read(record);
            if (m_ignoreEmpty && m_values[c].isEmpty()) return false;
            hash = qHash(m_values[c], hash);
        }
        return true;
    }

    // The key read last equals the record's key.
    bool SameKey(const TRecord& record)
    {
        for (size_t c = 0; c < m_other.size(); ++c)
            if (m_other[c].Read(record) != m_values[c]) return false;
        return true;
    }

    std::vector<TColumnReader> m_current;
    std::vector<TColumnReader> m_other;
    std::vector<QStringView> m_values;
    bool m_ignoreEmpty;
};

} // namespace

// ---- TColumnReader ----

TColumnReader::TColumnReader(const TColumn& column, TFold fold) : m_column(&column), m_fold(fold) {}

QStringView TColumnReader::Read(const TRecord& record)
{
    QAnyStringView value;
    if (m_column->IsVirtual()) {
        m_computed = record.GetField(*m_column);
        value = m_computed;
    } else {
        value = record.Values().View(m_column->DataIndex());
    }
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
template <typename Fold>
QStringView TColumnReader::Convert(QAnyStringView value, Fold fold)
{
    return value.visit([&](auto view) -> QStringView {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            return Copy(reinterpret_cast<const uchar*>(view.data()), view.size(), fold);
        } else if constexpr (std::is_same_v<decltype(view), QStringView>) {
            if constexpr (std::is_same_v<Fold, TKeepCase>) return view;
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
template <typename Char, typename Fold>
QStringView TColumnReader::Copy(const Char* chars, qsizetype length, Fold fold)
{
    if (length == 0) return chars ? QStringView(u"") : QStringView();
    m_buffer.resize(size_t(length));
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
    const QStringView value = m_reader.Read(record);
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
    KeepRecords(records, keep);
}

// ---- The three searches by conditions ----

TFastSearch::TFastSearch(TRecords& records, const QString& text) : TSearchByConditions(records), m_text(text)
{
    for (TColumn* column : records.Columns()) AddCondition(std::make_unique<TCondition>(column, ckContain, 0, text));
    SetAnyCondition(true);
    SetIgnoreCase(true);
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
    for (size_t pass = 0; pass < keys.size(); ++pass) {
        TEqualGroups groups(keys[pass], m_ignoreCase, m_ignoreEmpty);
        const std::vector<int> first = groups.Group(records, [&](int i) { progress.Step(int(pass), i); });
        std::vector<int> members(size_t(count), 0);
        for (const int f : first)
            if (f >= 0) ++members[size_t(f)];
        for (int i = 0; i < count; ++i) {
            const int f = first[size_t(i)];
            if (f >= 0 && (f != i || (m_originalsToo && members[size_t(f)] > 1))) keep[size_t(i)] = 1;
        }
    }
    KeepRecords(records, keep);
}
