// The select-table dialog filling its list from working folders that hold many tables: the
// folders are read, the names sorted and the nodes made, timed from Setup to the filled list.
//
//   selecttablebench [TABLES] [REPEATS]

#include "unGlobal.h"
#include "unOptions.h"
#include "unWorkDirFrm.h"

#include "baTreeViewEx.h"
#include "cuLocalization.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Tables spread over four folders, with names in mixed letter case.
QStringList MakeFolders(const QTemporaryDir& dir, int tables)
{
    QStringList folders;
    for (int f = 0; f < 4; ++f) {
        const QString folder = dir.filePath(QStringLiteral("folder%1/").arg(f));
        QDir().mkpath(folder);
        folders << folder;
    }
    for (int i = 0; i < tables; ++i) {
        const QString name = QStringLiteral("%1Table %2.%3")
                                 .arg(QChar(u'A' + (i * 7) % 26), QString::number(i), i % 3 ? "csv" : "CSV");
        QFile(folders[i % 4] + name).open(QIODevice::WriteOnly);
    }
    return folders;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir dir;
    Localization().SetLanguage(1033);
    TGlobal global({QStringLiteral("Options=") + dir.filePath(QStringLiteral("bench.settings"))}, dir.path());
    Options().Main().WorkDir().SetValue(MakeFolders(dir, tables));

    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        TWorkDirForm form;
        QElapsedTimer timer;
        timer.start();
        form.Setup(dir.filePath(QStringLiteral("folder1/ATable 1.csv")), {});
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (form.tv1()->topLevelItemCount() != tables) {
            std::fprintf(stderr, "listed %d tables of %d\n", form.tv1()->topLevelItemCount(), tables);
            return 1;
        }
    }
    QElapsedTimer listing;
    listing.start();
    const std::size_t listed = ListWorkDirTables(Options().Main().WorkDir().Value()).size();
    std::printf("reading and sorting the folders alone (%zu tables): %.1f ms\n", listed, listing.nsecsElapsed() / 1e6);
    std::sort(times.begin(), times.end());
    std::printf("select-table list of %d tables: median %.1f ms, best %.1f ms\n", tables, times[times.size() / 2],
                times.front());
    return 0;
}
