/*
 * Stamps a table with a version, fingerprints its contents and lists its folder, so that a test
 * can tell old, new and mixed states apart. ApplyVersion saves nothing: the caller saves the table
 * or takes its Digest as the expected result. The table needs at least one column and one record.
 */
#include "benchSaveCheck.h"

#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

QString Version(int round)
{
    return QStringLiteral("v%1").arg(round);
}

} // namespace

void ApplyVersion(TTable& table, int round)
{
    TRecords& all = table.Sources().All();
    QStringList values = all[0]->Values().ToStringList();
    values[0] = Version(round);
    table.EditRecord(*all[0], values);
    table.Sources().Columns()[0]->SetCaption(Version(round));
}

QString CaptionVersion(const TTable& table)
{
    return table.Sources().Columns()[0]->Caption();
}

QString ValueVersion(const TTable& table)
{
    return table.Sources().All()[0]->Values().ToStringList()[0];
}

QByteArray Digest(const TTable& table)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The closing 0x1F keeps neighbours apart: "ab", "c" and "a", "bc" hash differently.
    for (const TColumn* column : table.Sources().Columns()) hash.addData(column->Caption().toUtf8() + '\x1F');
    for (const TRecord* record : table.Sources().All()) {
        // Marks where a record starts, so values moving between records change the digest.
        hash.addData(QByteArrayView("\x1E"));
        for (const QString& value : record->Values().ToStringList()) hash.addData(value.toUtf8() + '\x1F');
    }
    return hash.result();
}

std::unique_ptr<TTable> OpenTable(const QString& fileName)
{
    auto table = std::make_unique<TTable>();
    table->Open(fileName, QString(), true);
    return table;
}

QStringList FolderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList Leftovers(const QString& folder, const QStringList& before)
{
    QStringList left;
    // Compares names only, so a file replaced under its old name is not listed.
    for (const QString& name : FolderNames(folder))
        if (!before.contains(name)) left << name;
    return left;
}
