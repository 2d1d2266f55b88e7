#pragma once

#include "baControl.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <vector>

// A line chart of series of numbers over their index (x = 0, 1, 2 ...): white, with a
// dotted grid at round values of the left and bottom axes, one fixed colour per series in
// the order they were added, antialiased lines.
//
// Millions of points never reach the painter: for each pixel column the chart keeps the
// first, lowest, highest and last value that falls into it, computed once per size, so a
// repaint draws at most four points a column.

// The round values of an axis from min to max: the first tick, the step between ticks and
// their count; ticks are multiples of 1, 2 or 5 times a power of ten, at most maxTicks.
// Ranges and steps are computed in long double: the range of values near the largest double,
// or the step of one that spans both signs, passes what a double holds.
struct TAxisTicks {
    long double First = 0;
    long double Step = 1;
    int Count = 0;
};
TAxisTicks RoundTicks(double min, double max, int maxTicks);

// A tick value as the axis shows it: up to 15 significant digits, no noise of the step's
// arithmetic (0.30000000000000004 shows 0.3).
QString TickText(long double value, long double step);

// The polyline of a series fitted into the plot area, whose bottom axis holds axisCount
// indices: for each pixel column that values fall into, its first, lowest, highest and last
// value (repeated points left out), so that every value's rise and fall shows. On an axis
// of a single index the value is one point in the middle.
std::vector<QPointF> SeriesPolyline(const std::vector<double>& values, size_t axisCount, const QRect& plot,
                                   double min, double max);

class TLineChart : public TControl {
public:
    // The margins around the plot and its axes: left, top, right; and the room left free
    // above the highest value.
    static constexpr int kMarginLeft = 4;
    static constexpr int kMarginTop = 20;
    static constexpr int kMarginRight = 20;
    static constexpr int kHeadroom = 10;

    explicit TLineChart(QWidget* parent = nullptr);

    void ClearSeries();
    // A series of values; its colour is the next of the chart's colours.
    void AddSeries(std::vector<double> values);
    int SeriesCount() const { return int(m_series.size()); }
    const std::vector<double>& Series(int index) const { return m_series.at(size_t(index)).Values; }
    // The colour of the series at index: the chart's colours in turn.
    static QColor SeriesColor(int index);

    // The value range of the left axis and the index range of the bottom one.
    double MinValue() const { return m_min; }
    double MaxValue() const { return m_max; }
    // The plot area for the chart's present size (inside the axes and their labels).
    QRect PlotRect() const;

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TSeries {
        std::vector<double> Values;
        std::vector<QPointF> Polyline; // for m_fittedTo
    };

    // The value range of all finite values of all series; a flat one is widened so that it
    // has a height.
    void UpdateRange();
    // The polylines for the present plot area, made when the size or the series changed.
    void FitSeries();
    void PaintAxes(QPainter& painter, const QRect& plot) const;
    int PointCount() const;

    std::vector<TSeries> m_series;
    double m_min = 0;
    double m_max = 1;
    QRect m_fittedTo; // the plot area the polylines were made for; empty when they are stale
};
