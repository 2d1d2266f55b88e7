// The column header of a table with 256 columns in groups of four, word-wrapped captions,
// 1600 pixels wide offscreen: a full rebuild, one step of an edge drag (the column's width
// changes, the header lays out and repaints) and a full repaint, each timed.
//
//   headbench [REPEATS]

#include "unColumns.h"
#include "unHeadCtrl.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void Report(const char* name, std::vector<double>& times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-12s median %6.2f ms   max %6.2f ms   (%zu runs)\n", name, times[times.size() / 2], times.back(),
                times.size());
}

void Time(const char* name, int repeats, const std::function<void(int)>& step)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Report(name, times);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    MsgSender();
    Options().Head().Font().SetFont(TFontSpec{QStringLiteral("DejaVu Sans"), 9});

    TSources sources;
    for (int i = 0; i < 256; ++i) {
        TColumn* column = sources.Columns().AddNew(false);
        column->SetCaption(QStringLiteral("Group %1:Column with a caption of number %2").arg(i / 4).arg(i));
        column->SetWidth(90);
    }
    TRecords* records = sources.AddSource(QStringLiteral("All"), nullptr);
    THeadCtrl header;
    header.resize(1600, 40);
    header.SetRecords(records);
    header.show();
    QApplication::processEvents();

    // A fresh layout measures every caption: wrapping switched off and on by turns.
    Time("rebuild", repeats, [&](int i) {
        Options().Head().WordWrap().SetValue(i % 2 != 0);
        header.Rebuild(true);
    });
    // A drag step: the header hears the column change, lays out and paints.
    TColumn* dragged = sources.Columns()[5];
    Time("drag step", repeats, [&](int i) {
        dragged->SetWidth(90 + (i % 40));
        QApplication::processEvents();
    });
    Time("repaint", repeats, [&](int) { header.repaint(); });
    return 0;
}
