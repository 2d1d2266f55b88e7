/*
 * Draws edges, arrow buttons and themed buttons into small in-memory images and checks what came
 * out. Each drawing test hands a lambda to one helper, which floods the image with magenta first,
 * so a pixel that is still magenta was not painted. Classic parts are checked pixel by pixel
 * against system colours; themed parts are mostly compared as whole images, with one another or
 * with an unpainted one, so no exact look is laid down for them. The last test flips the switch
 * between the two looks and leaves it on.
 */
#include "baThemes.h"

#include "cuSystemColors.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

template <typename Draw>
QImage Render(QSize size, Draw draw)
{
    // The format has no alpha, so every pixel reads back opaque and compares equal to an opaque
    // QColor.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    draw(painter);
    // Painting has to be finished before the image is handed out, as no painter may still be
    // active on it then.
    painter.end();
    return image;
}

TEST(Themes, ColorToQColorReadsRedGreenBlueAndResolvesSystemColours)
{
    // Red is in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33, the reverse
    // of the usual RRGGBB reading.
    EXPECT_EQ(ColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(ColorToQColor(clBtnFace), ColorToQColor(ColorToRGB(clBtnFace)));
}

// One DrawEdge call and the colours it must leave at six places of a 6 by 6 rectangle.
struct TEdgeCase {
    const char* name;
    unsigned edge;
    unsigned flags;
    // Colours at the outer top-left, outer top-right corner, outer bottom-left corner, inner
    // top-left, inner bottom-right and the middle.
    TColor outerTopLeft, topRight, bottomLeft, innerTopLeft, innerBottomRight, middle;
};

// The top right and bottom left corners belong to two sides each; in the raised and sunken cases
// they take the colour of the right and bottom sides. The flat case has a single ring, so its
// inner places already show the face colour.
const TEdgeCase kEdgeCases[] = {
    {"raised", EDGE_RAISED, BF_RECT | BF_MIDDLE, cl3DLight, cl3DDkShadow, cl3DDkShadow,
     clBtnHighlight, clBtnShadow, clBtnFace},
    {"sunken", EDGE_SUNKEN, BF_RECT | BF_MIDDLE, clBtnShadow, clBtnHighlight, clBtnHighlight,
     cl3DDkShadow, cl3DLight, clBtnFace},
    {"raised flat", EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_FLAT, clBtnShadow, clBtnShadow,
     clBtnShadow, clBtnFace, clBtnFace, clBtnFace},
};

TEST(Themes, DrawEdgePutsEachRingOnItsPixels)
{
    for (const TEdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        // The rectangle covers pixels 1 to 6 of 0 to 7, leaving a margin that shows any drawing
        // outside it. The outer ring is at 1 and 6, the inner one at 2 and 5, and the middle is 3
        // to 4.
        const QImage image = Render(QSize(8, 8), [&](QPainter& p) { DrawEdge(p, QRect(1, 1, 6, 6), c.edge, c.flags); });
        EXPECT_EQ(Pixel(image, 0, 0), QColor(Qt::magenta)); // outside stays untouched
        EXPECT_EQ(Pixel(image, 7, 7), QColor(Qt::magenta));
        EXPECT_EQ(Pixel(image, 1, 1), ColorToQColor(c.outerTopLeft));
        EXPECT_EQ(Pixel(image, 6, 1), ColorToQColor(c.topRight));
        EXPECT_EQ(Pixel(image, 1, 6), ColorToQColor(c.bottomLeft));
        EXPECT_EQ(Pixel(image, 2, 2), ColorToQColor(c.innerTopLeft));
        EXPECT_EQ(Pixel(image, 5, 5), ColorToQColor(c.innerBottomRight));
        EXPECT_EQ(Pixel(image, 3, 4), ColorToQColor(c.middle));
    }
}

TEST(Themes, DrawEdgeDrawsOnlyTheChosenSides)
{
    // BF_MIDDLE is not given and only the top side is asked for, so the left and bottom sides must
    // keep the magenta.
    const QImage image = Render(QSize(6, 6), [](QPainter& p) { DrawEdge(p, QRect(0, 0, 6, 6), BDR_RAISEDOUTER, BF_TOP); });
    EXPECT_EQ(Pixel(image, 3, 0), ColorToQColor(cl3DLight));
    EXPECT_EQ(Pixel(image, 0, 3), QColor(Qt::magenta));
    EXPECT_EQ(Pixel(image, 3, 5), QColor(Qt::magenta));
}

TEST(Themes, ClassicArrowButtonMovesItsArrowWhilePushed)
{
    const QRect rect(0, 0, 16, 16);
    const QColor arrow = ColorToQColor(clBtnText);
    const QImage normal = Render(rect.size(), [&](QPainter& p) { DrawClassicArrowButton(p, rect, adDown, false); });
    const QImage pushed = Render(rect.size(), [&](QPainter& p) { DrawClassicArrowButton(p, rect, adDown, true); });
    // The arrow's tip lies below its base line, centred; pushed, one pixel down and right.
    EXPECT_EQ(Pixel(normal, 7, 9), arrow);
    // The base line reaches out to x 4 in row 6 and the tip is at x 7 in row 9; x 4 in row 9 is
    // therefore beside the arrow.
    EXPECT_EQ(Pixel(normal, 4, 6), arrow);
    EXPECT_NE(Pixel(normal, 4, 9), arrow);
    EXPECT_EQ(Pixel(pushed, 8, 10), arrow);
    EXPECT_EQ(Pixel(pushed, 0, 0), ColorToQColor(clBtnShadow));
    EXPECT_EQ(Pixel(normal, 0, 0), ColorToQColor(cl3DLight));

    // The right arrow is the down arrow with x and y swapped: the tip moves from (7, 9) to (9, 7).
    const QImage right = Render(rect.size(), [&](QPainter& p) { DrawClassicArrowButton(p, rect, adRight, false); });
    EXPECT_EQ(Pixel(right, 9, 7), arrow);
    EXPECT_EQ(Pixel(right, 6, 4), arrow);
    EXPECT_NE(Pixel(right, 9, 4), arrow);
}

TEST(Themes, ThemedButtonsFollowTheirPartAndState)
{
    QPushButton widget;
    const QRect rect(0, 0, 20, 20);
    auto render = [&](TThemedButton part, TThemedState state) {
        return Render(rect.size(), [&](QPainter& p) { DrawThemedButton(p, &widget, part, state, rect); });
    };
    const QImage normal = render(tbPushButton, tsNormal);
    EXPECT_NE(normal.pixelColor(10, 10), QColor(Qt::magenta));
    EXPECT_NE(render(tbPushButton, tsPressed), normal);
    EXPECT_NE(render(tbComboDropDown, tsNormal), normal);
    EXPECT_NE(render(tbScrollArrowRight, tsNormal), render(tbComboDropDown, tsNormal));
    EXPECT_NE(render(tbComboDropDown, tsDisabled), render(tbComboDropDown, tsNormal));
}

TEST(Themes, HeaderToolAndStatusPartsByState)
{
    const QRect rect(0, 0, 24, 16);
    auto render = [&](TThemedButton part, TThemedState state) {
        // No widget is passed here, unlike in the test before, so drawing must also work with a
        // null one.
        return Render(rect.size(), [&](QPainter& p) { DrawThemedButton(p, nullptr, part, state, rect); });
    };
    const QImage untouched = Render(rect.size(), [](QPainter&) {});
    EXPECT_NE(render(tbHeaderItem, tsNormal), untouched);
    EXPECT_NE(render(tbHeaderItem, tsPressed), render(tbHeaderItem, tsNormal));
    EXPECT_EQ(render(tbToolButton, tsNormal), untouched); // flat until hot or down
    EXPECT_NE(render(tbToolButton, tsHot), untouched);
    EXPECT_NE(render(tbToolButton, tsChecked), render(tbToolButton, tsHot));
    EXPECT_NE(render(tbStatusPane, tsNormal), untouched);
    EXPECT_NE(render(tbPushButton, tsDefaulted), render(tbPushButton, tsNormal));
}

TEST(Themes, SwitchBetweenThemedAndClassic)
{
    // Stops before anything is changed if themes are not on to begin with. The switch is shared
    // with the other tests, hence it is on again at the end.
    ASSERT_TRUE(ThemesEnabled());
    SetThemesEnabled(false);
    EXPECT_FALSE(ThemesEnabled());
    SetThemesEnabled(true);
    EXPECT_TRUE(ThemesEnabled());
}

} // namespace
