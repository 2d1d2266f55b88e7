/*
 * Tests the conversion between bytes and text in Windows code pages: recognising UTF-8, falling
 * back to a single-byte or double-byte page, encoding with a loss flag, and choosing the page from
 * the locale. Many of the tests are tables of bytes and expected text, run in a loop or as
 * parameters. Tests that switch the process's page share a fixture that resets the environment
 * afterwards. The last part parses a reference file into tables per page, decodes the pairs behind
 * each lead byte from 0x80 up, and compares them row by row through a count and a digest.
 */
#include "baCodePage.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <map>
#include <utility>

namespace {

struct TDecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
    // What IsValidUtf8 must say of the bytes as a whole: false also for a text whose valid
    // sequences are still decoded as UTF-8.
    bool utf8;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TDecodeCase. A failure then shows the case's name instead of a dump of the object.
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

// Bytes that form no UTF-8 are read one by one: a cut E2 82 gives U+00E2 and U+201A. A byte that
// Windows-1252 leaves unassigned, such as 0x81, becomes the control character of the same value.
// One sequence beside one stray byte (C4 B1, then E9) is read as Windows-1252 throughout, while
// two beside one (D0 96 twice, then E9) stay UTF-8. The lambda turns each name into part of a test
// name, so names must be unique and made of letters, digits and underscores.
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
    // The leading x shows that the result is appended to what the buffer already holds.
    QByteArray out("x");
    const TCodePage& page = TCodePage::Of(1252);
    EXPECT_FALSE(AppendMixedAsUtf8("\xE9t\xE9", 3, out, page)); // plain Windows-1252
    EXPECT_EQ(out, QByteArray("x\xC3\xA9t\xC3\xA9"));
    out.clear();
    // The first three bytes are the euro sign in UTF-8, and the stray 0x80 is the euro sign in
    // Windows-1252, so the same three bytes come out twice. The result is true here because a
    // UTF-8 sequence was kept, and false above, where each letter was read in the page.
    EXPECT_TRUE(AppendMixedAsUtf8("\xE2\x82\xAC\x80", 4, out, page));
    EXPECT_EQ(out, QByteArray("\xE2\x82\xAC\xE2\x82\xAC"));
}

TEST(CodePage, Windows1252IsLatin1AboveA0)
{
    // The range starts at 0xA0 because the bytes below it do not keep their value: 0x80, for one,
    // is U+20AC.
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
    // One character per byte, the unassigned bytes included; a dropped or merged byte would show
    // here before the comparison of the contents.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeWindows1252(text), all);
}

TEST(CodePage, Windows1252MarksEachMissingCharacterOnce)
{
    // The last but one character lies outside the basic plane and takes two QChars, yet it must
    // give a single question mark: two ideographs and this one make three marks, and the euro sign
    // after them is still found as 0x80.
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
        // Starts as the wrong answer, so an encoder that leaves the flag untouched fails for both
        // outcomes.
        bool lost = !expected;
        EncodeWindows1252(text, &lost);
        EXPECT_EQ(lost, expected) << text.toStdString();
    }
}

TEST(CodePage, AnsiIsUtf8WithoutLoss)
{
    // Holds characters that Windows-1252 lacks. They survive because EncodeAnsi writes UTF-8,
    // which DecodeAnsi recognises by its validity.
    const QString text = u"Stra\u00DFe \u20AC \u65E5"_qs + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(EncodeAnsi(text), text.toUtf8());
    EXPECT_EQ(DecodeAnsi(EncodeAnsi(text)), text);
}

// ---- The code page of the locale ----

TEST(CodePage, TheLocalesLanguageNamesItsWindowsCodePage)
{
    // The language alone does not always decide. Serbian is 1251 but 1250 with a Latin modifier or
    // script, and Chinese is 936 for CN and SG but 950 for TW, HK and Hant. Names may use a hyphen
    // or an underscore and may lack the encoding; C, POSIX and an empty name give 1252.
    const std::pair<const char*, int> cases[] = {
        {"ru_RU.UTF-8", 1251}, {"uk_UA.UTF-8", 1251}, {"bg_BG", 1251}, {"be_BY.UTF-8", 1251}, {"mk_MK", 1251},
        {"sr_RS.UTF-8", 1251}, {"sr_RS@latin", 1250}, {"sr_Latn_RS", 1250}, {"pl_PL.UTF-8", 1250}, {"cs_CZ", 1250},
        {"sk_SK", 1250}, {"hu_HU", 1250}, {"sl_SI", 1250}, {"hr_HR", 1250}, {"ro_RO", 1250}, {"sq_AL", 1250},
        {"bs_BA", 1250}, {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254}, {"az_AZ", 1254}, {"lt_LT", 1257},
        {"lv_LV", 1257}, {"et_EE", 1257}, {"he_IL.UTF-8", 1255}, {"ar_EG", 1256}, {"fa_IR", 1256}, {"ur_PK", 1256},
        {"vi_VN", 1258}, {"th_TH.UTF-8", 874}, {"ja_JP.UTF-8", 932}, {"zh_CN.UTF-8", 936}, {"zh_SG", 936},
        {"ko_KR.UTF-8", 949}, {"zh_TW.UTF-8", 950}, {"zh_HK", 950}, {"zh-Hant-TW", 950}, {"en_US.UTF-8", 1252},
        {"de_DE@euro", 1252}, {"pt-BR", 1252}, {"C", 1252}, {"C.UTF-8", 1252}, {"POSIX", 1252}, {"", 1252},
    };
    for (const auto& [name, page] : cases) EXPECT_EQ(CodePageOfLocaleName(QString::fromLatin1(name)), page) << name;
}

// The locale that decides the character type: LC_ALL, then LC_CTYPE, then LANG.
TEST(CodePage, TheSystemsCodePageComesFromTheCharacterTypesLocale)
{
    const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    QByteArray saved[3];
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, which lets the end of the test restore either state.
    for (int i = 0; i < 3; ++i) saved[i] = qgetenv(variables[i]);
    // Values stand in the order of the variables above, and an empty one means unset. In the
    // second row all three are set and LC_ALL wins, so pl_PL gives 1250 although the others ask
    // for 1251 and 932.
    const struct {
        const char* Values[3];
        int Page;
    } cases[] = {
        {{"", "ru_RU.UTF-8", "de_DE.UTF-8"}, 1251},
        {{"pl_PL.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"}, 1250},
        {{"", "", "ja_JP.UTF-8"}, 932},
        {{"", "", ""}, 1252},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            if (*c.Values[i]) qputenv(variables[i], c.Values[i]);
            else qunsetenv(variables[i]);
        }
        EXPECT_EQ(SystemAnsiCodePage(), c.Page) << c.Values[0] << "/" << c.Values[1] << "/" << c.Values[2];
    }
    // The environment belongs to the whole process, so later tests would see the last row's locale
    // without this. The loop above uses EXPECT, not ASSERT, so a mismatch does not skip the
    // restore.
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull()) qunsetenv(variables[i]);
        else qputenv(variables[i], saved[i]);
    }
}

// Bytes that are not UTF-8 are read in the code page of the process's formats; UTF-8 stays
// UTF-8 whatever it is.
class AnsiCodePageTest : public testing::Test {
protected:
    // UseAnsiCodePage changes state of the process; the fixture undoes it even when a test stops
    // at a failed assertion.
    void TearDown() override { ResetTestEnvironment(); }
};

TEST_F(AnsiCodePageTest, DecodesTheBytesOfEachCodePage)
{
    // In the 932 row the trail byte 0x7C is a vertical bar in ASCII and must not be split from its
    // lead 0x83. In the second 1251 row D0 96 is U+0416 as UTF-8 and C6 is the same letter in the
    // page, so one text shows both readings. The literal of the 1258 row is in two parts because
    // the hex escape would otherwise swallow the letter a.
    const struct {
        int Page;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {1251, "\xCF\xE5\xF2\xF0\xEE\xE2", u"\u041F\u0435\u0442\u0440\u043E\u0432"_qs}, // Петров
        {1250, "\xA3\xF3\x64\x9F", u"\u0141\u00F3d\u017A"_qs},                          // Łódź
        {1253, "\xC1\xE8\xDE\xED\xE1", u"\u0391\u03B8\u03AE\u03BD\u03B1"_qs},
        {1254, "\xDDstanbul \xF0", u"\u0130stanbul \u011F"_qs},
        {1257, "\xC0\xFEuolas", u"\u0104\u017Euolas"_qs},
        {1255, "\xF9\xEC\xE5\xED", u"\u05E9\u05DC\u05D5\u05DD"_qs},
        {1256, "\xDA\xD1\xC8\xED", u"\u0639\u0631\u0628\u064A"_qs},
        {1258, "\xF0" "a", u"\u0111a"_qs},
        {874, "\xE4\xB7\xC2", u"\u0E44\u0E17\u0E22"_qs},
        // Pairs of the double-byte pages, an ASCII trail byte among them.
        {932, "\x93\xFA\x96\x7B\x8C\xEA;\x83\x7C", u"\u65E5\u672C\u8A9E;\u30DD"_qs},
        {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"_qs},
        {949, "\xC7\xD1\xB1\xB9", u"\uD55C\uAD6D"_qs},
        {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"_qs},
        // A lead byte without its trail reads as the character of its value.
        {932, "a\x93", u"a\u0093"_qs},
        // UTF-8 stays UTF-8, and a UTF-8 text's stray byte is read in the page.
        {1251, "\xD0\x96\xD0\x96 \xC6", u"\u0416\u0416 \u0416"_qs},
        {1252, "\xCF\xE5", u"\u00CF\u00E5"_qs},
    };
    for (const auto& c : cases) {
        UseAnsiCodePage(c.Page);
        EXPECT_EQ(DecodeAnsi(c.Bytes), c.Text) << c.Page;
        // Shows that the page asked for is really in use and not the 1252 that stands in for an
        // unknown number.
        EXPECT_EQ(AnsiCodePage().Number(), c.Page);
    }
}

TEST_F(AnsiCodePageTest, EncodesInThePageAndTellsWhatWasLost)
{
    // A character the page lacks becomes one question mark and sets the flag: in 1251 the accented
    // letter of the second row is lost while the euro sign has its own byte, 0x88. The character
    // beyond the basic plane in the 936 row is again one mark, not two.
    const struct {
        int Page;
        QString Text;
        QByteArray Bytes;
        bool Lost;
    } cases[] = {
        {1251, u"\u041F\u0435\u0442\u0440\u043E\u0432 5"_qs, "\xCF\xE5\xF2\xF0\xEE\xE2 5", false},
        {1251, u"caf\u00E9 \u20AC"_qs, "caf? \x88", true},
        {932, u"\u65E5\u672C\u8A9E;\u30DD"_qs, "\x93\xFA\x96\x7B\x8C\xEA;\x83\x7C", false},
        {936, u"\u4E2D"_qs + QString::fromUcs4(U"\U0001F600"), "\xD6\xD0?", true},
        {1252, u"\u041F"_qs, "?", true},
        // Characters of several pairs: the standard set's pair, not a vendor's copy.
        {932, u"\u221A\u2252\u2235\uFFE2\u2160\u2116"_qs, "\x81\xE3\x81\xE0\x81\xE6\x81\xCA\x87\x54\x87\x82", false},
        {950, u"\u2550\u256D\u5341\u5345"_qs, "\xA2\xA4\xA2\x7E\xA4\x51\xA4\xCA", false},
    };
    for (const auto& c : cases) {
        bool lost = !c.Lost;
        EXPECT_EQ(TCodePage::Of(c.Page).Encode(c.Text, &lost), c.Bytes) << c.Page;
        EXPECT_EQ(lost, c.Lost) << c.Page;
    }
    // A cut never splits a pair.
    const QByteArray japanese = TCodePage::Of(932).Encode(u"a\u65E5\u672C"_qs);
    // The text is five bytes, one for the letter and two for each ideograph. A limit of 2 would
    // cut the first pair and gives 1, a limit of 4 would cut the second and gives 3. In a
    // single-byte page the limit itself fits.
    EXPECT_EQ(TCodePage::Of(932).FittingBytes(japanese, 2), 1);
    EXPECT_EQ(TCodePage::Of(932).FittingBytes(japanese, 4), 3);
    EXPECT_EQ(TCodePage::Of(1251).FittingBytes("abc", 2), 2);
}

TEST(CodePage, AnUnknownNumberIsWindows1252)
{
    // Of does not fail on a number it lacks; Number tells which page was really given. The
    // reference test below relies on this to notice a missing converter.
    EXPECT_EQ(TCodePage::Of(437).Number(), 1252);
    EXPECT_EQ(TCodePage::Of(65001).Number(), 1252);
}

// ---- The double-byte pages against a reference decoding ----
//
// tests/fixtures/codepages/double-byte.txt holds what Python's codecs make of every single
// byte and every pair of 932, 936, 949 and 950; scripts/make-codepage-reference.py writes it
// and tells its form. Its rows of pairs are digests, so that it stays small: a row that
// differs is printed in full, to compare with what the script prints for it.

struct TReferencePage {
    std::map<int, char16_t> Singles;          // the bytes that are one character
    std::map<int, QByteArray> Rows;           // per lead byte: "COUNT DIGEST"
    std::map<int, QList<QByteArray>> Full;    // a few rows' items in full
};

// A "page" line selects the table that the "single", "row" and "full" lines after it fill, so it
// must come first; lines with another first word are passed over. If the file does not open, the
// map comes back empty and the caller's check of its size stops the test.
std::map<int, TReferencePage> ReadReferencePages()
{
    QFile file(FixturePath("codepages/double-byte.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<int, TReferencePage> pages;
    TReferencePage* page = nullptr;
    const auto hex = [](const QByteArray& text) { return text.toInt(nullptr, 16); };
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words[0] == "page") {
            // Entries of a std::map stay where they are when others are added, so the pointer
            // holds until the next page line.
            page = &pages[words[1].toInt()];
        } else if (words[0] == "single") {
            for (const QByteArray& run : words.mid(1)) {
                // A run is FIRST-LAST=CODE or BYTE=CODE, all in hex; without a hyphen, first and
                // last are the same byte. A run A1-DF=FF61 would map A1 to FF61 and so on up to
                // DF, which is 3E further and gets FF9F.
                const QList<QByteArray> bytes = run.split('=')[0].split('-');
                const int first = hex(bytes[0]), last = hex(bytes.back()), code = hex(run.split('=')[1]);
                for (int byte = first; byte <= last; ++byte) page->Singles[byte] = char16_t(code + byte - first);
            }
        } else if (words[0] == "row") {
            // Joined in the form that RowSummary builds, so that the two compare as plain text.
            page->Rows[hex(words[1])] = words[2] + ' ' + words[3];
        } else if (words[0] == "full") {
            page->Full[hex(words[1])] = words.mid(2);
        }
    }
    return pages;
}

// The pairs that begin with lead and make one character in the page, as "TT=CCCC".
QList<QByteArray> PairItems(const TCodePage& page, int lead)
{
    QList<QByteArray> items;
    // All 256 trails are tried, so a pair the page wrongly accepts shows up as well as one it
    // misses. Only a result of 2, both bytes used, counts as a pair. In page 936 the lead D6 with
    // the trail D0 gives "D0=4E2D".
    for (int trail = 0; trail <= 0xFF; ++trail) {
        const uchar pair[2] = {uchar(lead), uchar(trail)};
        char16_t c = 0;
        if (page.CharAt(pair, 2, c) == 2)
            items << QByteArray::number(trail, 16).toUpper().rightJustified(2, '0') + '=' +
                         QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return items;
}

// The digest is the first 16 hex digits of the SHA-256 over the items, each ended by a line feed.
// The order of the trails, the upper case and the zero padding of the items all enter into it, so
// changing PairItems makes the stored digests useless.
QByteArray RowSummary(const QList<QByteArray>& items)
{
    QByteArray list;
    for (const QByteArray& item : items) list += item + '\n';
    return QByteArray::number(items.size()) + ' ' +
           QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex().left(16);
}

TEST(CodePage, DoubleBytePagesDecodeEverySingleByteAndPairAsTheReference)
{
    const std::map<int, TReferencePage> pages = ReadReferencePages();
    // An empty map would let the loop below pass without checking anything.
    ASSERT_EQ(pages.size(), 4u);
    for (const auto& [number, reference] : pages) {
        const TCodePage& page = TCodePage::Of(number);
        // Of answers an unsupported page with Windows-1252, whose differences from the reference
        // would only hide the real cause.
        ASSERT_EQ(page.Number(), number) << "Qt has no converter for the page";
        EXPECT_GE(reference.Singles.size(), 128u) << number;
        for (const auto& [byte, c] : reference.Singles) {
            const char single = char(byte);
            EXPECT_EQ(page.Decode(&single, 1), QString(QChar(c))) << number << " byte " << byte;
        }
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const QList<QByteArray> items = PairItems(page, lead);
            const auto row = reference.Rows.find(lead);
            // A lead byte without a row in the reference must make no pair at all, so it is held
            // against the summary of an empty list.
            EXPECT_EQ(RowSummary(items).toStdString(), row == reference.Rows.end() ? RowSummary({}).toStdString()
                                                                                     : row->second.toStdString())
                << number << " lead " << std::hex << lead << " makes:\n" << items.join('\n').toStdString();
        }
        // These rows are stored item by item, so they also check the pairs without going through
        // the digest.
        for (const auto& [lead, items] : reference.Full) EXPECT_EQ(PairItems(page, lead), items) << number;
    }
}

} // namespace
