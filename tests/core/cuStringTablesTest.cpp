#include "cuLocalization.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <ostream>
#include <string>

// The shipped string tables against the US English one: every language holds the messages it
// should, and no translation loses a placeholder, a line break or its menu accelerator.

namespace {

// The codes of every language the program ships, in the order it offers them.
const QStringList kShippedCodes = {
    "ARA", "BGR", "CHT", "DAN", "DEU", "ENU", "ESP", "FRA", "ITA", "JPN", "NLD",
    "NOR", "PLK", "PTB", "ROM", "RUS", "HRV", "SVE", "UKR", "SLV", "CHS",
};

// The program texts that only US English and Russian hold; the other languages fall back to
// US English for them. Every later message speaks every language.
constexpr int kEnglishFallbackIds[] = {3059, 3060, 3061, 3062, 3106, 3123, 3124, 3125};

bool HoldsEveryMessage(const QString& code)
{
    return code == u"ENU" || code == u"RUS";
}

LANGID LanguageOf(const QString& code)
{
    LANGID language = 0;
    LanguageExtToLocale(code, language);
    return language;
}

// The messages of one language as its file holds them; empty when the file is missing.
QHash<int, QString> ShippedTable(const QString& code)
{
    LoadMessageFor(3000, 1033); // registers the tables
    QFile file(QStringLiteral(":/strings/%1-%2.txt").arg(LanguageOf(code)).arg(code));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ParseStringTable(file.readAll());
}

QList<int> SortedIds(const QHash<int, QString>& table)
{
    QList<int> ids = table.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The ids a language's table must hold, given the US English table.
QList<int> ExpectedIds(const QString& code, const QHash<int, QString>& english)
{
    QList<int> ids = SortedIds(english);
    if (!HoldsEveryMessage(code))
        ids.removeIf([](int id) {
            return std::find(std::begin(kEnglishFallbackIds), std::end(kEnglishFallbackIds), id)
                   != std::end(kEnglishFallbackIds);
        });
    return ids;
}

// The ids of wanted that ids lacks, as text ("" when none), so that a failure names them all.
std::string IdsMissingFrom(const QList<int>& ids, const QList<int>& wanted)
{
    QStringList missing;
    for (int id : wanted)
        if (!ids.contains(id)) missing.append(QString::number(id));
    return missing.join(u' ').toStdString();
}

// The placeholders of a text ("%1", "%12", "%s", "%d"...), sorted, so that translations may
// reorder them but neither drop nor add one.
std::string Placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|[A-Za-z])"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found.join(u' ').toStdString();
}

// Counts of the characters that shape a text: line breaks (as CR, LF and CR LF, so that a
// lone CR or LF shows) and accelerator ampersands.
struct TTextShape {
    qsizetype crlf = 0;
    qsizetype cr = 0;
    qsizetype lf = 0;
    qsizetype ampersands = 0;
    bool operator==(const TTextShape&) const = default;
};

void PrintTo(const TTextShape& shape, std::ostream* out)
{
    *out << "{CR LF " << shape.crlf << ", CR " << shape.cr << ", LF " << shape.lf << ", & "
         << shape.ampersands << "}";
}

TTextShape ShapeOf(const QString& text)
{
    return {text.count(QStringLiteral("\r\n")), text.count(u'\r'), text.count(u'\n'),
            text.count(u'&')};
}

std::string Describe(const QString& code, int id)
{
    return QStringLiteral("%1 message %2").arg(code).arg(id).toStdString();
}

} // namespace

TEST(StringTables, EveryShippedLanguageIsOffered)
{
    QStringList offered;
    ListMessageLanguages(offered, 3000);
    EXPECT_EQ(offered.join(u' ').toStdString(), kShippedCodes.join(u' ').toStdString());
}

TEST(StringTables, EachLanguageHoldsExactlyItsMessages)
{
    const QHash<int, QString> english = ShippedTable(QStringLiteral("ENU"));
    ASSERT_EQ(english.size(), 331);
    for (const QString& code : kShippedCodes) {
        const QHash<int, QString> table = ShippedTable(code);
        const QList<int> expected = ExpectedIds(code, english);
        const QList<int> held = SortedIds(table);
        EXPECT_EQ(IdsMissingFrom(held, expected), "") << code.toStdString() << " lacks messages";
        EXPECT_EQ(IdsMissingFrom(expected, held), "") << code.toStdString() << " has extra messages";
        const LANGID language = LanguageOf(code);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            EXPECT_FALSE(it.value().isEmpty()) << Describe(code, it.key());
            EXPECT_EQ(LoadMessageFor(it.key(), language), it.value()) << Describe(code, it.key());
        }
    }
}

TEST(StringTables, TranslationsKeepPlaceholdersLineBreaksAndAccelerators)
{
    const QHash<int, QString> english = ShippedTable(QStringLiteral("ENU"));
    ASSERT_FALSE(english.isEmpty());
    for (const QString& code : kShippedCodes) {
        const QHash<int, QString> table = ShippedTable(code);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (!english.contains(it.key())) continue; // reported by the id check
            const QString& original = english[it.key()];
            EXPECT_EQ(Placeholders(it.value()), Placeholders(original)) << Describe(code, it.key());
            EXPECT_EQ(ShapeOf(it.value()), ShapeOf(original)) << Describe(code, it.key());
        }
    }
}
