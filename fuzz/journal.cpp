// Opens a table beside a journal of arbitrary bytes, as a folder copied from elsewhere or
// unpacked from an archive may hold one, and checks what the journal may touch:
// - nothing outside the table's folder changes: no file there is written, renamed or removed;
// - every file of the table's folder that is left holds content that one of the folder's
//   files held before: a file half-written, or made of pieces of two, is never left;
// - the open succeeds or raises one of the program's exceptions.
// "%T" in the input stands for the table's folder and "%O" for the folder beside it, so that
// journals with paths can name both.

#include "baException.h"
#include "unOptions.h"
#include "unTable.h"
#include "fuzzCheck.h"
#include "fuzzFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <map>

namespace {

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
}

// Every file of a folder with its content.
std::map<QString, QByteArray> Contents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        Check(file.open(QIODevice::ReadOnly));
        files[name] = file.readAll();
    }
    return files;
}

// A table with a save's leftovers beside it, and files of the same names in the other folder.
void MakeFolders(const QString& table, const QString& other)
{
    for (const QString& folder : {table, other}) {
        QDir(folder).removeRecursively();
        Check(QDir().mkpath(folder));
        WriteFile(folder + QStringLiteral("/t.csv"), "old;data\r\n");
        WriteFile(folder + QStringLiteral("/t.gg"), "<Table><Columns><Column><Caption value=\"Old\"/></Column></Columns></Table>");
        WriteFile(folder + QStringLiteral("/.t.csv.tmp-AAAAAA"), "new;data;longer\r\n");
        WriteFile(folder + QStringLiteral("/.t.csv.tmp-BBBBBB"), "old;data\r\n");
        WriteFile(folder + QStringLiteral("/.t.gg.tmp-CCCCCC"), "<Table><Columns><Column><Caption value=\"New\"/></Column></Columns></Table>");
        WriteFile(folder + QStringLiteral("/x"), "another file");
        WriteFile(folder + QStringLiteral("/.x.tmp-AAAAAA"), "new x");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTemporaryDir& folder = FuzzFolder();
    if (!folder.isValid()) return 0;
    const QString table = folder.filePath(QStringLiteral("table"));
    const QString other = folder.filePath(QStringLiteral("other"));
    MakeFolders(table, other);
    QByteArray journal(reinterpret_cast<const char*>(data), qsizetype(size));
    journal.replace("%T", QFile::encodeName(table)).replace("%O", QFile::encodeName(other));
    const std::map<QString, QByteArray> tableBefore = Contents(table);
    const std::map<QString, QByteArray> otherBefore = Contents(other);
    WriteFile(table + QStringLiteral("/.t.csv.journal"), journal);
    // Closing would write the view state into the ".gg": not the journal's doing.
    Options().Other().SaveSelection().SetValue(false);
    {
        TTable opened;
        try {
            opened.Open(table + QStringLiteral("/t.csv"), QString(), false);
        } catch (const Exception&) {
        }
    }
    Check(Contents(other) == otherBefore);
    QSet<QByteArray> known;
    for (const auto& [name, bytes] : tableBefore) known << bytes;
    for (const auto& [name, bytes] : Contents(table)) Check(name == u".t.csv.journal"_qs || known.contains(bytes));
    return 0;
}
