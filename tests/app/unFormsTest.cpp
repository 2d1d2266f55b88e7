#include "unForms.h"

#include "cuKnot.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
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
