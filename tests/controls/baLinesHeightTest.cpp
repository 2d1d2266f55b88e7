/*
 * Checks that the height for a number of text lines grows by the font's line height, plus 8 pixels
 * added once.
 */
#include "baLinesHeight.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(LinesHeight, IsLinesOfTheFontPlusEightBorderPixels)
{
    for (int pointSize : {8, 11, 20}) {
        QFont font(QStringLiteral("DejaVu Sans"), pointSize);
        const int line = QFontMetrics(font).height();
        for (int n : {1, 2, 5, 32}) EXPECT_EQ(LinesHeight(font, n), n * line + 8) << pointSize << " " << n;
    }
}
