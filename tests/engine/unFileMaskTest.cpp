#include "unFileMask.h"

#include <gtest/gtest.h>

TEST(FileMask, Matching)
{
    struct Case {
        const char* mask;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        // literals, letter case ignored
        {"abc", "abc", true},
        {"abc", "ABC", true},
        {"ABC", "abc", true},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"", "", true},
        {"", "a", false},
        // question mark: exactly one character
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"???", "ab", false},
        {"?", "", false},
        // star: any run, the empty one too
        {"*", "", true},
        {"*", "anything", true},
        {"a*", "a", true},
        {"*.csv", "table.csv", true},
        {"*.csv", "table.csv.bak", false},
        {"*.*", "noextension", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXcYYb", false},
        {"*ab", "aab", true},          // the star has to give back what it took
        {"*a*a*a*", "aaa", true},
        {"*a*a*a*", "aa", false},
        {"**x", "x", true},
        {"*?", "", false},
        {"*?", "z", true},
        // sets
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[abc]", "B", true},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[A-C]", "b", true},
        {"[_-z]", "Q", true},           // the lower case of Q lies in the range
        {"[0-9][0-9]", "42", true},
        {"[0-9][0-9]", "4a", false},
        {"[!0-9]*", "x1", true},
        {"[!0-9]*", "1x", false},
        {"[!a]", "A", false},
        {"[!a]", "", false},            // a set always takes one character
        {"[*?[]", "?", true},           // special characters stand for themselves in a set
        {"[*?[]", "a", false},
        {"[ac-eg]", "d", true},
        {"[ac-eg]", "f", false},
        {"[ac-eg]", "g", true},
        // "]" and "!" outside a set are ordinary characters
        {"a]", "a]", true},
        {"!a", "!a", true},
        // non-ASCII letters fold one unit at a time
        {"straße*", "STRAßE 1", true},
        {"ÄÖÜ", "äöü", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.text), QString::fromUtf8(c.mask)), c.matches)
            << "mask '" << c.mask << "' text '" << c.text << "'";
    }
}

TEST(FileMask, InvalidMasksNameThePositionOfTheFault)
{
    struct Case {
        const char* mask;
        int position;
    };
    const Case cases[] = {
        {"[", 2},        // unclosed: the position after the end
        {"ab[cd", 6},
        {"[!", 3},
        {"[]", 2},       // empty set: the position of its "]"
        {"x[!]", 4},
        {"[-a]", 2},     // "-" without a first end
        {"[!-a]", 3},
        {"[a-]", 3},     // "-" without a second end
        {"[a-", 3},
        {"[a-c-e]", 5},  // a range cannot be the first end of another
        {"[z-a]", 3},    // reversed range
    };
    for (const Case& c : cases) {
        const QString mask = QString::fromUtf8(c.mask);
        try {
            TFileMask compiled(mask);
            ADD_FAILURE() << "no error for '" << c.mask << "'";
        } catch (const EMaskError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(c.position));
        }
    }
}

TEST(FileMask, MessageKeepsPercentSignsOfTheMask)
{
    EXPECT_EQ(EMaskError(QStringLiteral("%2["), 3).Message(), QStringLiteral("'%2[' is an invalid mask at (3)"));
}

TEST(FileMask, CompiledMaskMatchesManyTexts)
{
    const TFileMask mask(QStringLiteral("r?c*[0-9]"));
    EXPECT_TRUE(mask.Matches(u"rec 1"));
    EXPECT_TRUE(mask.Matches(u"RoC9"));
    EXPECT_FALSE(mask.Matches(u"rec"));
    EXPECT_FALSE(mask.Matches(u"rc1"));
}
