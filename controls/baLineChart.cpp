/*
 * Draws series of numbers as lines over their index, with axes whose ticks fall on round values.
 * Changing the series recomputes the value range and marks the polylines stale; the next paint
 * finds the plot area, refits the polylines if they are stale or the area has changed, then draws
 * the axes and the lines. SeriesPolyline and PaintAxes each work out the mapping from values to
 * pixels, so the two must agree or the lines part from the grid.
 */
#include "baLineChart.h"

#include "baFormatSettings.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// Values anywhere in the range of a double have differences and ranges that a long double holds.
static_assert(std::numeric_limits<long double>::max_exponent > std::numeric_limits<double>::max_exponent);

namespace {

// Distinct colours, one per series in turn.
constexpr std::array<QRgb, 10> kSeriesColors = {
    0xFF3366CC, 0xFFDC3912, 0xFF109618, 0xFFFF9900, 0xFF990099,
    0xFF0099C6, 0xFFDD4477, 0xFF66AA00, 0xFFB82E2E, 0xFF316395,
};

constexpr int kTickLength = 4;
constexpr int kLabelGap = 3;
// The least room between two labels of the bottom axis, in pixels.
constexpr int kBottomLabelRoom = 70;
constexpr int kLeftLabelRoom = 30;

// One pixel column of a series: the first, lowest, highest and last value that fall into it.
struct TColumnSpan {
    int Column;
    double First, Min, Max, Last;
};

// Drops a point equal to the one before, so a column whose values are all the same shrinks from
// four points to one.
void AppendPoint(std::vector<QPointF>& points, QPointF point)
{
    if (points.empty() || points.back() != point) points.push_back(point);
}

} // namespace

TAxisTicks RoundTicks(double min, double max, int maxTicks)
{
    TAxisTicks ticks;
    const long double range = (long double)max - min;
    // The negated comparison also catches a NaN range, along with empty and reversed ones. They
    // get a single tick at min, which keeps the logarithm and the divisions below away from zero.
    if (!(range > 0) || !std::isfinite(range) || maxTicks < 2) {
        ticks.First = min;
        ticks.Count = 1;
        return ticks;
    }
    // The power of ten at or below the ideal step; the loop takes the first multiple that fits.
    // For 3 to 97 with 11 ticks the ideal step is 9.4 and the magnitude 1: steps 1, 2 and 5 make
    // too many intervals, 10 makes 9.4 and fits.
    const long double magnitude = std::pow(10.0L, std::floor(std::log10(range / (maxTicks - 1))));
    for (const long double multiple : {1.0L, 2.0L, 5.0L, 10.0L}) {
        ticks.Step = multiple * magnitude;
        if (range / ticks.Step <= maxTicks - 1) break;
    }
    // The first multiple of the step not below min: 3 / 10 rounds up to 1, so 10. The tolerance
    // keeps a tick whose quotient misses a whole number by rounding noise, here and in the count:
    // (97 - 10) / 10 gives 8 + 1 = 9 ticks.
    ticks.First = std::ceil(min / ticks.Step - 1e-9L) * ticks.Step;
    ticks.Count = int(std::floor((max - ticks.First) / ticks.Step + 1e-9L)) + 1;
    return ticks;
}

QString TickText(long double value, long double step)
{
    // Snaps the value to the nearest whole multiple of step, so step must not be zero.
    const double rounded = double(std::round(value / step) * step) + 0.0; // + 0.0: no "-0"
    QString text = QString::number(rounded, 'g', 15);
    text.replace(u'.', FormatSettings().DecimalSeparator);
    return text;
}

std::vector<QPointF> SeriesPolyline(const std::vector<double>& values, size_t axisCount, const QRect& plot, double min,
                                   double max)
{
    std::vector<QPointF> points;
    const size_t n = values.size();
    if (n == 0 || plot.width() <= 0) return points;
    // Maps min to the bottom row and max to the top one, hence height - 1. A flat range gets scale
    // 0, which puts its value on the bottom row instead of dividing by zero.
    const long double scale = max > min ? (plot.height() - 1) / ((long double)max - min) : 0;
    const auto y = [&](double v) { return double(plot.bottom() - ((long double)v - min) * scale); };
    const auto flush = [&](const TColumnSpan& span) {
        // From the first value over the extremes to the last: the nearer extreme first, and
        // an extreme that is the first or last value itself left out.
        const double x = span.Column + 0.5;
        // With first 5, lowest 4, highest 9 and last 6, the lowest is 1 away and the highest 4, so
        // the points run 5, 4, 9, 6.
        const bool minFirst = span.First - span.Min <= span.Max - span.First;
        AppendPoint(points, {x, y(span.First)});
        for (const double extreme : {minFirst ? span.Min : span.Max, minFirst ? span.Max : span.Min})
            if (extreme != span.First && extreme != span.Last) AppendPoint(points, {x, y(extreme)});
        AppendPoint(points, {x, y(span.Last)});
    };
    if (axisCount <= 1) {
        flush({plot.left() + plot.width() / 2, values[0], values[0], values[0], values[0]});
        return points;
    }
    points.reserve(std::min(n, size_t(plot.width()) * 4));
    // The larger count keeps the last index inside the plot and is at least 2 here, so the divisor
    // is not zero. A plot 101 pixels wide with 1001 values moves 0.1 pixel per value, about ten
    // values to a column.
    const double xStep = double(plot.width() - 1) / double(std::max(n, axisCount) - 1);
    TColumnSpan span{plot.left(), values[0], values[0], values[0], values[0]};
    for (size_t i = 1; i < n; ++i) {
        const double v = values[i];
        const int column = plot.left() + int(double(i) * xStep);
        if (column != span.Column) {
            flush(span);
            span = {column, v, v, v, v};
            continue;
        }
        span.Min = std::min(span.Min, v);
        span.Max = std::max(span.Max, v);
        span.Last = v;
    }
    // The last column has no successor to trigger its flush.
    flush(span);
    return points;
}

// ---- TLineChart ----

TLineChart::TLineChart(QWidget* parent) : TControl(parent)
{
    // Qt does not clear the background of an opaque widget, so Paint must fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLineChart::ClearSeries()
{
    m_series.clear();
    UpdateRange();
}

void TLineChart::AddSeries(std::vector<double> values)
{
    m_series.push_back({std::move(values), {}});
    UpdateRange();
}

QColor TLineChart::SeriesColor(int index)
{
    return QColor::fromRgb(kSeriesColors[size_t(index) % kSeriesColors.size()]);
}

void TLineChart::UpdateRange()
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    // The ends start swapped so that the first finite value replaces both; if they are still
    // swapped after the loop, there was none.
    m_min = kLargest;
    m_max = -kLargest;
    for (const TSeries& series : m_series)
        for (const double value : series.Values) {
            if (!std::isfinite(value)) continue;
            m_min = std::min(m_min, value);
            m_max = std::max(m_max, value);
        }
    if (m_max < m_min) m_min = m_max = 0;
    if (m_max == m_min) {
        // One unit either way, or a quarter of the value's size where a unit is lost in it.
        const double spread = std::max(1.0, std::abs(m_min) / 4);
        // Values that are all 8 give a spread of 2 and a range of 6 to 10. PaintAxes divides by
        // the range and needs m_max above m_min.
        m_min = std::max(m_min - spread, -kLargest);
        m_max = std::min(m_max + spread, kLargest);
    }
    // An empty rectangle equals no plot area that Paint lets through, so the next FitSeries
    // rebuilds the polylines.
    m_fittedTo = QRect();
    update();
}

int TLineChart::PointCount() const
{
    size_t count = 0;
    for (const TSeries& series : m_series) count = std::max(count, series.Values.size());
    return int(count);
}

QRect TLineChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    const TAxisTicks ticks = RoundTicks(m_min, m_max, std::max(2, height() / kLeftLabelRoom));
    int labelWidth = 0;
    for (int k = 0; k < ticks.Count; ++k)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(TickText(ticks.First + k * ticks.Step, ticks.Step)));
    const int left = kMarginLeft + labelWidth + kLabelGap + kTickLength;
    const int bottom = height() - metrics.height() - kLabelGap - kTickLength - 1;
    return QRect(QPoint(left, kMarginTop), QPoint(width() - kMarginRight, bottom));
}

void TLineChart::FitSeries()
{
    QRect values = PlotRect();
    values.setTop(values.top() + kHeadroom);
    if (values == m_fittedTo) return;
    // All series share the index axis of the longest one, so a shorter series ends before the
    // right edge.
    const auto axisCount = size_t(PointCount());
    for (TSeries& series : m_series) series.Polyline = SeriesPolyline(series.Values, axisCount, values, m_min, m_max);
    m_fittedTo = values;
}

void TLineChart::resizeEvent(QResizeEvent* event)
{
    TControl::resizeEvent(event);
    m_fittedTo = QRect(); // the polylines follow on the next paint
}

void TLineChart::Paint()
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect plot = PlotRect();
    // Below this size the headroom would leave fewer than two rows for the values.
    if (plot.width() < 2 || plot.height() < kHeadroom + 2) return;
    FitSeries();
    PaintAxes(painter, plot);
    // Antialiasing and clipping start after the axes, so the grid stays crisp and the labels,
    // which lie outside the plot, are not cut off.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(plot.adjusted(0, 0, 1, 1));
    for (int i = 0; i < SeriesCount(); ++i) {
        const std::vector<QPointF>& points = m_series[size_t(i)].Polyline;
        painter.setPen(QPen(SeriesColor(i), 1));
        if (points.size() == 1) {
            painter.drawPoint(points[0]);
            continue;
        }
        // Separate segments: one stroke of thousands of joined segments is far slower.
        std::vector<QLineF> segments;
        segments.reserve(points.size() - 1);
        for (size_t k = 1; k < points.size(); ++k) segments.emplace_back(points[k - 1], points[k]);
        painter.drawLines(segments.data(), int(segments.size()));
    }
}

void TLineChart::PaintAxes(QPainter& painter, const QRect& plot) const
{
    const QFontMetrics metrics(font());
    const QPen grid(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine);
    const QPen axis(Qt::black);
    const QRect values = plot.adjusted(0, kHeadroom, 0, 0);
    const long double yScale = (values.height() - 1) / ((long double)m_max - m_min);

    const TAxisTicks left = RoundTicks(m_min, m_max, std::max(2, plot.height() / kLeftLabelRoom));
    for (int k = 0; k < left.Count; ++k) {
        const long double value = left.First + k * left.Step;
        const int y = int(std::lround(values.bottom() - (value - m_min) * yScale));
        painter.setPen(grid);
        painter.drawLine(plot.left() + 1, y, plot.right(), y);
        painter.setPen(axis);
        painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
        const QString text = TickText(value, left.Step);
        painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - kTickLength - kLabelGap, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }

    const int points = PointCount();
    const double lastIndex = std::max(1, points - 1);
    TAxisTicks bottom = RoundTicks(0, lastIndex, std::max(2, plot.width() / kBottomLabelRoom));
    // Three points on a plot 700 pixels wide would get a step of 0.5; this gives ticks at 0, 1 and
    // 2 instead.
    if (bottom.Step < 1) bottom = {0, 1, int(lastIndex) + 1}; // indices are whole numbers
    const double xScale = (plot.width() - 1) / lastIndex;
    for (int k = 0; k < bottom.Count && points > 0; ++k) {
        const double index = bottom.First + k * bottom.Step;
        // Truncated the same way as the columns in SeriesPolyline, so the grid line meets the
        // values of that index.
        const int x = plot.left() + int(index * xScale);
        painter.setPen(grid);
        painter.drawLine(x, plot.top(), x, plot.bottom() - 1);
        painter.setPen(axis);
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + kTickLength);
        const QString text = TickText(index, bottom.Step);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRect(x - width, plot.bottom() + kTickLength + kLabelGap, 2 * width, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.setPen(axis);
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
}
