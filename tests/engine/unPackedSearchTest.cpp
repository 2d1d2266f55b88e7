#include "unPackedSearch.h"

#include "unRecord.h"
#include "unValues.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Characters whose upper case is another unit, or the upper case of several, or none in
// Latin-1: ÿ to U+0178, µ to U+039C, the long s and the dotless i to S and I, the three
// sigmas, the Kelvin sign; a surrogate pair, U+0000, digits and blanks.
const std::vector<QString> kPieces{"a", "A", "b", "s", "S", "i", "I", "k", "K", "\u00FF", "\u0178", "\u00B5", "\u039C",
                                   "\u03BC", "\u00DF", "\u017F", "\u0131", "\u03C3", "\u03C2", "\u03A3", "\u212A",
                                   "\u00E9", "\u00C9", "\U0001F600", QString(QChar(0)), "0", " ", "ab", "Ab"};

QString RandomText(std::mt19937& random, int maxPieces, bool narrowOnly)
{
    QString text;
    for (int n = int(random() % (maxPieces + 1)); n > 0; --n) {
        QString piece = kPieces[random() % kPieces.size()];
        if (narrowOnly && QString::fromLatin1(piece.toLatin1()) != piece) piece = QStringLiteral("x");
        text += piece;
    }
    return text;
}

// The plain rule: the lowest rank of a value that contains the text, both upper-cased.
int PlainLowestRank(const QStringList& values, const std::vector<int>& ranks, const QString& text)
{
    int lowest = TPackedContains::kNone;
    for (qsizetype v = 0; v < values.size(); ++v) {
        const int rank = size_t(v) < ranks.size() ? ranks[size_t(v)] : -1;
        if (rank >= 0 && MatchCondition(values[v], ckContain, text, true, 0)) lowest = std::min(lowest, rank);
    }
    return lowest;
}

} // namespace

// Records of one byte a character and of UTF-16, values of every length around the 16 bytes
// the scan takes at once, texts taken from the values with their case changed or made up.
TEST(PackedContainsTest, FindsWhatThePlainRuleFinds)
{
    std::mt19937 random(1728);
    int found = 0;
    for (int round = 0; round < 2500; ++round) {
        const bool narrowOnly = round % 2 == 0;
        QStringList values;
        for (int v = int(random() % 8); v > 0; --v) values.append(RandomText(random, int(random() % 30), narrowOnly));
        std::vector<int> ranks(size_t(values.size()) + random() % 2, -1);
        for (size_t v = 0; v < ranks.size(); ++v)
            if (random() % 5) ranks[v] = int(random() % 10);
        QString text;
        const QString joined = values.join(QString());
        if (!joined.isEmpty() && random() % 3) {
            const qsizetype start = qsizetype(random() % joined.size());
            text = joined.mid(start, 1 + qsizetype(random() % 20));
            for (QChar& c : text)
                if (random() % 2) c = random() % 2 ? c.toUpper() : c.toLower();
        } else {
            text = RandomText(random, 3, false);
        }
        if (text.isEmpty()) text = QStringLiteral("a");
        const TFieldValues stored(values);
        const TPackedContains scan(text);
        const int expected = PlainLowestRank(values, ranks, text);
        ASSERT_EQ(scan.LowestRank(stored, ranks, false), expected) << values.join(u'|').toStdString() << " / " << text.toStdString();
        ASSERT_EQ(scan.LowestRank(stored, ranks, true) != TPackedContains::kNone, expected != TPackedContains::kNone);
        found += expected != TPackedContains::kNone;
    }
    EXPECT_GT(found, 500);
}

// A match at every place of a long value, around the chunk boundaries, and one that would
// straddle two values.
TEST(PackedContainsTest, EveryPlaceAndNoMatchAcrossValues)
{
    for (const QString& filler : {QStringLiteral("x"), QStringLiteral("\u0436")}) {
        for (int at = 0; at < 70; ++at) {
            QString value = filler.repeated(70);
            value.replace(at, 3, QStringLiteral("\u00FFb\u00B5"));
            const TFieldValues stored(QStringList{filler, value.left(70)});
            EXPECT_EQ(TPackedContains(QStringLiteral("\u0178B\u039C")).LowestRank(stored, {5, 7}, false), at + 3 <= 70 ? 7 : TPackedContains::kNone)
                << at;
        }
        const TFieldValues split(QStringList{filler + "ab", "cd" + filler});
        EXPECT_EQ(TPackedContains(QStringLiteral("bc")).LowestRank(split, {0, 1}, false), TPackedContains::kNone);
        EXPECT_EQ(TPackedContains(QStringLiteral("ab")).LowestRank(split, {-1, 1}, false), TPackedContains::kNone);
        EXPECT_EQ(TPackedContains(QStringLiteral("CD")).LowestRank(split, {3, 1}, false), 1);
    }
}
