/*
 * Converts a font spec to a QFont and back and checks which fields survive. A QFont holds neither
 * colour nor charset, so QFontToFontSpec takes these two from the spec given as its second
 * argument.
 */
#include "baFonts.h"

#include <gtest/gtest.h>

namespace {

TEST(Fonts, NameSizeAndStylesGoBothWaysColourAndCharsetStay)
{
    TFontSpec spec;
    spec.Name = QStringLiteral("DejaVu Sans");
    spec.Size = 11;
    spec.Style = TFontSpec::fsBold | TFontSpec::fsUnderline;
    spec.Color = 0x0000FF;
    spec.Charset = 204;
    const QFont font = FontSpecToQFont(spec);
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    EXPECT_EQ(QFontToFontSpec(font, spec), spec);

    QFont other(QStringLiteral("DejaVu Serif"));
    other.setPointSize(14);
    other.setItalic(true);
    other.setStrikeOut(true);
    // The spec passed in differs in name, size and style, so those must come from the font.
    const TFontSpec taken = QFontToFontSpec(other, spec);
    EXPECT_EQ(taken.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(taken.Size, 14);
    EXPECT_EQ(taken.Style, TFontSpec::fsItalic | TFontSpec::fsStrikeOut);
    EXPECT_EQ(taken.Color, 0x0000FF);
    EXPECT_EQ(taken.Charset, 204);
}

TEST(Fonts, APixelSizedFontGivesPointsAtNinetySixPixelsAnInch)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Setting pixels leaves pointSize() at -1, so the size must be calculated: 16 * 72 / 96 = 12.
    font.setPixelSize(16);
    EXPECT_EQ(QFontToFontSpec(font).Size, 12);
}

} // namespace
