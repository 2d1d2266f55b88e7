#include "testsupport.h"

#include "baFormatSettings.h"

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
