#include "unImport.h"

#include "baException.h"
#include "baFileStream.h"
#include "cuProgress.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <memory>
#include <vector>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

bool HasOuterBlanks(QAnyStringView value)
{
    return !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
}

QStringView Trimmed(QStringView value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && IsBlank(value[begin])) ++begin;
    while (end > begin && IsBlank(value[end - 1])) --end;
    return value.sliced(begin, end - begin);
}

// Rebuilds the values only when one of them has blanks to lose: most values have none, and
// a million records should not cost a million new value blocks.
void TrimRecord(TRecord& record)
{
    const TFieldValues& values = record.Values();
    const int count = values.Count();
    int i = 0;
    while (i < count && !HasOuterBlanks(values.View(i))) ++i;
    if (i == count) return;
    QStringList trimmed = values.ToStringList();
    for (QString& value : trimmed) value = Trimmed(value).toString();
    record.SetValues(TFieldValues(trimmed));
}

void TrimRecords(const TRecords& records)
{
    const bool showProgress = Options().Other().ShowProgress().Value();
    const int count = records.Count();
    const TProgressScope progress(count);
    // Last to first, as the records are weighed, so that the progress runs the same way.
    for (int i = count - 1; i >= 0; --i) {
        if (showProgress) TProgress::Step(count - 1 - i, count);
        TrimRecord(*records[i]);
    }
}

} // namespace

void ReadImportFile(TTable& table, const QString& fileName, TRecords& records)
{
    TColumns& columns = table.Sources().Columns();
    int fieldCount = 0;
    {
        TFileStream stream(fileName, TFileMode::OpenRead);
        fieldCount = records.LoadFromText(stream, SeparatorForFile(fileName), columns.RealCount());
    }
    const int missing = fieldCount - columns.RealCount();
    if (missing <= 0) return;
    if (columns.Count() + missing > kMaxColumns) throw Exception(TooManyColumnsText());
    columns.EnsureRealColumns(fieldCount);
}

void FilterImportedRecords(TTable& table, TRecords& records)
{
    const TTableOptions& options = table.Options();
    if (!options.NoTrim().Value()) TrimRecords(records);
    const bool dropEmpty = !options.AllowEmpty().Value();
    const bool dropEqual = options.NoEquals().Value();
    if (!dropEmpty && !dropEqual) return;

    const TColumns& columns = table.Sources().Columns();
    std::vector<bool> present;
    if (dropEqual) {
        // "All" alone decides: the list's records are not in it yet, so two equal records
        // of one file both stay, while one equal to a record of an earlier file goes.
        const std::vector<const TRecord*> candidates(records.begin(), records.end());
        present = table.Sources().All().HasDuplicates(candidates, true);
    }
    std::vector<char> keep(size_t(records.Count()), 1);
    std::vector<TRecord*> dropped;
    for (int i = records.Count() - 1; i >= 0; --i) {
        TRecord* record = records[i];
        const bool drop =
            (dropEmpty && record->IsEmpty(columns, true)) || (dropEqual && present[size_t(i)]);
        if (!drop) continue;
        keep[size_t(i)] = 0;
        dropped.push_back(record);
    }
    records.KeepOnly(keep);
    for (TRecord* record : dropped) delete record;
}

void InsertImportedRecords(TTable& table, TRecords& records)
{
    table.UndoRedo().Clear();
    TRecords& all = table.Sources().All();
    if (table.Options().InsertFirst().Value()) {
        all.InsertList(0, records);
        all.SetItemIndex(records.Count());
    } else {
        all.AddList(records);
    }
    records.Clear(); // the records belong to "All" now
    table.UndoRedo().MarkModified();
}

qint64 ImportFiles(TTable& table, const QStringList& fileNames)
{
    qint64 total = 0;
    for (const QString& fileName : fileNames) {
        TRecords records(table.Sources().Columns());
        const TBusyCursor busy;
        ReadImportFile(table, fileName, records);
        FilterImportedRecords(table, records);
        const int taken = records.Count();
        InsertImportedRecords(table, records);
        total += taken;
    }
    return total;
}
