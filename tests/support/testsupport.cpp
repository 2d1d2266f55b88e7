#include "testsupport.h"

#include "baFormatSettings.h"

#include <QFile>
#include <gtest/gtest.h>

#ifdef QUILLERY_TEST_HAS_CORE
#include "cuLocalization.h"
#endif

QString FixturePath(const QString& name)
{
    return QStringLiteral(QUILLERY_FIXTURES "/") + name;
}

void ResetTestEnvironment()
{
    SetFormatSettings(TFormatSettings::UnitedStates());
#ifdef QUILLERY_TEST_HAS_CORE
    Localization().SetLanguage(0);
    Localization().SetDefaultLanguage(0);
    SetTitleMessageId(0);
    SetUserDefaultLanguageSource({});
#endif
}

void UseAnsiCodePage(int codePage)
{
    TFormatSettings formats = TFormatSettings::UnitedStates();
    formats.AnsiCodePage = codePage;
    SetFormatSettings(formats);
}

QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
