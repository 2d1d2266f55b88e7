/*
 * Looks up numbered message texts by language and converts between Windows-style language
 * identifiers, Qt locales and three-letter codes. A lookup goes from the current language, through
 * the user's language when that is 0, to a store that parses one embedded table per language on
 * first use and keeps it. An empty text counts as missing throughout, which is what triggers the
 * fallback language and decides which languages are offered. The localization object, the store,
 * the user-language source and the title id are function-local statics, so each comes into being
 * on its first use. Identifiers are built and taken apart with the same pair of tables, one for
 * primary languages and one for regional variants.
 */
#include "cuLocalization.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

// The tables are compiled into the core library. The build normally links their registration
// into each program; registering by hand before the first lookup also covers programs linked
// against the library alone (registering twice is harmless).
static void RegisterStringResources()
{
    // Qt's macro declares an external function and cannot be used inside a namespace, so this
    // wrapper has to stay at global scope.
    Q_INIT_RESOURCE(strings);
}

namespace {

// The languages the program knows, in the order in which they are offered.
struct TLocaleInfo {
    LANGID language;
    const char* code;
};

// ListMessageLanguages reports languages in this order, so moving an entry changes what callers
// see. Each identifier packs two numbers: 1031 is 1 * 1024 + 7, and the two Chinese entries, 1028
// and 2052, share primary 4 with sub-languages 1 and 2.
constexpr TLocaleInfo kLocales[] = {
    {1025, "ARA"}, {1026, "BGR"}, {1028, "CHT"}, {1030, "DAN"}, {1031, "DEU"}, {1033, "ENU"},
    {1034, "ESP"}, {1036, "FRA"}, {1040, "ITA"}, {1041, "JPN"}, {1043, "NLD"}, {1044, "NOR"},
    {1045, "PLK"}, {1046, "PTB"}, {1048, "ROM"}, {1049, "RUS"}, {1050, "HRV"}, {1053, "SVE"},
    {1058, "UKR"}, {1060, "SLV"}, {2052, "CHS"},
};

// The low 10 bits hold the primary language and the bits above them the sub-language, so the mask
// below is 1023.
constexpr int kPrimaryBits = 10;
constexpr LANGID kPrimaryMask = (1 << kPrimaryBits) - 1;

constexpr LANGID MakeLangId(int primary, int sublanguage)
{
    // For example, primary 7 with sub-language 3 gives 3 * 1024 + 7 = 3079.
    return static_cast<LANGID>((sublanguage << kPrimaryBits) | primary);
}

// ---- reading a table ----

// Turns the escapes of a stored text into the characters they stand for; false with the
// offending escape in problem when one is unknown or cut off.
bool Unescape(QStringView raw, QString& text, QString& problem)
{
    text.clear();
    // An escape shrinks two characters to one, so the result never outgrows the raw text.
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\') {
            text += c;
            continue;
        }
        // Steps onto the character after the backslash; the loop's own increment then moves past
        // it. Without this check a trailing backslash would read beyond the end.
        if (++i == raw.size()) {
            problem = QStringLiteral("a backslash ends the text");
            return false;
        }
        switch (raw[i].unicode()) {
        case u'r': text += u'\r'; break;
        case u'n': text += u'\n'; break;
        case u't': text += u'\t'; break;
        case u'\\': text += u'\\'; break;
        default:
            // On failure text holds what was decoded so far; ReadTableLine discards it.
            problem = QStringLiteral("unknown escape \\%1").arg(raw[i]);
            return false;
        }
    }
    return true;
}

// Reads one "<id>=<text>" line into the table; an empty result means it was taken or skipped
// on purpose, otherwise it says what is wrong with the line.
QString ReadTableLine(QStringView line, QHash<int, QString>& table)
{
    // A comment sign counts only in the first column, and a line of blanks is not empty: it is
    // reported for its missing "=".
    if (line.isEmpty() || line.startsWith(u'#')) return {};
    // Only the first "=" separates, so the text may contain more: "12=a=b" stores "a=b" under 12.
    const qsizetype separator = line.indexOf(u'=');
    if (separator < 0) return QStringLiteral("no \"=\" after the message id");
    const QStringView idText = line.first(separator);
    bool isNumber = !idText.isEmpty();
    // The digits are checked by hand because toInt would also accept a sign or surrounding blanks.
    for (const QChar c : idText) isNumber = isNumber && c >= u'0' && c <= u'9';
    // toInt gives 0 for a number too large for an int, so the range check below rejects overflow
    // as well.
    const int id = isNumber ? idText.toInt() : 0;
    if (id <= 0 || id > 0xFFFF) return QStringLiteral("\"%1\" is not a message id").arg(idText);
    // The first text given for an id stays; a later one is reported and dropped.
    if (table.contains(id)) return QStringLiteral("message %1 is given twice").arg(id);
    QString text;
    QString problem;
    if (!Unescape(line.sliced(separator + 1), text, problem)) return problem;
    // A line such as "12=" is stored as an empty text, which lookups treat like a missing message.
    table.insert(id, text);
    return {};
}

// ---- the store ----

// Every language's table, each read from its file on its first lookup and kept.
class TMessageStore {
public:
    // The store is built on the first lookup, so its constructor registers the resources before
    // any table is opened.
    static TMessageStore& Instance()
    {
        static TMessageStore store;
        return store;
    }

    // An unknown id and a language without a table both give an empty string.
    QString Find(int id, LANGID language) { return Table(language).value(id); }

private:
    TMessageStore()
    {
        RegisterStringResources();
        const QDir folder(QStringLiteral(":/strings"));
        for (const QString& name : folder.entryList(QDir::Files)) {
            const qsizetype dash = name.indexOf(u'-');
            bool ok = false;
            // The language is the decimal number before the first dash. A name without a dash
            // yields an empty view, the conversion fails and the file is ignored.
            const uint language = QStringView(name).first(qMax<qsizetype>(dash, 0)).toUInt(&ok);
            // The range check keeps the cast to 16 bits from turning a larger number into some
            // other language.
            if (ok && language <= 0xFFFF)
                m_files.insert(static_cast<LANGID>(language), folder.filePath(name));
        }
    }

    // The reference points into m_tables, which a later insertion may rearrange, so use it at once
    // as Find does. A language without a file gets an empty table that is kept too, so it is not
    // tried again.
    const QHash<int, QString>& Table(LANGID language)
    {
        auto found = m_tables.constFind(language);
        if (found == m_tables.constEnd())
            found = m_tables.insert(language, ReadTable(m_files.value(language)));
        return *found;
    }

    static QHash<int, QString> ReadTable(const QString& path)
    {
        if (path.isEmpty()) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // No problem list is passed, so faulty lines are left out silently and the remaining ones
        // still load.
        return ParseStringTable(file.readAll());
    }

    // Filled by the constructor alone; m_tables grows as languages are looked up.
    QHash<LANGID, QString> m_files;
    QHash<LANGID, QHash<int, QString>> m_tables;
};

// ---- the user's language ----

struct TPrimaryLanguage {
    QLocale::Language language;
    // Not unique: both Norwegian languages have 0x14. A search by this number alone finds the
    // entry listed first.
    int primary;
};

// Primary language identifiers of the languages a desktop is likely to run in.
constexpr TPrimaryLanguage kPrimaryLanguages[] = {
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},  {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},     {QLocale::Greek, 0x08},      {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
    {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},  {QLocale::Icelandic, 0x0F},
    {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::NorwegianNynorsk, 0x14},
    {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},
    {QLocale::Russian, 0x19},    {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
    {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},    {QLocale::Thai, 0x1E},
    {QLocale::Turkish, 0x1F},    {QLocale::Urdu, 0x20},       {QLocale::Indonesian, 0x21},
    {QLocale::Ukrainian, 0x22},  {QLocale::Belarusian, 0x23}, {QLocale::Slovenian, 0x24},
    {QLocale::Estonian, 0x25},   {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
    {QLocale::Persian, 0x29},    {QLocale::Vietnamese, 0x2A}, {QLocale::Armenian, 0x2B},
    {QLocale::Basque, 0x2D},     {QLocale::Macedonian, 0x2F}, {QLocale::Afrikaans, 0x36},
    {QLocale::Georgian, 0x37},   {QLocale::Hindi, 0x39},      {QLocale::Malay, 0x3E},
    {QLocale::Kazakh, 0x3F},     {QLocale::Galician, 0x56},
};

// Read in both directions: SubLanguageOf goes from language and territory to the number,
// LangIdToLocale from the number back to the territory. The number means something only together
// with its language, as 2 appears under many of them.
struct TSubLanguage {
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: every territory of the language
    int sublanguage;
};

// The variants that have identifiers of their own; any other territory of a language counts
// as its main one (sub-language 1).
constexpr TSubLanguage kSubLanguages[] = {
    {QLocale::Arabic, QLocale::Iraq, 2},           {QLocale::Arabic, QLocale::Egypt, 3},
    {QLocale::Arabic, QLocale::Libya, 4},          {QLocale::Arabic, QLocale::Algeria, 5},
    {QLocale::Arabic, QLocale::Morocco, 6},        {QLocale::Arabic, QLocale::Tunisia, 7},
    {QLocale::Arabic, QLocale::Oman, 8},           {QLocale::Arabic, QLocale::Yemen, 9},
    {QLocale::Arabic, QLocale::Syria, 10},         {QLocale::Arabic, QLocale::Jordan, 11},
    {QLocale::Arabic, QLocale::Lebanon, 12},       {QLocale::Arabic, QLocale::Kuwait, 13},
    {QLocale::Arabic, QLocale::UnitedArabEmirates, 14}, {QLocale::Arabic, QLocale::Bahrain, 15},
    {QLocale::Arabic, QLocale::Qatar, 16},
    {QLocale::Chinese, QLocale::Taiwan, 1},        {QLocale::Chinese, QLocale::China, 2},
    {QLocale::Chinese, QLocale::HongKong, 3},      {QLocale::Chinese, QLocale::Singapore, 4},
    {QLocale::Chinese, QLocale::Macao, 5},
    {QLocale::German, QLocale::Switzerland, 2},    {QLocale::German, QLocale::Austria, 3},
    {QLocale::German, QLocale::Luxembourg, 4},     {QLocale::German, QLocale::Liechtenstein, 5},
    {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
    {QLocale::English, QLocale::Canada, 4},        {QLocale::English, QLocale::NewZealand, 5},
    {QLocale::English, QLocale::Ireland, 6},       {QLocale::English, QLocale::SouthAfrica, 7},
    {QLocale::English, QLocale::Jamaica, 8},       {QLocale::English, QLocale::Belize, 10},
    {QLocale::English, QLocale::TrinidadAndTobago, 11}, {QLocale::English, QLocale::Zimbabwe, 12},
    {QLocale::English, QLocale::Philippines, 13},  {QLocale::English, QLocale::India, 16},
    {QLocale::English, QLocale::Malaysia, 17},     {QLocale::English, QLocale::Singapore, 18},
    {QLocale::Spanish, QLocale::Mexico, 2},        {QLocale::Spanish, QLocale::Guatemala, 4},
    {QLocale::Spanish, QLocale::CostaRica, 5},     {QLocale::Spanish, QLocale::Panama, 6},
    {QLocale::Spanish, QLocale::DominicanRepublic, 7}, {QLocale::Spanish, QLocale::Venezuela, 8},
    {QLocale::Spanish, QLocale::Colombia, 9},      {QLocale::Spanish, QLocale::Peru, 10},
    {QLocale::Spanish, QLocale::Argentina, 11},    {QLocale::Spanish, QLocale::Ecuador, 12},
    {QLocale::Spanish, QLocale::Chile, 13},        {QLocale::Spanish, QLocale::Uruguay, 14},
    {QLocale::Spanish, QLocale::Paraguay, 15},     {QLocale::Spanish, QLocale::Bolivia, 16},
    {QLocale::Spanish, QLocale::ElSalvador, 17},   {QLocale::Spanish, QLocale::Honduras, 18},
    {QLocale::Spanish, QLocale::Nicaragua, 19},    {QLocale::Spanish, QLocale::PuertoRico, 20},
    {QLocale::Spanish, QLocale::UnitedStates, 21},
    {QLocale::French, QLocale::Belgium, 2},        {QLocale::French, QLocale::Canada, 3},
    {QLocale::French, QLocale::Switzerland, 4},    {QLocale::French, QLocale::Luxembourg, 5},
    {QLocale::French, QLocale::Monaco, 6},
    {QLocale::Italian, QLocale::Switzerland, 2},   {QLocale::Dutch, QLocale::Belgium, 2},
    {QLocale::NorwegianNynorsk, QLocale::AnyTerritory, 2},
    {QLocale::Portuguese, QLocale::Portugal, 2},   {QLocale::Romanian, QLocale::Moldova, 2},
    {QLocale::Russian, QLocale::Moldova, 2},       {QLocale::Croatian, QLocale::BosniaAndHerzegovina, 4},
    {QLocale::Swedish, QLocale::Finland, 2},
};

int SubLanguageOf(const QLocale& locale)
{
    // Swiss German finds its entry and gives 2. German of Germany has none and falls through to 1,
    // as does Portuguese of Brazil, which thereby becomes 1024 + 22 = 1046.
    for (const TSubLanguage& entry : kSubLanguages) {
        if (entry.language == locale.language()
            && (entry.territory == QLocale::AnyTerritory || entry.territory == locale.territory()))
            return entry.sublanguage;
    }
    // Chinese outside the territories above follows its script.
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalChineseScript ? 1 : 2;
    return 1;
}

// Gives 0 when the system's language is not among the primary languages above.
LANGID SystemLanguage()
{
    return LocaleToLangId(QLocale::system());
}

// Holds an empty function until a source is set; UserDefaultLanguage takes that as a request for
// the system's language.
std::function<LANGID()>& UserLanguageSource()
{
    static std::function<LANGID()> source;
    return source;
}

// The code of a language by its primary identifier, as the options store it.
QString CodeOfPrimaryLanguage(LANGID language)
{
    struct TPrimaryCode {
        int primary;
        const char* code;
    };
    static constexpr TPrimaryCode codes[] = {
        {1, "ARA"},  {2, "BGR"},  {6, "DAN"},  {7, "DEU"},  {10, "ESP"}, {12, "FRA"}, {16, "ITA"},
        {17, "JPN"}, {19, "NLD"}, {20, "NOR"}, {21, "PLK"}, {22, "PTB"}, {24, "ROM"}, {25, "RUS"},
        {26, "HRV"}, {29, "SVE"}, {34, "UKR"}, {36, "SLV"},
    };
    const int primary = language & kPrimaryMask;
    // Chinese is the one primary language with two codes: sub-language 1 gives CHT, any other
    // gives CHS.
    if (primary == 4) return (language >> kPrimaryBits) == 1 ? QStringLiteral("CHT") : QStringLiteral("CHS");
    for (const TPrimaryCode& entry : codes)
        if (entry.primary == primary) return QString::fromLatin1(entry.code);
    // Covers English, which the table leaves out, as well as every primary language without a
    // code.
    return QStringLiteral("ENU");
}

// Zero means that no title message is set.
int& TitleMessage()
{
    static int id = 0;
    return id;
}

} // namespace

// ---- TLocalization ----

void TLocalization::SetLanguage(LANGID language)
{
    if (language == m_language) return;
    // Stored before notifying, so that whatever Notify reaches already finds the new language.
    // Setting the current value again notifies no one.
    m_language = language;
    Notify(1, 0, 0);
}

void TLocalization::SetDefaultLanguage(LANGID language)
{
    if (language == m_defaultLanguage) return;
    m_defaultLanguage = language;
    Notify(1, 0, 0);
}

TLocalization& Localization()
{
    static TLocalization localization;
    return localization;
}

// ---- lookups ----

QString LoadMessageFor(int id, LANGID language)
{
    // Zero stands for the user's language. That can be 0 itself when it has no identifier, hence
    // the second test.
    if (language == 0) language = UserDefaultLanguage();
    if (language == 0) return {};
    return TMessageStore::Instance().Find(id, language);
}

QString LoadMessage(int id)
{
    const TLocalization& localization = Localization();
    QString text = LoadMessageFor(id, localization.Language());
    const LANGID fallback = localization.DefaultLanguage();
    // A default language of 0 means no fallback here. It must not reach LoadMessageFor, which
    // would take it for the user's language.
    if (text.isEmpty() && fallback != 0 && fallback != localization.Language())
        text = LoadMessageFor(id, fallback);
    return text;
}

QString LoadMessageFmt(int id, const QStringList& arguments)
{
    // A missing message stays empty: with no placeholders to fill, the arguments are dropped.
    return FillPlaceholders(LoadMessage(id), arguments);
}

QString FillPlaceholders(QString text, const QStringList& arguments)
{
    // Arguments are numbered from 1 and each replaces one occurrence: "%1 of %2" with "3" and "7"
    // becomes "3 of %2", then "3 of 7". An argument whose placeholder is absent is ignored.
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QString placeholder = u'%' + QString::number(k + 1);
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0) text.replace(at, placeholder.size(), arguments[k]);
    }
    return text;
}

int TitleMessageId()
{
    return TitleMessage();
}

void SetTitleMessageId(int id)
{
    TitleMessage() = id;
}

QString TitleText()
{
    // The application name is used only when no id is set; a set id whose message is missing gives
    // an empty title.
    return TitleMessage() != 0 ? LoadMessage(TitleMessage()) : QCoreApplication::applicationName();
}

// ---- languages of the system ----

QString GetDefaultLanguageExt(int messageId)
{
    const LANGID language = UserDefaultLanguage();
    // The message serves as a probe for a translation. The full identifier is looked up, so for
    // 3079 a table for 1031 does not count, and the answer is then ENU.
    if (LoadMessageFor(messageId, language).isEmpty()) return QStringLiteral("ENU");
    return CodeOfPrimaryLanguage(language);
}

// The comparison is exact, including case. On failure language keeps the caller's value.
bool LanguageExtToLocale(const QString& code, LANGID& language)
{
    for (const TLocaleInfo& locale : kLocales) {
        if (code == QLatin1String(locale.code)) {
            language = locale.language;
            return true;
        }
    }
    return false;
}

void ListMessageLanguages(QStringList& list, int messageId)
{
    // Appends without clearing the list. The probing loads the table of every known language that
    // has one.
    for (const TLocaleInfo& locale : kLocales)
        if (!LoadMessageFor(messageId, locale.language).isEmpty())
            list.append(QString::fromLatin1(locale.code));
}

// ---- string-table files and locales ----

QHash<int, QString> ParseStringTable(const QByteArray& data, QStringList* problems)
{
    QHash<int, QString> table;
    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
    int lineNumber = 0;
    while (!rest.isEmpty()) {
        ++lineNumber;
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView bytes = end < 0 ? rest : rest.first(end);
        // A last line without a line break is still read, while a break at the very end adds no
        // further line.
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        // Removes the carriage return of a Windows line end, which would otherwise become part of
        // the message.
        if (bytes.endsWith('\r')) bytes.chop(1);
        // A new decoder for each line keeps an encoding error from marking the lines after it.
        QStringDecoder decoder(QStringDecoder::Utf8);
        // Decoding happens on conversion to QString, so the line must be a QString before hasError
        // is asked.
        const QString line = decoder(bytes);
        const QString problem =
            decoder.hasError() ? QStringLiteral("not valid UTF-8") : ReadTableLine(line, table);
        if (!problem.isEmpty() && problems)
            problems->append(QStringLiteral("line %1: %2").arg(lineNumber).arg(problem));
    }
    return table;
}

LANGID LocaleToLangId(const QLocale& locale)
{
    // The C locale names no real language and is treated as US English, 1024 + 9 = 1033.
    if (locale.language() == QLocale::C) return MakeLangId(0x09, 1);
    const auto primary =
        std::find_if(std::begin(kPrimaryLanguages), std::end(kPrimaryLanguages),
                     [&](const TPrimaryLanguage& entry) { return entry.language == locale.language(); });
    // Zero tells callers that the language has no identifier here.
    if (primary == std::end(kPrimaryLanguages)) return 0;
    return MakeLangId(primary->primary, SubLanguageOf(locale));
}

QLocale LangIdToLocale(LANGID language)
{
    if (language == 0) language = UserDefaultLanguage();
    const int primary = language & kPrimaryMask;
    const int sublanguage = language >> kPrimaryBits;
    const auto hasPrimary = [primary](QLocale::Language candidate) {
        return std::any_of(std::begin(kPrimaryLanguages), std::end(kPrimaryLanguages),
                           [&](const TPrimaryLanguage& entry) { return entry.language == candidate && entry.primary == primary; });
    };
    // Variants come first because they name a territory: 3079 splits into primary 7 and
    // sub-language 3, which is German of Austria. The primary check is needed since other
    // languages also have a variant 3.
    for (const TSubLanguage& entry : kSubLanguages)
        if (entry.sublanguage == sublanguage && hasPrimary(entry.language)) return QLocale(entry.language, entry.territory);
    // Without a matching variant the primary language decides: 1044 is 1024 + 20 and gives Bokmal,
    // the first entry with 0x14, whereas 2068 has already matched Nynorsk above.
    for (const TPrimaryLanguage& entry : kPrimaryLanguages)
        if (entry.primary == primary) return QLocale(entry.language);
    return QLocale::c();
}

LANGID UserDefaultLanguage()
{
    const std::function<LANGID()>& source = UserLanguageSource();
    // The source is asked on every call and nothing is kept, so a changed answer counts from the
    // next lookup.
    return source ? source() : SystemLanguage();
}

void SetUserDefaultLanguageSource(std::function<LANGID()> source)
{
    // Replaces any earlier source; an empty function brings back the system's language.
    UserLanguageSource() = std::move(source);
}
