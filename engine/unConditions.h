#pragma once

#include "unValues.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

class TColumn;
class TFileMask;
class TRecord;
class TRecords;

// What the records a search finds do to "Search Results".
enum TCollectMode { cmReplace = 0, cmAdd = 1, cmRemove = 2 };

// Reads one column's value of record after record without making a string of every value:
// a real column's value comes as a view into the record (widened into a buffer when the
// record stores Latin-1), a virtual column's is computed. The value can come upper-cased
// (as UpperCaseByUnits does it) or with only the letters a-z folded to A-Z.
class TColumnReader {
public:
    enum class TFold : quint8 { None, Upper, AZ };

    TColumnReader(const TColumn& column, TFold fold);

    const TColumn& Column() const { return *m_column; }
    // The value as stored (Latin-1 or UTF-16) or computed, valid until the next call.
    QAnyStringView Raw(const TRecord& record);
    // A value that Raw gave, folded, valid until the next call.
    QStringView Fold(QAnyStringView value);
    QStringView Read(const TRecord& record) { return Fold(Raw(record)); }

private:
    template <typename Folder>
    QStringView Convert(QAnyStringView value, Folder fold);
    template <typename Char, typename Folder>
    QStringView Copy(const Char* chars, qsizetype length, Folder fold);

    const TColumn* m_column;
    TFold m_fold;
    std::vector<char16_t> m_buffer; // only grows
    QString m_computed;
};

// MatchCondition of one column's value against one pattern, made ready for a run over many
// records: the pattern is upper-cased once, not once per value, the values are read without
// a string each, a mask is compiled once (at its first use, so a malformed mask raises just
// where MatchCondition would) and the comparison kinds classify the pattern once.
class TConditionMatcher {
public:
    TConditionMatcher(const TColumn& column, TConditionKind kind, const QString& pattern, bool ignoreCase, int number);
    TConditionMatcher(TConditionMatcher&&) noexcept;
    ~TConditionMatcher();

    bool Matches(const TRecord& record);

private:
    bool MatchesOrder(QStringView value) const;

    TColumnReader m_reader;
    TConditionKind m_kind;
    QString m_pattern; // upper-cased when the case is ignored and the kind compares texts
    int m_number;
    std::unique_ptr<TFileMask> m_mask;
    TValueFormats m_formats;
    TValueClass m_patternClass; // for the comparison kinds
};

// One condition of a search: the column's value tested by the kind against the text (or, for
// the length kinds, the number).
class TCondition {
public:
    TCondition(TColumn* column, TConditionKind kind, int number, const QString& text);

    TColumn* Column() const { return m_column; }
    TConditionKind Kind() const { return m_kind; }
    int Number() const { return m_number; }
    const QString& Text() const { return m_text; }

    bool Matches(const TRecord& record, bool ignoreCase) const;
    // The match inside the cell when column is the condition's column (FindMatch and its
    // answer); otherwise false with range untouched.
    bool FindRange(const TColumn& column, const TRecord& record, bool ignoreCase, TMatchRange& range) const;
    // The same test as Matches, ready for a run over many records.
    TConditionMatcher Matcher(bool ignoreCase) const;

private:
    TColumn* m_column;
    TConditionKind m_kind;
    int m_number;
    QString m_text;
};

// A search over a record list (not owned): it decides which records match and where a match
// lies inside a cell.
class TSearch {
public:
    explicit TSearch(TRecords& records) : m_records(&records) {}
    virtual ~TSearch() = default;
    TSearch(const TSearch&) = delete;
    TSearch& operator=(const TSearch&) = delete;

    // The list the search runs over.
    TRecords& Records() const { return *m_records; }
    TCollectMode CollectMode() const { return m_collectMode; }
    void SetCollectMode(TCollectMode value) { m_collectMode = value; }

    // The match of the search inside one cell, for painting; false when there is none
    // (range may then have been cleared, or left untouched).
    virtual bool Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) const = 0;
    // Deletes from the list every record that does not match. The list changes once, in one
    // pass, and not at all when an error interrupts the filter.
    virtual void Filter(TRecords& records) const = 0;

private:
    TRecords* m_records;
    TCollectMode m_collectMode = cmReplace;
};

// A search by a list of conditions (owned), which must all hold, or with AnyCondition of
// which one must hold. An empty list matches every record.
class TSearchByConditions : public TSearch {
public:
    explicit TSearchByConditions(TRecords& records);
    ~TSearchByConditions() override;

    const std::vector<std::unique_ptr<TCondition>>& Conditions() const { return m_conditions; }
    void AddCondition(std::unique_ptr<TCondition> condition);
    bool AnyCondition() const { return m_anyCondition; }
    void SetAnyCondition(bool value) { m_anyCondition = value; }
    bool IgnoreCase() const { return m_ignoreCase; }
    void SetIgnoreCase(bool value) { m_ignoreCase = value; }

    // The conditions in list order, stopping at the first that decides.
    bool Matches(const TRecord& record) const;
    // The range of the first condition, in list order, that finds one in the cell.
    bool Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) const override;
    // Progress over the records; the option Other.ShowProgress decides whether it steps.
    void Filter(TRecords& records) const override;

private:
    std::vector<std::unique_ptr<TCondition>> m_conditions;
    bool m_anyCondition = false;
    bool m_ignoreCase = false;
};

// The quick search: the text contained in any column (hidden and virtual ones included),
// letter case ignored.
class TFastSearch : public TSearchByConditions {
public:
    TFastSearch(TRecords& records, const QString& text);
    const QString& Text() const { return m_text; }

    // The same result as the filter of its conditions, found by scanning each record's stored
    // values at once (TPackedContains); virtual columns are computed just where that filter
    // would compute them.
    void Filter(TRecords& records) const override;

private:
    QString m_text;
};

// The normal search: one text per column, in column order; every column whose text is not
// empty must contain it, letter case ignored.
class TUsualSearch : public TSearchByConditions {
public:
    TUsualSearch(TRecords& records, const QStringList& values);
    const QStringList& Values() const { return m_values; }

private:
    QStringList m_values;
};

// The advanced search: the wizard adds the conditions and sets both flags.
class TExtendedSearch : public TSearchByConditions {
public:
    explicit TExtendedSearch(TRecords& records) : TSearchByConditions(records) {}
};

// The repeating-records search: records equal to another record of the list in the chosen
// columns (not owned) - in all of them, or with AnyField in any one. Without OriginalsToo
// only the records with an equal record before them are found ("Only recurrences"); with it
// every record with an equal record anywhere ("Originals and recurrences").
class TSearchEquals : public TSearch {
public:
    explicit TSearchEquals(TRecords& records) : TSearch(records) {}

    const std::vector<TColumn*>& Columns() const { return m_columns; }
    void SetColumns(std::vector<TColumn*> columns) { m_columns = std::move(columns); }
    bool AnyField() const { return m_anyField; }
    void SetAnyField(bool value) { m_anyField = value; }
    bool IgnoreCase() const { return m_ignoreCase; }
    void SetIgnoreCase(bool value) { m_ignoreCase = value; }
    // Two empty values do not count as equal.
    bool IgnoreEmpty() const { return m_ignoreEmpty; }
    void SetIgnoreEmpty(bool value) { m_ignoreEmpty = value; }
    bool OriginalsToo() const { return m_originalsToo; }
    void SetOriginalsToo(bool value) { m_originalsToo = value; }

    // SameValue in the columns in list order, stopping at the first that decides; with no
    // column, true without AnyField and false with it.
    bool Matches(const TRecord& a, const TRecord& b) const;
    // Nothing: the repeating-records search highlights no cell.
    bool Highlight(const TColumn& column, const TRecord& record, TMatchRange& range) const override;
    // The result of comparing every record with every other, found by grouping the records
    // by hashes of their values, so a million records take one pass per key.
    void Filter(TRecords& records) const override;

private:
    std::vector<TColumn*> m_columns;
    bool m_anyField = false;
    bool m_ignoreCase = false;
    bool m_ignoreEmpty = true;
    bool m_originalsToo = false;
};
