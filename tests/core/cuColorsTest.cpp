/*
 * Checks the conversion between TColor values and text in both directions, and the lookup of
 * system colours. A TColor holds red in its lowest byte while the text starts with red, so the
 * byte order is reversed on the way: 0x563412 becomes "123456". System colours are resolved to
 * plain ones before they are turned into text, through a resolver that is shared by the whole
 * program.
 */
#include "cuColors.h"
#include "cuSystemColors.h"

#include <gtest/gtest.h>

namespace {

struct TColorToTextCase {
    TColor color;
    bool useNames;
    bool hash;
    const char* text;
};

TEST(ColorToText, NamesDigitsAndHash)
{
    // A name wins over the hash sign when both are asked for. System colours come out as digits
    // even with names on, as their resolved values here have no name.
    const TColorToTextCase cases[] = {
        {0x0000FF, true, false, "Red"},
        {0x0000FF, false, false, "FF0000"},
        {0x0000FF, false, true, "#FF0000"},
        {0x0000FF, true, true, "Red"},
        {0x563412, true, false, "123456"},
        {0x0A0B0C, false, true, "#0C0B0A"},
        {0xC0C0C0, true, false, "Silver"},
        {0x000000, true, false, "Black"},
        {0x000000, false, false, "000000"},
        {clBtnFace, true, false, "F0F0F0"},
        {clInfoBk, false, true, "#FFFFE1"},
    };
    for (const TColorToTextCase& c : cases)
        EXPECT_EQ(ColorToText(c.color, c.useNames, c.hash), QString::fromLatin1(c.text))
            << std::hex << c.color << " names " << c.useNames << " hash " << c.hash;
}

struct TTextToColorCase {
    const char* text;
    bool ok;
    TColor color;
};

TEST(TryTextToColor, DigitsInEitherCaseAndNamesInAnyCase)
{
    // Exactly six digits are needed, with or without the hash sign. Signs, prefixes and blanks
    // around the text are refused, not skipped.
    const TTextToColorCase cases[] = {
        {"#ff0000", true, 0x0000FF},
        {"#FF0000", true, 0x0000FF},
        {"ff0000", true, 0x0000FF},
        {"ABCDEF", true, 0xEFCDAB},
        {"#0c0B0a", true, 0x0A0B0C},
        {"red", true, 0x0000FF},
        {"RED", true, 0x0000FF},
        {"fUcHsIa", true, 0xFF00FF},
        {"Aqua", true, 0xFFFF00},
        {"#ff000", false, 0},
        {"ff000", false, 0},
        {"#ff00000", false, 0},
        {"#gg0000", false, 0},
        {"+f0000", false, 0},
        {"0xff00", false, 0},
        {" Red", false, 0},
        {"Red ", false, 0},
        {"", false, 0},
        {"#", false, 0},
        {"SkyBlue", false, 0},
    };
    for (const TTextToColorCase& c : cases) {
        // A value that no case expects, so a failed conversion can be seen to leave the variable
        // untouched.
        TColor color = 0x123456;
        EXPECT_EQ(TryTextToColor(QString::fromLatin1(c.text), color), c.ok) << c.text;
        EXPECT_EQ(color, c.ok ? c.color : 0x123456) << c.text;
    }
}

TEST(TextToColor, FallsBackToTheDefault)
{
    EXPECT_EQ(TextToColor(QStringLiteral("Navy"), 7), 0x800000);
    // The whole text has to be a name; a known name at its start is not enough.
    EXPECT_EQ(TextToColor(QStringLiteral("navyblue"), 7), 7);
}

TEST(ColorToText, EveryNameReadsBack)
{
    for (const char* name : {"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                             "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"}) {
        // Six hex digits never give -1, so it marks a name that was not recognised.
        const TColor color = TextToColor(QString::fromLatin1(name), -1);
        EXPECT_NE(color, -1) << name;
        EXPECT_EQ(ColorToText(color, true, false), QString::fromLatin1(name));
        EXPECT_EQ(TextToColor(ColorToText(color, false, true), -1), color) << name;
    }
}

// Index 15 is the one behind clBtnFace; every other index gives black.
TColor TestResolver(int index)
{
    return index == 15 ? 0x332211 : 0;
}

TEST(SystemColors, ResolveThroughTheInstalledResolver)
{
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clHighlight), 0xFF9933);
    // An index without a colour of its own resolves to 0.
    EXPECT_EQ(ColorToRGB(SystemColor(200)), 0);

    SetSystemColorResolver(TestResolver);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x332211);
    EXPECT_EQ(ColorToText(clBtnFace, true, true), QStringLiteral("#112233"));
    // A null resolver brings the built-in colours back. Without this, later tests in the same
    // process that expect F0F0F0 for clBtnFace would fail.
    SetSystemColorResolver(nullptr);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
}

} // namespace
