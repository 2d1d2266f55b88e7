#include "baQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

TQtTranslations::TQtTranslations() = default;

TQtTranslations::~TQtTranslations()
{
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
}

// Installing tells every widget of the change, so that Qt's open dialogs speak the new
// language at once.
bool TQtTranslations::SetLocale(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    const bool loaded = translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    if (!loaded) return false;
    m_translator = std::move(translator);
    QCoreApplication::installTranslator(m_translator.get());
    return true;
}
