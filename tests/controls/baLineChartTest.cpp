#include "baLineChart.h"

#include <QImage>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

TEST(LineChartTicks, TicksAreRoundValuesInsideTheRange)
{
    const struct {
        double min, max;
        int maxTicks;
        double first, step;
        int count;
    } cases[] = {
        {0, 100, 6, 0, 20, 6},     {3, 97, 6, 20, 20, 4},   {-1, 1, 5, -1, 0.5, 5},
        {0, 999999, 10, 0, 200000, 5}, {0.1, 0.35, 6, 0.1, 0.05, 6}, {5, 5, 6, 5, 1, 1},
    };
    for (const auto& c : cases) {
        const TAxisTicks ticks = RoundTicks(c.min, c.max, c.maxTicks);
        EXPECT_DOUBLE_EQ(ticks.First, c.first) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(ticks.Step, c.step) << c.min << ".." << c.max;
        EXPECT_EQ(ticks.Count, c.count) << c.min << ".." << c.max;
    }
    EXPECT_EQ(TickText(0.1 + 0.2, 0.1), "0.3");
    EXPECT_EQ(TickText(-1e-17, 0.5), "0");
    EXPECT_EQ(TickText(200000, 200000), "200000");
}

// Values near the largest double: their range passes what a double holds, yet the axis has
// round labels and the line spans the plot.
TEST(LineChart, ValuesNearTheLargestNumberAreScaledWithoutOverflow)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    const std::vector<double> values{-1e300, 1e308, kLargest, -5, 1e-300, 0};
    TLineChart chart;
    chart.resize(400, 300);
    chart.AddSeries(values);
    EXPECT_EQ(chart.MinValue(), -1e300);
    EXPECT_EQ(chart.MaxValue(), kLargest);
    const struct {
        double min, max;
    } ranges[] = {{-1e300, kLargest}, {-kLargest, kLargest}, {-kLargest, 0}};
    for (const auto& r : ranges)
        for (const int maxTicks : {2, 10}) {
            const TAxisTicks ticks = RoundTicks(r.min, r.max, maxTicks);
            EXPECT_GE(ticks.Count, maxTicks == 10 ? 2 : 1) << r.min << ".." << r.max << " " << maxTicks;
            EXPECT_LE(ticks.Count, maxTicks) << r.min << ".." << r.max << " " << maxTicks;
            for (int k = 0; k < ticks.Count; ++k) {
                const long double tick = ticks.First + k * ticks.Step;
                EXPECT_TRUE(tick >= r.min && tick <= r.max) << r.min << ".." << r.max << " " << k;
                const QString text = TickText(tick, ticks.Step);
                EXPECT_TRUE(std::isfinite(text.toDouble())) << text.toStdString();
            }
        }
    const QRect plot(0, 0, 6, 101);
    const std::vector<QPointF> points = SeriesPolyline(values, values.size(), plot, -1e300, kLargest);
    ASSERT_EQ(points.size(), values.size());
    EXPECT_NEAR(points[2].y(), 0, 1e-9); // the largest at the top
    EXPECT_NEAR(points[1].y(), 100 - 100 / 1.7976931348623157, 1e-4);
    for (const size_t i : {0, 3, 4, 5}) EXPECT_NEAR(points[i].y(), 100, 1e-6) << i; // the rest at the bottom
    // A flat series of the largest number, or of infinities alone, still has a height.
    for (const double flat : {kLargest, -kLargest, std::numeric_limits<double>::infinity()}) {
        chart.ClearSeries();
        chart.AddSeries({flat, flat});
        EXPECT_LT(chart.MinValue(), chart.MaxValue()) << flat;
        EXPECT_TRUE(std::isfinite(chart.MinValue()) && std::isfinite(chart.MaxValue())) << flat;
    }
}

TEST(LineChartPolyline, FewPointsArePointsAndManyBecomeOneSpanAColumn)
{
    const QRect plot(10, 0, 5, 101); // columns 10..14, values 0..100 from y 100 up to y 0
    EXPECT_EQ(SeriesPolyline({1, 0, 3}, 3, QRect(0, 0, 3, 4), 0, 3),
              (std::vector<QPointF>{{0.5, 2}, {1.5, 3}, {2.5, 0}}));
    EXPECT_EQ(SeriesPolyline({50}, 1, plot, 0, 100), (std::vector<QPointF>{{12.5, 50}}));
    // Nine values over five columns: two a column, the lowest and highest of each kept in
    // the order first, lowest, highest, last.
    const std::vector<QPointF> points = SeriesPolyline({0, 100, 20, 30, 40, 10, 0, 0, 100}, 9, plot, 0, 100);
    EXPECT_EQ(points, (std::vector<QPointF>{{10.5, 100}, {10.5, 0}, {11.5, 80}, {11.5, 70}, {12.5, 60},
                                            {12.5, 90}, {13.5, 100}, {14.5, 0}}));
    EXPECT_TRUE(SeriesPolyline({}, 5, plot, 0, 1).empty());
    // A shorter series keeps the indices of the axis: two values of nine take its first
    // two ninths.
    EXPECT_EQ(SeriesPolyline({0, 100}, 9, plot, 0, 100), (std::vector<QPointF>{{10.5, 100}, {10.5, 0}}));
}

TEST(LineChartPolyline, AMillionValuesGiveAtMostFourPointsAColumn)
{
    std::vector<double> values(1000000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i % 1000);
    const std::vector<QPointF> points = SeriesPolyline(values, values.size(), QRect(0, 0, 800, 400), 0, 999);
    EXPECT_LE(points.size(), 4u * 800);
    EXPECT_GE(points.size(), 800u);
}

TEST(LineChart, DrawsEachSeriesInItsColourOnWhite)
{
    TLineChart chart;
    chart.resize(300, 200);
    chart.AddSeries({1, 5, 2, 8});
    chart.AddSeries({3, 3, 3, 3});
    EXPECT_EQ(chart.MinValue(), 1);
    EXPECT_EQ(chart.MaxValue(), 8);
    const QImage image = chart.grab().toImage();
    int first = 0;
    int second = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Antialiased lines blend with the white: told apart by the stronger channel of
            // the blue first colour and the red second one.
            const QColor pixel = image.pixelColor(x, y);
            first += pixel.blue() > pixel.red() + 30;
            second += pixel.red() > pixel.blue() + 30;
        }
    EXPECT_GT(first, 50);
    EXPECT_GT(second, 50);
    EXPECT_EQ(image.pixel(1, 1) | 0xFF000000, QColor(Qt::white).rgb());
    EXPECT_GT(TLineChart::SeriesColor(0).blue(), TLineChart::SeriesColor(0).red());
    EXPECT_GT(TLineChart::SeriesColor(1).red(), TLineChart::SeriesColor(1).blue());
    chart.ClearSeries();
    EXPECT_EQ(chart.SeriesCount(), 0);
}

} // namespace
