/*
 * Checks compact sort keys against the slower comparison of classified values, and a comparison of
 * stored texts against that of plain strings. The first test builds lists of values, classifies
 * them, makes one key for each and compares every ordered pair both ways. A key comparison may
 * settle a pair or hand it on to a text comparison or the full one, so the helper follows that
 * hint before it compares signs. Keys depend on an alphabet gathered from the whole list, which
 * must be finished before the first key is made.
 */
#include "unSortKey.h"

#include "baFormatSettings.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A count of zero or less gives an empty text.
QString Repeat(const QString& text, int count)
{
    QString result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// Values of every kind the comparison tells apart, in several scripts, with shared starts
// and lengths around what the keys hold.
QStringList Pool()
{
    QStringList pool{"", "0", "-0", "00", "1", "1.0", "01", "+1", "1,0", "-1", "-1.5", "2,5", "10", "1e2", "1E2",
                     "999999999999999999", "1000000000000000000", "-999999999999999999", "123456789012345678901234",
                     "0.1", ".1", "1.", "3.14159265358979323846",
                     "12/31/2023", "1/2/2024", "01/02/2024", "2/1/2024", "1/2/24", "2/30/2024", "1/2", "12/31/9999",
                     "1/1/1", "10:30", "10:30:00", "9:05 PM", "9:05PM", "21:05", "10:30:15 PM", "12:00 AM",
                     "abc", "ABC", "Abc", "b", "x y", "Zz", "a10", "a9", "\u00E9", "\u00C9", "\u0101", "\u00FF",
                     QString(QChar(0)), QStringLiteral("a") + QChar(0), QStringLiteral("a") + QChar(0) + "b", "a",
                     "\u0416\u0443\u043A", "\u0436\u0443\u043A", "\u0416\u0443\u043A\u043E\u0432",
                     "\u6771\u4EAC", "\u6771\u4EAC\u90FD", "\u5927\u962A", "\U0001F600", "\U0001F600a"};
    // Texts as long as the keys hold and one character beyond, for every width the
    // alphabets below give.
    for (const int length : {3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 17, 18, 19, 23, 31, 32, 33, 46, 47, 93, 94}) {
        // For length 3 this round adds "aaa", "aab", "AAAa", three Cyrillic letters and a date
        // followed by "xxx". The first two differ in their last character alone, so a key that
        // holds fewer characters must not call them equal.
        pool.append(Repeat(QStringLiteral("a"), length));
        pool.append(Repeat(QStringLiteral("a"), length - 1) + u'b');
        pool.append(Repeat(QStringLiteral("A"), length) + u'a');
        pool.append(Repeat(QStringLiteral("\u0436"), length));
        pool.append(Repeat(QStringLiteral("1/2/2024"), 1) + Repeat(QStringLiteral("x"), length));
    }
    // Both texts share their first 10,000 characters and differ by one trailing mark, so a key of
    // limited size has to leave this pair to the texts.
    pool.append(Repeat(QStringLiteral("long text "), 1000));
    pool.append(Repeat(QStringLiteral("long text "), 1000) + u'!');
    return pool;
}

// Random texts over a few characters of the script, so that many share their start.
QStringList RandomTexts(std::mt19937& random, const std::vector<char16_t>& characters, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        // The length is drawn once, from 0 to 39, so empty texts and duplicates can occur. The
        // character list must not be empty, because its size is the divisor.
        for (int n = int(random() % 40); n > 0; --n) text += QChar(characters[random() % characters.size()]);
        texts.append(text);
    }
    return texts;
}

// Every pair of values: what the keys, whole or cut to 64 bits, tell must be what
// CompareClassified says.
void ExpectKeysAgree(const QStringList& values, const TValueFormats& formats, bool caseSensitive, bool cut)
{
    // The alphabet has to see each value before Finish, and the keys are made after it; a
    // character missing from it would have no agreed place in a key.
    TSortAlphabet alphabet(caseSensitive);
    for (const QString& value : values) alphabet.Add(value);
    alphabet.Finish();
    std::vector<TValueClass> classes;
    std::vector<TSortKey> keys;
    for (const QString& value : values) {
        classes.push_back(ClassifyValue(value, formats));
        const TSortKey key = TSortKey::Make(value, classes.back(), alphabet);
        // A cut key is rebuilt from its top part alone. The same flag goes to CompareSortKeys
        // below, which must know that the rest of the key is gone.
        keys.push_back(cut ? TSortKey::FromTop(key.Top()) : key);
    }
    int decided = 0;
    for (qsizetype i = 0; i < values.size(); ++i)
        for (qsizetype j = 0; j < values.size(); ++j) {
            const int expected = CompareClassified(values[i], classes[size_t(i)], values[j], classes[size_t(j)], caseSensitive);
            const int texts = CompareTexts(values[i], values[j], caseSensitive);
            const TSortDecision decision = CompareSortKeys(keys[size_t(i)], keys[size_t(j)], alphabet, cut);
            // Starting from the expected result lets a Full decision pass: there the keys claim
            // nothing. The count of decided pairs at the end keeps this from hiding keys that
            // never decide.
            int result = expected;
            switch (decision.Kind) {
            case TSortDecision::Decided:
                ++decided;
                result = decision.Value;
                break;
            case TSortDecision::TextOrder:
                result = texts;
                break;
            case TSortDecision::TextEquality:
                // Here the keys claim that the first value comes no later than the second, so
                // unequal texts must mean "less" and the text order itself is not consulted.
                result = texts == 0 ? 0 : -1;
                break;
            case TSortDecision::Full:
                break;
            }
            // Only the signs count, as a comparison may return any negative or positive number. A
            // mismatch leaves this function at once.
            ASSERT_EQ((result > 0) - (result < 0), (expected > 0) - (expected < 0))
                << values[i].left(40).toStdString() << " | " << values[j].left(40).toStdString() << " kind "
                << int(decision.Kind) << " case " << caseSensitive << " cut " << cut;
        }
    // The keys settle most comparisons themselves.
    EXPECT_GT(decided, values.size() * values.size() / (cut ? 3 : 2));
}

} // namespace

TEST(SortKeyTest, KeysAgreeWithTheComparisonOfValues)
{
    // With a dot in dates and times alike, a text such as "10.30" can look like a number, a day
    // and month or a time, so classification and keys are tried where the kinds are hardest to
    // tell apart.
    TFormatSettings sameSeparators = TFormatSettings::UnitedStates();
    sameSeparators.DateSeparator = u'.';
    sameSeparators.TimeSeparator = u'.';
    sameSeparators.ShortDateFormat = QStringLiteral("d.M.yyyy");
    QStringList pool = Pool();
    pool << "1.2.2024" << "10.30" << "31.12" << "12.30.15" << "1.2.3";
    // The fixed seed makes the generator deliver the same sequence of numbers in each run.
    std::mt19937 random(28);
    const std::vector<char16_t> latin{u'a', u'b', u'A', u'B', u'\u00E9', u'0', u'1', u'/', u' '};
    const std::vector<char16_t> cyrillic{u'\u0410', u'\u0430', u'\u0431', u'\u0411', u'\u0436', u'a', u' '};
    std::vector<char16_t> cjk; // an alphabet of many characters, a few bits short of 16 a character
    for (char16_t c = 0x4E00; c < 0x4E00 + 3000; ++c) cjk.push_back(c);
    struct Case {
        const char* name;
        QStringList values;
    };
    // The Cyrillic list goes without the pool, so its alphabet is fed with seven characters; the
    // pool would bring in those of several other scripts.
    const Case cases[] = {
        {"pool", pool},
        {"latin", pool + RandomTexts(random, latin, 300)},
        {"cyrillic", RandomTexts(random, cyrillic, 400)},
        {"cjk", pool + RandomTexts(random, cjk, 300) + RandomTexts(random, {u'\u4E00', u'\u4E01'}, 100)},
    };
    for (const TFormatSettings& settings : {TFormatSettings::UnitedStates(), sameSeparators}) {
        const TValueFormats formats(settings, 2024);
        for (const Case& k : cases)
            for (const bool caseSensitive : {false, true})
                for (const bool cut : {false, true}) {
                    SCOPED_TRACE(k.name);
                    ExpectKeysAgree(k.values, formats, caseSensitive, cut);
                }
    }
}

TEST(SortKeyTest, StoredTextsCompareAsTheirUtf16)
{
    // The backquote and the brace stand directly beside "a" and "z" in the code table, where a
    // careless case conversion would go wrong. U+00FF fits Latin-1 while its capital, U+0178, does
    // not.
    const QStringList texts{"", "a", "A", "ab", "aB", "\u00E9", "\u00C9", "\u00FF", "\u0101", "z", "{", "`",
                            QString(QChar(0)), "abc\u0416", "abc"};
    for (const QString& a : texts)
        for (const QString& b : texts) {
            // These arrays must live as long as the views made from them below, which point into
            // their bytes without copying.
            const QByteArray latinA = a.toLatin1();
            const QByteArray latinB = b.toLatin1();
            // Characters outside Latin-1 are lost in the conversion, so a text that survives the
            // round trip can be stored narrow. U+00E9 does; U+0101 does not and is compared as
            // UTF-16 only.
            const bool narrowA = QString::fromLatin1(latinA) == a;
            const bool narrowB = QString::fromLatin1(latinB) == b;
            for (const bool caseSensitive : {false, true}) {
                const int expected = CompareTexts(a, b, caseSensitive);
                const auto sign = [](int r) { return (r > 0) - (r < 0); };
                EXPECT_EQ(sign(CompareStoredTexts(a, b, caseSensitive)), sign(expected));
                if (narrowA) {
                    EXPECT_EQ(sign(CompareStoredTexts(QLatin1StringView(latinA), b, caseSensitive)), sign(expected));
                }
                if (narrowB) {
                    EXPECT_EQ(sign(CompareStoredTexts(a, QLatin1StringView(latinB), caseSensitive)), sign(expected));
                }
                if (narrowA && narrowB) {
                    EXPECT_EQ(sign(CompareStoredTexts(QLatin1StringView(latinA), QLatin1StringView(latinB), caseSensitive)),
                              sign(expected));
                }
            }
        }
}
