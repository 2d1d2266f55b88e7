// Opens a table from arbitrary bytes as its ".gg" companion, beside a data file that is either
// valid or arbitrary too, as a user's folder may hold them, and checks what opening must keep:
// - beside a valid data file the table opens, whatever the ".gg" holds: a damaged ".gg" never
//   makes a table unopenable, nor read-only where its folder can be written;
// - a damaged ".gg" that was kept beside it is kept byte for byte;
// - with an arbitrary data file a failure raises one of the program's exceptions and releases
//   the data file;
// - an open table has at most the column limit, a real column for every value of its
//   records, a data file held open, and is not modified;
// - the columns read write a ".gg" section that reads back to the same section;
// - the table saved under another name opens again with the same columns and records.
// The first two bytes give the length of the ".gg" part (little-endian), the third picks the
// options that steer the reading and the data file: the rest of the input, or a valid one of
// 1, 2, 3 or 256 values a line.

#include "baException.h"
#include "baStream.h"
#include "cuKnot.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "fuzzCheck.h"
#include "fuzzFolder.h"
#include "fuzzUtf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void WriteFile(const QString& fileName, const char* data, qsizetype size)
{
    QFile file(fileName);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(data, size) == size);
}

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    Check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray ColumnsText(const TColumns& columns)
{
    TNodePtr<TKnot> knot = MakeNode<TKnot>(QStringLiteral("Columns"));
    columns.SaveToKnot(*knot);
    TMemoryStream stream;
    knot->SaveToStream(stream);
    return stream.Data();
}

// The values of the table's records, each padded to the real columns, as the saved file
// holds them.
QList<QStringList> SavedValues(const TTable& table)
{
    const int count = table.Sources().Columns().RealCount();
    QList<QStringList> values;
    for (const TRecord* record : table.Sources().All()) {
        QStringList row = record->Values().ToStringList();
        while (row.size() < count) row.append(QString());
        for (QString& value : row) value = AsWrittenInUtf8(value);
        values.append(row);
    }
    return values;
}

// Whatever opened is saved under another name, and those files open again with the same
// columns and records.
void CheckSavedTableOpensAgain(TTable& table, const QString& fileName)
{
    const QList<QStringList> values = SavedValues(table);
    const int count = table.Sources().Columns().RealCount();
    try {
        table.SaveAs(fileName);
        TTable again;
        again.Open(fileName, QString(), true);
        Check(again.Sources().Columns().RealCount() == count);
        Check(SavedValues(again) == values);
    } catch (const Exception&) {
        Check(false);
    }
}

void CheckOpenTable(const TTable& table)
{
    const TColumns& columns = table.Sources().Columns();
    Check(columns.Count() <= kMaxColumns && columns.RealCount() >= 1);
    Check(table.Stream() != nullptr && !table.UndoRedo().Modified());
    for (const TRecord* record : table.Sources().All()) Check(record->Values().Count() <= columns.RealCount());
    const QByteArray written = ColumnsText(columns);
    TNodePtr<TKnot> knot = MakeNode<TKnot>();
    TMemoryStream stream(written);
    knot->LoadFromStream(stream);
    TColumns again;
    again.LoadFromKnot(*knot);
    Check(ColumnsText(again) == written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Unknown keys and values of the ".gg" are reported as warnings; they are expected here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTemporaryDir& folder = FuzzFolder();
    if (size < 3 || !folder.isValid()) return 0;
    const size_t companionSize = std::min<size_t>(size - 3, size_t(data[0] | data[1] << 8));
    const uint8_t flags = data[2];
    const QString fileName = folder.filePath(flags & 1 ? QStringLiteral("t.tsv") : QStringLiteral("t.csv"));
    const QString companionName = folder.filePath(QStringLiteral("t.gg"));
    const QString keptName = companionName + QStringLiteral(".damaged");
    const QString savedName = folder.filePath(flags & 1 ? QStringLiteral("saved.tsv") : QStringLiteral("saved.csv"));
    const QByteArray companion(reinterpret_cast<const char*>(data + 3), qsizetype(companionSize));
    QFile::remove(companionName);
    if (!(flags & 2)) WriteFile(companionName, companion.constData(), companion.size());
    const bool anyDataFile = flags & 0x20;
    if (anyDataFile) {
        WriteFile(fileName, reinterpret_cast<const char*>(data + 3 + companionSize), qsizetype(size - 3 - companionSize));
    } else {
        const int width = std::array{1, 2, 3, 256}[flags >> 6];
        const QByteArray line = QByteArray("v\t").repeated(width - 1) + "v\r\n";
        WriteFile(fileName, line.constData(), line.size());
    }
    Options().Main().SeparatorIndex().SetValue((flags >> 2) & 3);
    Options().Other().SaveSelection().SetValue(flags & 0x10);
    {
        TTable table;
        try {
            table.Open(fileName, QString(), false);
            CheckOpenTable(table);
            Check(!table.ReadOnly());
            CheckSavedTableOpensAgain(table, savedName);
        } catch (const Exception&) {
            Check(anyDataFile && table.Stream() == nullptr);
        }
        if (QFile::exists(keptName)) Check(!(flags & 2) && ReadFile(keptName) == companion);
        // Closing would write the view state back to the ".gg": not what is checked here.
        Options().Other().SaveSelection().SetValue(false);
    }
    QFile::remove(keptName);
    QFile::remove(fileName);
    QFile::remove(savedName);
    QFile::remove(folder.filePath(QStringLiteral("saved.gg")));
    return 0;
}
