/*
 * Checks a detector of right-to-left characters and a wrapper that encloses a text in a pair of
 * isolate marks, both on plain QString input.
 */
#include "cuTextDirection.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDirection, RightToLeftCharactersAndMarksAreFound)
{
    // Detection has to work on whole code points: U+10900 takes two UTF-16 units in a QString, and
    // neither unit alone tells its direction. The emoji also takes two units but must stay false.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QStringLiteral("Oak, 1990 (old) /a/b"), false},
        {QStringLiteral("\u00E9t\u00E9 \u0416\u0443\u043A \u4E00"), false},
        {QStringLiteral("Oak \u05E9\u05DC\u05D5\u05DD"), true},        // Hebrew
        {QStringLiteral("\u0645\u062D\u0645\u062F 4"), true},           // Arabic
        {QStringLiteral("12 \u0661\u0662"), true},                      // Arabic-Indic digits
        {QStringLiteral("a\u200Fb"), true},                             // the right-to-left mark
        {QStringLiteral("x\u2067y\u2069"), true},                       // a right-to-left isolate
        {QString::fromUcs4(U"Tablet \U00010900\U00010901"), true},     // Phoenician, past the first plane
        {QString::fromUcs4(U"\U0001F600 smile"), false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HasRightToLeftText(text), expected) << text.toStdString();
}

TEST(TextDirection, AnIsolatedPartIsWrappedInFirstStrongIsolateMarks)
{
    EXPECT_EQ(DirectionIsolated(QStringLiteral("/a/b.csv")), QStringLiteral("\u2068/a/b.csv\u2069"));
    // An empty part still gets both marks.
    EXPECT_EQ(DirectionIsolated(QString()), QStringLiteral("\u2068\u2069"));
}

} // namespace
