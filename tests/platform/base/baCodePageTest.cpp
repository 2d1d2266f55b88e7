#include "baCodePage.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct TDecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
    bool utf8;
};

void PrintTo(const TDecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeAnsiTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeAnsiTest, DecodesUtf8OrFallsBackToWindows1252)
{
    const TDecodeCase& c = GetParam();
    EXPECT_EQ(IsValidUtf8(c.bytes.constData(), c.bytes.size()), c.utf8);
    EXPECT_EQ(DecodeAnsi(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    CodePage, DecodeAnsiTest,
    testing::Values(
        TDecodeCase{"ascii", "Name;Age\r\n", u"Name;Age\r\n"_qs, true},
        TDecodeCase{"empty", "", QString(), true},
        TDecodeCase{"utf8_two_bytes", "M\xC3\xBCller", u"M\u00FCller"_qs, true},
        TDecodeCase{"utf8_three_bytes", "\xE2\x82\xAC 5", u"\u20AC 5"_qs, true},
        TDecodeCase{"utf8_four_bytes", "\xF0\x9F\x98\x80", QString::fromUcs4(U"\U0001F600"), true},
        TDecodeCase{"cp1252_latin1_range", "M\xFCller \xE9t\xE9", u"M\u00FCller \u00E9t\u00E9"_qs, false},
        TDecodeCase{"cp1252_high_range", "\x80 \x93x\x94 \x8A\x9F", u"\u20AC \u201Cx\u201D \u0160\u0178"_qs, false},
        TDecodeCase{"cp1252_unassigned", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"_qs, false},
        TDecodeCase{"overlong_two_bytes", "\xC0\xAF", u"\u00C0\u00AF"_qs, false},
        TDecodeCase{"overlong_three_bytes", "\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"_qs, false},
        TDecodeCase{"surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"_qs, false},
        TDecodeCase{"above_unicode", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"_qs, false},
        TDecodeCase{"truncated_at_end", "ab\xE2\x82", u"ab\u00E2\u201A"_qs, false},
        TDecodeCase{"lone_continuation", "a\x80z", u"a\u20ACz"_qs, false},
        TDecodeCase{"bad_continuation", "\xC3(", u"\u00C3("_qs, false},
        // Sequence by sequence: one stray byte leaves the valid sequences around it UTF-8.
        TDecodeCase{"utf8_with_stray_byte", "caf\xC3\xA9 \xE9t\xE9 \xE2\x82\xAC\x80", u"caf\u00E9 \u00E9t\u00E9 \u20AC\u20AC"_qs, false},
        TDecodeCase{"cut_sequence_before_valid_one", "\xE2\x82\xC3\xBC", u"\u00E2\u201A\u00FC"_qs, false},
        // The whole text's evidence: stray bytes that outnumber it make Windows-1252 throughout,
        // the letters that form UTF-8 before a no-break space, « or » by chance included.
        TDecodeCase{"cp1252_with_chance_sequences", "\xAB Le caf\xE9\xA0\xBB d\xE9j\xE0\xA0\xBB",
                    u"\u00AB Le caf\u00E9\u00A0\u00BB d\u00E9j\u00E0\u00A0\u00BB"_qs, false},
        TDecodeCase{"cp1252_dotted_capital", "\xC4\xB1\x35 Caf\xE9", u"\u00C4\u00B1\x35 Caf\u00E9"_qs, false},
        TDecodeCase{"cyrillic_utf8_with_stray_bytes", "\xD0\x96\xD0\x96 \xE9", u"\u0416\u0416 \u00E9"_qs, false}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.name); });

TEST(CodePage, MixedBytesBecomeValidUtf8)
{
    QByteArray out("x");
    EXPECT_FALSE(AppendMixedAsUtf8("\xE9t\xE9", 3, out)); // plain Windows-1252
    EXPECT_EQ(out, QByteArray("x\xC3\xA9t\xC3\xA9"));
    out.clear();
    EXPECT_TRUE(AppendMixedAsUtf8("\xE2\x82\xAC\x80", 4, out));
    EXPECT_EQ(out, QByteArray("\xE2\x82\xAC\xE2\x82\xAC"));
}

TEST(CodePage, Windows1252IsLatin1AboveA0)
{
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        EXPECT_EQ(DecodeWindows1252(&c, 1), QString(QChar(byte))) << byte;
    }
}

TEST(CodePage, Windows1252RoundTripsEveryByte)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte) all[byte] = static_cast<char>(byte);
    const QString text = DecodeWindows1252(all.constData(), all.size());
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeWindows1252(text), all);
}

TEST(CodePage, Windows1252MarksEachMissingCharacterOnce)
{
    const QString text = u"a\u65E5\u672C"_qs + QString::fromUcs4(U"\U0001F600") + u"\u20AC"_qs;
    bool lost = false;
    EXPECT_EQ(EncodeWindows1252(text, &lost), QByteArray("a???\x80"));
    EXPECT_TRUE(lost);
}

// A question mark of the text itself, or a surrogate half without its pair, is no loss
// the first way and is the second.
TEST(CodePage, Windows1252TellsWhetherCharactersWereLost)
{
    const std::pair<QString, bool> cases[] = {
        {u"Caf\u00E9 \u20AC?"_qs, false}, {QString(), false}, {u"\u041C"_qs, true}, {QString(QChar(0xD800)), true}};
    for (const auto& [text, expected] : cases) {
        bool lost = !expected;
        EncodeWindows1252(text, &lost);
        EXPECT_EQ(lost, expected) << text.toStdString();
    }
}

TEST(CodePage, AnsiIsUtf8WithoutLoss)
{
    const QString text = u"Stra\u00DFe \u20AC \u65E5"_qs + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EncodeAnsi(text), text.toUtf8());
    EXPECT_EQ(DecodeAnsi(EncodeAnsi(text)), text);
}

} // namespace
