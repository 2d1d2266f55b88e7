#pragma once

#include <QLocale>

#include <memory>

class QTranslator;

// Qt's own texts (the buttons of message boxes, the file, print, font and colour dialogs) in
// the program's language: Qt's catalogue for the language, from Qt's translations folder,
// installed in the application while that language is chosen.
class TQtTranslations {
public:
    TQtTranslations();
    // Takes the catalogue out of the application again.
    ~TQtTranslations();

    // Replaces the installed catalogue by the one of the locale's language; false when Qt has
    // none for it (English is Qt's own language and needs none), Qt's texts then being
    // English.
    bool SetLocale(const QLocale& locale);

private:
    std::unique_ptr<QTranslator> m_translator;
};
