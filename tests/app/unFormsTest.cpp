#include "unForms.h"

#include "cuKnot.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(FormPlacement, BoundsAreFittedInsideTheWorkArea)
{
    const QRect area(0, 30, 1000, 700);
    const struct {
        QRect bounds;
        QRect expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},   // fits: unchanged
        {{100, 100, 1600, 1200}, {0, 30, 1000, 700}},  // larger than the screen: the whole area
        {{700, 500, 400, 300}, {600, 430, 400, 300}},  // over the right and bottom edges: moved in
        {{-50, 0, 400, 300}, {0, 30, 400, 300}},       // above and left of it: moved in
        {{200, 100, 1200, 300}, {0, 100, 1000, 300}},  // too wide only
    };
    for (const auto& c : cases) EXPECT_EQ(FitRectInside(c.bounds, area), c.expected) << c.bounds.x();
    EXPECT_EQ(FitRectInside(QRect(5, 6, 70, 80), QRect()), QRect(5, 6, 70, 80));
}

// The window manager's frame (a title bar of 20, borders of 4) fits the work area with the
// client area inside it.
TEST(FormPlacement, TheFrameIsFittedInsideTheWorkArea)
{
    const QRect area(0, 0, 1600, 1000);
    const QMargins frame(4, 20, 4, 4);
    const struct {
        const char* name;
        QRect bounds;
        QRect expected;
    } cases[] = {
        {"fits", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"larger than the screen", {200, 150, 2400, 1500}, {4, 20, 1592, 976}},
        {"title bar above the screen", {100, 10, 400, 300}, {100, 20, 400, 300}},
        {"frame over the right and bottom edges", {1300, 800, 300, 200}, {1296, 796, 300, 200}},
    };
    for (const auto& c : cases) EXPECT_EQ(FitFrameInside(c.bounds, frame, area), c.expected) << c.name;
    EXPECT_EQ(FitFrameInside(QRect(5, 6, 70, 80), frame, QRect()), QRect(5, 6, 70, 80));
    EXPECT_EQ(FitFrameInside(QRect(-5, 6, 70, 80), QMargins(), area), FitRectInside(QRect(-5, 6, 70, 80), area));
}

// A remembered window as large as the screen at its top left corner: its frame, title bar and
// all, ends inside the work area, whether the window was framed before it was placed or only
// when it is shown afterwards.
TEST(FormPlacement, ARestoredWindowsFrameStaysOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto knot = MakeNode<TKnot>("MainForm");
    knot->WriteInteger(QStringLiteral("Left"), available.left());
    knot->WriteInteger(QStringLiteral("Top"), available.top());
    knot->WriteInteger(QStringLiteral("Width"), available.width());
    knot->WriteInteger(QStringLiteral("Height"), available.height());
    for (const bool shownBefore : {true, false}) {
        QWidget form;
        form.resize(200, 100);
        if (shownBefore) form.show();
        ReadFormPlacement(*knot, &form);
        form.show();
        QCoreApplication::processEvents();
        const QMargins frame = form.windowHandle()->frameMargins();
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(available.contains(form.geometry().marginsAdded(frame))) << shownBefore;
    }
}

// A size remembered on a larger screen (or one of a smaller scale) comes back inside the
// screen the window opens on, its title bar in reach.
TEST(FormPlacement, ARememberedSizeLargerThanTheScreenShrinks)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto knot = MakeNode<TKnot>("MainForm");
    knot->WriteInteger(QStringLiteral("Left"), available.left() + 10);
    knot->WriteInteger(QStringLiteral("Top"), available.top() + 10);
    knot->WriteInteger(QStringLiteral("Width"), available.width() * 2);
    knot->WriteInteger(QStringLiteral("Height"), available.height() * 2);
    QWidget form;
    form.resize(200, 100);
    ReadFormPlacement(*knot, &form);
    EXPECT_TRUE(available.contains(form.geometry())) << form.geometry().width() << "x" << form.geometry().height();
    EXPECT_EQ(form.size(), available.size());
}

} // namespace
