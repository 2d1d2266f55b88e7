// Times the chart over a million generated records on one core, offscreen: reading a real
// and a virtual column as the chart dialog's refresh does, then the chart's first paint
// (which fits the points to its size), a repaint and a paint after a resize.
//
//   chartbench [COUNT]      (default: 1000000)

#include "baLineChart.h"
#include "unChartFrm.h"
#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

double Milliseconds(QElapsedTimer& timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

void Paint(TLineChart& chart)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TColumns columns;
    columns.AddNew(false)->SetCaption(QStringLiteral("Value"));
    TColumn* twice = columns.AddNew(true);
    twice->SetCaption(QStringLiteral("Twice"));
    twice->Properties().Formula()->SetValue(QStringLiteral("#1 * 2"));
    TRecords records(columns);
    for (int i = 0; i < count; ++i)
        records.Add(std::make_unique<TRecord>(TFieldValues(QStringList{QString::number((i * 7919) % 100003) + ",5"})));

    QElapsedTimer timer;
    timer.start();
    std::vector<double> real = ChartValues(records, *columns[0]);
    const double realMs = Milliseconds(timer);
    std::vector<double> computed = ChartValues(records, *columns[1]);
    const double virtualMs = Milliseconds(timer);
    TLineChart chart;
    chart.resize(1200, 500);
    chart.AddSeries(std::move(real));
    chart.AddSeries(std::move(computed));
    const double addMs = Milliseconds(timer);
    Paint(chart);
    const double firstPaintMs = Milliseconds(timer);
    Paint(chart);
    const double repaintMs = Milliseconds(timer);
    chart.resize(1000, 400);
    Paint(chart);
    const double resizeMs = Milliseconds(timer);
    std::printf("%d records: real column %.0f ms, virtual column %.0f ms, two series added %.1f ms,\n"
                "first paint %.1f ms, repaint %.1f ms, paint after a resize %.1f ms\n",
                count, realMs, virtualMs, addMs, firstPaintMs, repaintMs, resizeMs);
    return 0;
}
