/*
 * Checks message lookup by language, placeholder filling, string table parsing, and the mapping
 * between language codes, numeric language ids and QLocale. Many tests run rows of input and
 * expected result through one loop. The current language, default language, title message and user
 * language are process-wide, so the tests that change the first three use a fixture that saves and
 * restores them. The tests that open table files directly call LoadMessageFor first, because that
 * call registers the resource folder they read.
 */
#include "cuLocalization.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Every test starts with no language chosen and a fixed user language, and leaves the
// process-wide state as it found it.
class LocalizationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reads must come before the setters below, since TearDown can only put back what was
        // read here.
        m_savedLanguage = Localization().Language();
        m_savedDefault = Localization().DefaultLanguage();
        m_savedTitle = TitleMessageId();
        Localization().SetLanguage(0);
        Localization().SetDefaultLanguage(0);
        SetTitleMessageId(0);
        SetUserLanguage(1033);
    }

    void TearDown() override
    {
        // SetUp saves no earlier source, so an empty function replaces the lambda the test
        // installed.
        SetUserDefaultLanguageSource({});
        Localization().SetLanguage(m_savedLanguage);
        Localization().SetDefaultLanguage(m_savedDefault);
        SetTitleMessageId(m_savedTitle);
    }

    // The lambda holds its own copy of the id, so it stays valid after this call returns. Tests
    // call this again midway to switch the user language.
    static void SetUserLanguage(LANGID language)
    {
        SetUserDefaultLanguageSource([language] { return language; });
    }

    static void SetLanguages(LANGID current, LANGID fallback)
    {
        Localization().SetLanguage(current);
        Localization().SetDefaultLanguage(fallback);
    }

private:
    LANGID m_savedLanguage = 0;
    LANGID m_savedDefault = 0;
    int m_savedTitle = 0;
};

// The languages in the order the program offers them, with their own names.
struct TLanguageRow {
    const char* code;
    LANGID language;
    const char* name;
};

// Rows ascend by id, and EveryLanguageHasItsTableNameAndTitle compares this order with what
// ListMessageLanguages returns. A new language needs a row at its sorted place as well as a table
// file, because ShippedFilesAreWellFormed compares the two counts.
const TLanguageRow kLanguages[] = {
    {"ARA", 1025, "العربية"},  {"BGR", 1026, "Български"},  {"CHT", 1028, "繁體中文"},
    {"DAN", 1030, "Dansk"},    {"DEU", 1031, "Deutsch"},    {"ENU", 1033, "English"},
    {"ESP", 1034, "Español"},  {"FRA", 1036, "Français"},   {"ITA", 1040, "Italiano"},
    {"JPN", 1041, "日本語"},   {"NLD", 1043, "Nederlands"}, {"NOR", 1044, "Norsk bokmål"},
    {"PLK", 1045, "Polski"},   {"PTB", 1046, "Português"},  {"ROM", 1048, "Română"},
    {"RUS", 1049, "Русский"},  {"HRV", 1050, "Hrvatski"},   {"SVE", 1053, "Svenska"},
    {"UKR", 1058, "Українська"}, {"SLV", 1060, "Slovenski jezik"}, {"CHS", 2052, "汉语"},
};

struct TNotifyCounter {
    int count = 0;
    NativeInt lastCode = 0;
    // Starts at -1 so that a later 0 shows the handler ran. The two parameters are combined with
    // OR, which gives 0 only when both are 0.
    NativeInt lastParams = -1;
    void Handle(TItfObject*, NativeInt code, NativeInt param1, NativeInt param2)
    {
        ++count;
        lastCode = code;
        lastParams = param1 | param2;
    }
    // The event points at this object, so the counter must outlive its registration.
    TItfNotifyEvent Event() { return TItfNotifyEvent::Make<&TNotifyCounter::Handle>(this); }
};

} // namespace

TEST_F(LocalizationTest, LoadMessageFallsBackToTheDefaultLanguageOnly)
{
    struct Case {
        LANGID current;
        LANGID fallback;
        int id;
        QString expected;
    };
    // The current language is tried first, then the default, and then the result is empty. In the
    // second row the user language is 1033, whose table has message 3059, yet the result is empty:
    // a default of 0 means no fallback, not the user language.
    const Case cases[] = {
        {1031, 1033, 3059, QStringLiteral("Card Designer...")}, // absent in German
        {1031, 0, 3059, QString()},                             // no default: nothing
        {1031, 1033, 2021, QStringLiteral("Deutsch")},
        {1049, 1033, 2021, QStringLiteral("Русский")},
        {3079, 1033, 2023, QStringLiteral("OK")},   // a language without a table
        {1031, 1031, 3059, QString()},              // default equal to current
        {1033, 1033, 9999, QString()},              // no such message anywhere
        {1033, 0, 2070, QStringLiteral("About\u00A0%1")}, // no-break space kept
    };
    for (const Case& c : cases) {
        SetLanguages(c.current, c.fallback);
        EXPECT_EQ(LoadMessage(c.id), c.expected) << c.current << "/" << c.fallback << " " << c.id;
    }
}

TEST_F(LocalizationTest, LanguageZeroStandsForTheUserLanguage)
{
    SetUserLanguage(1031);
    EXPECT_EQ(LoadMessageFor(2021, 0), QStringLiteral("Deutsch"));
    // SetUp left the current language at 0, so this lookup resolves to the user language as well.
    EXPECT_EQ(LoadMessage(2021), QStringLiteral("Deutsch"));
    SetUserLanguage(3079);
    // 3079 has no table, and the lookup does not move on to the related 1031.
    EXPECT_EQ(LoadMessageFor(2021, 0), QString());
    SetUserLanguage(0);
    EXPECT_EQ(LoadMessageFor(2021, 0), QString());
}

TEST_F(LocalizationTest, MultiLineMessageKeepsItsLineBreaks)
{
    SetLanguages(1033, 1033);
    const QString text = LoadMessage(2067);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The newer version of\u00A0the program")));
    // LoadMessage leaves %2 as it is; filling placeholders is a separate step.
    EXPECT_TRUE(text.contains(QStringLiteral("version: %2.\r\n\r\nPress OK\u00A0to"))) << text.toStdString();
    // Splitting on the CR LF pair fails the comparison if a break is stored as a lone LF.
    EXPECT_EQ(LoadMessage(3222).split(QStringLiteral("\r\n")),
              QStringList({"New Record", "View", "Edit", "Normal Search"}));
}

TEST(FillPlaceholders, FillsEachNumberAtItsFirstOccurrence)
{
    const QStringList ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    struct Case {
        QString text;
        QStringList arguments;
        QString expected;
    };
    // Arguments are applied in order, each to the text left by the one before. For "%1 %2" with
    // "%2" and "y", the first step gives "%2 %2" and the second replaces the first "%2", giving "y
    // %2". With ten arguments, "%10 then %1" becomes "a0 then %1" at the first step, and no later
    // number finds a match.
    const Case cases[] = {
        {"%1 and %1", {"x"}, "x and %1"},         // only the first occurrence
        {"%10 then %1", ten, "a0 then %1"},        // "%1" matches the start of "%10"
        {"%1 then %10", ten, "a then j"},
        {"%1 %2", {"%2", "y"}, "y %2"},            // an argument's text is searched too
        {"%2 only", {"x", "y"}, "y only"},
        {"%1 %2", {"x"}, "x %2"},                  // too few arguments
        {"", {"x"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillPlaceholders(c.text, c.arguments), c.expected) << c.text.toStdString();
}

TEST_F(LocalizationTest, LoadMessageFmtFillsTheMessage)
{
    SetLanguages(1033, 1033);
    EXPECT_EQ(LoadMessageFmt(2077, {"a.csv"}), QStringLiteral("File not found: a.csv"));
    EXPECT_EQ(LoadMessageFmt(2070, {"Quillery"}), QStringLiteral("About\u00A0Quillery"));
}

TEST_F(LocalizationTest, NotifiesOnlyRealChanges)
{
    struct Case {
        bool isDefault;
        LANGID value;
        int notifications;
    };
    // The rows depend on their order, because each starts from the state the previous one left.
    // Both languages begin at 0, so the first 1033 is a change, the repeat is not, and 1031 is one
    // again. Setting the default back to 0 also counts as a change.
    const Case cases[] = {
        {false, 1033, 1}, {false, 1033, 0}, {false, 1031, 1},
        {true, 1033, 1},  {true, 1033, 0},  {true, 0, 1},
    };
    TNotifyCounter counter;
    Localization().AddNotifyEvent(counter.Event());
    for (const Case& c : cases) {
        counter.count = 0;
        if (c.isDefault)
            Localization().SetDefaultLanguage(c.value);
        else
            Localization().SetLanguage(c.value);
        EXPECT_EQ(counter.count, c.notifications) << c.isDefault << " " << c.value;
        // The last code and parameters are not reset between rows, so they say something only when
        // a notification is expected.
        if (c.notifications) {
            EXPECT_EQ(counter.lastCode, 1);
            EXPECT_EQ(counter.lastParams, 0);
        }
    }
    // This has to happen before the counter goes out of scope. TearDown sets the languages again,
    // and a handler still registered would then be called on a destroyed object.
    Localization().RemoveNotifyEvent(counter.Event());
    EXPECT_EQ(Localization().Language(), 1031);
    EXPECT_EQ(Localization().DefaultLanguage(), 0);
}

TEST_F(LocalizationTest, DefaultLanguageExtFollowsTheUserLanguage)
{
    struct Case {
        LANGID user;
        int id;
        const char* expected;
    };
    // The code is that of the user language if its own table holds the message, otherwise ENU. The
    // whole id has to match: 3076 (0x0C04) shares its low bits with 1028 (0x0404) and 2052
    // (0x0804) but still gives ENU.
    const Case cases[] = {
        {1031, 3000, "DEU"}, {3079, 3000, "ENU"}, // German of Austria has no table
        {1031, 3059, "ENU"},                      // German lacks the message
        {1028, 3000, "CHT"}, {2052, 3000, "CHS"}, {3076, 3000, "ENU"},
        {1049, 3000, "RUS"}, {1046, 3000, "PTB"}, {1044, 3000, "NOR"},
        {1033, 3000, "ENU"}, {1055, 3000, "ENU"}, {0, 3000, "ENU"},
    };
    for (const Case& c : cases) {
        SetUserLanguage(c.user);
        EXPECT_EQ(GetDefaultLanguageExt(c.id), QLatin1String(c.expected)) << c.user << " " << c.id;
    }
}

TEST(LanguageExtToLocale, MatchesCodesExactly)
{
    struct Case {
        const char* code;
        bool found;
        LANGID language;
    };
    const Case cases[] = {
        {"DEU", true, 1031}, {"CHS", true, 2052}, {"ARA", true, 1025},
        {"deu", false, 0},   {"Deu", false, 0},   {"DEU ", false, 0},
        {"DEA", false, 0},   {"", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects this value, so finding it afterwards shows that a failed lookup leaves
        // the output untouched rather than setting it to 0.
        LANGID language = 4242;
        EXPECT_EQ(LanguageExtToLocale(QString::fromLatin1(c.code), language), c.found) << c.code;
        EXPECT_EQ(language, c.found ? c.language : 4242) << c.code;
    }
}

TEST_F(LocalizationTest, EveryLanguageHasItsTableNameAndTitle)
{
    // The entry already present shows that ListMessageLanguages appends to the list and does not
    // clear it.
    QStringList listed = {"first"};
    ListMessageLanguages(listed, 3000);
    QStringList expected = {"first"};
    for (const TLanguageRow& row : kLanguages) {
        expected.append(QString::fromLatin1(row.code));
        LANGID language = 0;
        EXPECT_TRUE(LanguageExtToLocale(QString::fromLatin1(row.code), language)) << row.code;
        EXPECT_EQ(language, row.language) << row.code;
        EXPECT_EQ(LoadMessageFor(2021, row.language), QString::fromUtf8(row.name)) << row.code;
        EXPECT_EQ(LoadMessageFor(3000, row.language), QStringLiteral("Quillery")) << row.code;
    }
    EXPECT_EQ(listed, expected);

    QStringList none;
    ListMessageLanguages(none, 9999);
    EXPECT_TRUE(none.isEmpty());
    QStringList withCard;
    ListMessageLanguages(withCard, 3059);
    EXPECT_TRUE(withCard.contains("ENU"));
    EXPECT_FALSE(withCard.contains("DEU"));
}

TEST(StringTables, ShippedFilesAreWellFormed)
{
    LoadMessageFor(3000, 1033); // registers the tables
    const QDir folder(QStringLiteral(":/strings"));
    const QStringList files = folder.entryList(QDir::Files);
    EXPECT_EQ(files.size(), qsizetype(std::size(kLanguages)));
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        // Stopping here matters: an unopened file would read as empty data and could pass the
        // check for problems.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QStringList problems;
        ParseStringTable(file.readAll(), &problems);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ": " << problems.join("; ").toStdString();
        // Removes ".txt" and splits the rest, so "1033-ENU.txt" gives "1033" and "ENU". The size
        // is asserted before parts[1] is used, and the code must lead back to the number in the
        // same name.
        const QStringList parts = name.chopped(4).split(u'-');
        LANGID language = 0;
        ASSERT_EQ(parts.size(), 2) << name.toStdString();
        EXPECT_TRUE(LanguageExtToLocale(parts[1], language)) << name.toStdString();
        EXPECT_EQ(QString::number(language), parts[0]) << name.toStdString();
    }
}

TEST(StringTables, EnglishHoldsEveryMessage)
{
    QFile file(QStringLiteral(":/strings/1033-ENU.txt"));
    // The folder must be registered before open looks up the path; constructing the QFile earlier
    // does no harm.
    LoadMessageFor(3000, 1033); // registers the tables
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QHash<int, QString> table = ParseStringTable(file.readAll());
    QList<int> ids;
    for (int id = 2021; id <= 2078; ++id) ids.append(id);
    for (int id = 3000; id <= 3253; ++id) ids.append(id);
    for (int id = 3256; id <= 3258; ++id) ids.append(id);
    for (int id = 3264; id <= 3268; ++id) ids.append(id);
    for (int id = 3280; id <= 3283; ++id) ids.append(id);
    ids.append(3295);
    for (int id = 3300; id <= 3301; ++id) ids.append(id);
    for (int id = 3303; id <= 3304; ++id) ids.append(id);
    for (int id = 3310; id <= 3311; ++id) ids.append(id);
    // The listed ids are distinct, 331 in all. Equal sizes together with a non-empty text for each
    // id prove that the table holds no others, so adding an English message means extending the
    // ranges above.
    EXPECT_EQ(table.size(), ids.size());
    for (int id : ids) EXPECT_FALSE(table.value(id).isEmpty()) << id;
}

TEST(ParseStringTable, ReadsLinesAndReportsBadOnes)
{
    struct Case {
        QByteArray data;
        QHash<int, QString> expected;
        QStringList problems;
    };
    // A bad line is reported by its number and dropped, while the lines after it are still read.
    // Of two lines with the same id the first wins, and only the first "=" separates id from text,
    // so "5=x=y" yields "x=y". The BOM literal is split before "1=a" because the hex escape would
    // otherwise take in the digit 1.
    const Case cases[] = {
        {"2021=English\n", {{2021, "English"}}, {}},
        {"\xEF\xBB\xBF" "1=a\r\n2=b", {{1, "a"}, {2, "b"}}, {}},        // BOM, CR LF, no last LF
        {"# note\n\n5=x=y\n6=\n", {{5, "x=y"}, {6, ""}}, {}},
        {"7=a\\r\\nb\\tc\\\\d\n", {{7, "a\r\nb\tc\\d"}}, {}},
        {"8=\xC2\xA0ok\n", {{8, QStringLiteral("\u00A0ok")}}, {}},
        {"1=a\n1=b\n", {{1, "a"}}, {"line 2: message 1 is given twice"}},
        {"x=1\n12\n=3\n0=z\n",
         {},
         {"line 1: \"x\" is not a message id", "line 2: no \"=\" after the message id",
          "line 3: \"\" is not a message id", "line 4: \"0\" is not a message id"}},
        {"3=a\\q\n4=b\\\n", {}, {"line 1: unknown escape \\q", "line 2: a backslash ends the text"}},
        {"9=\xFF\n10=ok\n", {{10, "ok"}}, {"line 1: not valid UTF-8"}},
    };
    for (const Case& c : cases) {
        QStringList problems;
        EXPECT_EQ(ParseStringTable(c.data, &problems), c.expected) << c.data.toStdString();
        EXPECT_EQ(problems, c.problems) << c.data.toStdString();
    }
}

TEST(LocaleToLangId, MapsLanguageAndTerritory)
{
    struct Case {
        const char* locale;
        LANGID expected;
    };
    // A territory without an id of its own here takes the id of the main one: de_BE gives 1031
    // like de_DE, while de_AT has 3079. An unmapped language gives 0, but the C locale gives 1033.
    const Case cases[] = {
        {"C", 1033},     {"en_US", 1033}, {"en_GB", 2057}, {"de_DE", 1031}, {"de_AT", 3079},
        {"de_BE", 1031}, {"zh_TW", 1028}, {"zh_CN", 2052}, {"zh_HK", 3076}, {"pt_BR", 1046},
        {"pt_PT", 2070}, {"nb_NO", 1044}, {"nn_NO", 2068}, {"es_ES", 1034}, {"es_MX", 2058},
        {"ru_RU", 1049}, {"uk_UA", 1058}, {"sl_SI", 1060}, {"sw_KE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocaleToLangId(QLocale(QString::fromLatin1(c.locale))), c.expected) << c.locale;
}

TEST(LangIdToLocale, IsTheInverseForTheKnownLanguages)
{
    // Only locales with their own id can survive the round trip; de_BE would come back as de_DE.
    for (const char* name : {"en_US", "en_GB", "de_DE", "de_AT", "zh_TW", "zh_CN", "pt_BR", "pt_PT", "nb_NO",
                             "nn_NO", "es_MX", "ru_RU", "uk_UA"}) {
        const QLocale locale(QString::fromLatin1(name));
        EXPECT_EQ(LangIdToLocale(LocaleToLangId(locale)).name(), locale.name()) << name;
    }
    EXPECT_EQ(LangIdToLocale(0x7F).language(), QLocale::C);
    SetUserDefaultLanguageSource([] { return LANGID(1049); });
    EXPECT_EQ(LangIdToLocale(0).name(), QStringLiteral("ru_RU"));
    // This test has no fixture to clean up after it, so without this line later tests could still
    // see 1049 as the user language.
    SetUserDefaultLanguageSource({});
}

TEST_F(LocalizationTest, TitleTextIsTheTitleMessageOnceSet)
{
    SetLanguages(1033, 1033);
    // SetUp set the title id to 0, which makes TitleText return the application name.
    EXPECT_EQ(TitleText(), QCoreApplication::applicationName());
    SetTitleMessageId(3000);
    EXPECT_EQ(TitleMessageId(), 3000);
    EXPECT_EQ(TitleText(), QStringLiteral("Quillery"));
}
