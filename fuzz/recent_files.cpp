// Reads arbitrary bytes as the recent-files file, fills a reopen menu from it and changes the
// list, checking that the menu holds at most the items asked for, that an added file is the
// newest entry and the list keeps its maximum, that a removed file is gone, and that the
// list written reads back the same (when its names can be written).

#include "baAppCmpns.h"
#include "baStream.h"
#include "cuKnot.h"
#include "fuzzCheck.h"
#include "fuzzKnot.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Written(const TKnot& knot)
{
    TMemoryStream stream;
    knot.SaveToStream(stream);
    return stream.Data();
}

// The elements from the first entry on: the ones the maximum counts (other elements before
// the first entry stay as they are).
int EntryCount(const TKnot& list)
{
    int count = 0;
    for (const TKnot* knot = list.FindKnot(u"File"); knot; knot = knot->NextKnot()) ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    if (size < 1 || !folder.isValid()) return 0;
    const int maxCount = data[0] & 0x1F;
    const QString fileName = folder.filePath(QStringLiteral("Quillery.recentfiles"));
    {
        QFile file(fileName);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    }
    TSessionFile sessionFile;
    sessionFile.SetFileName(fileName);
    sessionFile.Load();
    TRecentFiles recentFiles;
    recentFiles.SetSessionFile(&sessionFile);
    recentFiles.SetMaxStoredCount(maxCount);

    QMenu menu;
    TReopenFilesMenuFiller filler;
    filler.Fill(&recentFiles, &menu, nullptr, nullptr, data[0] & 0x20, data[0] & 0x40, maxCount);
    Check(menu.actions().size() <= std::max(maxCount, 0));

    const QString added = QStringLiteral("/tables/added.csv");
    TKnot* entry = recentFiles.Add(added);
    TKnot* list = recentFiles.GetListKnot();
    Check(list != nullptr);
    if (maxCount > 0) Check(entry == list->FirstKnot() && recentFiles.FileKnot(added) == entry);
    Check(EntryCount(*list) <= maxCount);
    recentFiles.Remove(added);
    Check(recentFiles.FileKnot(added) == nullptr);

    // Read into a session file of its own, which writes with the same options.
    if (!HasWritableNames(*sessionFile.Knot())) return 0;
    const QByteArray written = Written(*sessionFile.Knot());
    TSessionFile again;
    TMemoryStream stream(written);
    again.Knot()->LoadFromStream(stream);
    Check(Written(*again.Knot()) == written);
    return 0;
}
