#pragma once

#include "cuItfObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QByteArray;
class QLocale;

using LANGID = quint16;

// The process-wide current and default (fallback) language; notifies code 1 when either
// changes.
class TLocalization : public TItfObject {
public:
    LANGID Language() const { return m_language; }
    LANGID DefaultLanguage() const { return m_defaultLanguage; }
    void SetLanguage(LANGID language);
    void SetDefaultLanguage(LANGID language);

private:
    LANGID m_language = 0;
    LANGID m_defaultLanguage = 0;
};

// The one localisation object; lives for the whole program.
TLocalization& Localization();

// The message's text in exactly that language, empty when the table lacks it. Language 0
// (nothing chosen yet) stands for the user's interface language, UserDefaultLanguage().
QString LoadMessageFor(int id, LANGID language);
// The message in the current language, else in the default language, else empty.
QString LoadMessage(int id);
// LoadMessage with "%1".."%n" filled in turn, each at its first occurrence.
QString LoadMessageFmt(int id, const QStringList& arguments);
// The filling of LoadMessageFmt: for k = 1..n the first "%k" of the text as filled so far
// (which may be the start of "%k0") becomes argument k.
QString FillPlaceholders(QString text, const QStringList& arguments);

// The id of the message that captions message boxes and the progress window (0 until
// start-up sets it); TitleText() is that message, or the application's name while it is 0.
int TitleMessageId();
void SetTitleMessageId(int id);
QString TitleText();

// The three-letter code of the user's language when its table holds the message, else "ENU".
QString GetDefaultLanguageExt(int messageId);
// The LANGID of a three-letter language code (case-sensitive); false when none matches.
bool LanguageExtToLocale(const QString& code, LANGID& language);
// Appends the code of every language whose table holds the message.
void ListMessageLanguages(QStringList& list, int messageId);

// The string tables are the files resources/strings/<LANGID>-<code>.txt, compiled in under
// ":/strings". A file holds one message per line, "<id>=<text>"; in the text a backslash
// escapes CR (\r), LF (\n), TAB (\t) and itself (\\). Empty lines and lines starting with
// '#' are ignored. A language's table is read on its first lookup and then kept.

// The messages of one string-table file. Lines that cannot be read are skipped; each is
// described ("line 7: ...") in problems when given.
QHash<int, QString> ParseStringTable(const QByteArray& data, QStringList* problems = nullptr);

// The Windows-style language identifier of a locale: the primary language in the low ten
// bits, the sub-language (the territory or script variant) above them; 0 for a language
// without one. The "C" locale counts as US English.
LANGID LocaleToLangId(const QLocale& locale);

// The locale of a language identifier, the inverse of LocaleToLangId for the languages it
// knows; language 0 stands for the user's interface language, an unknown one for the "C"
// locale.
QLocale LangIdToLocale(LANGID language);

// The user's interface language: the system locale's identifier unless a source was set.
LANGID UserDefaultLanguage();
// Replaces where UserDefaultLanguage comes from (tests); an empty function restores the system.
void SetUserDefaultLanguageSource(std::function<LANGID()> source);
