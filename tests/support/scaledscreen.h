#pragma once

// Painting on scaled screens. Qt fixes a screen's scale when the application starts, so a
// test that must see a scale of 1.5 or 2 runs itself again in a child process whose screens
// have that scale (QT_SCALE_FACTOR), and passes when the child passes.

#include <QColor>
#include <QCoreApplication>
#include <QPixmap>
#include <QProcess>
#include <QWidget>
#include <QtMath>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ScaledScreen {

// The scales a high-resolution screen commonly has, besides 1.
inline const char* const kScales[] = {"1.5", "2"};

// Whether this process is such a child (its screens scaled).
inline bool InScaledChild()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
}

// Runs the current test in a child process on screens of that scale; its output is shown when
// it fails.
inline void ExpectPassesAtScale(const char* scale)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
    child.start(QCoreApplication::applicationFilePath(), {filter, QStringLiteral("--gtest_brief=1")});
    // A watchdog against a hang, not a measure of speed.
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "at scale " << scale << ":\n"
        << output.toStdString();
}

// In the parent process: the test again at every scale. The caller then checks scale 1 itself.
inline void ExpectPassesAtEveryScale()
{
    if (InScaledChild()) return;
    for (const char* scale : kScales) ExpectPassesAtScale(scale);
}

// A colour no control of ours paints with.
inline QColor Unpainted()
{
    return QColor(1, 254, 3);
}

// The widget and its children rendered at the screen's pixel ratio onto a surface of the
// Unpainted colour, without any background of Qt's: what stays Unpainted, the widgets' own
// painting left out.
inline QImage RenderOnUnpainted(QWidget& widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Unpainted());
    widget.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap.toImage();
}

// The pixels of the image (device pixels) inside the rectangle given in the widget's own
// (device-independent) pixels that fit the test.
inline int CountPixels(const QImage& image, const QRect& logical, const std::function<bool(QRgb)>& test)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(QPoint(qCeil(logical.left() * ratio), qCeil(logical.top() * ratio)),
                       QPoint(qFloor((logical.right() + 1) * ratio) - 1, qFloor((logical.bottom() + 1) * ratio) - 1));
    int count = 0;
    for (int y = std::max(pixels.top(), 0); y <= std::min(pixels.bottom(), image.height() - 1); ++y)
        for (int x = std::max(pixels.left(), 0); x <= std::min(pixels.right(), image.width() - 1); ++x)
            if (test(image.pixel(x, y))) ++count;
    return count;
}

inline int UnpaintedPixels(const QImage& image, const QRect& logical)
{
    const QRgb unpainted = Unpainted().rgb();
    return CountPixels(image, logical, [unpainted](QRgb pixel) { return pixel == unpainted; });
}

} // namespace ScaledScreen
