#pragma once

#include "cuItfObject.h"

#include <QString>
#include <QStringList>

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

// The message's text in exactly that language, empty when the table lacks it.
QString LoadMessageFor(int id, LANGID language);
// The message in the current language, else in the default language, else empty.
QString LoadMessage(int id);
// LoadMessage with "%1".."%n" filled in turn, each at its first occurrence.
QString LoadMessageFmt(int id, const QStringList& arguments);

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
