#include "testsupport.h"

#include "baFormatSettings.h"

QString FixturePath(const QString& name)
{
    return QStringLiteral(QUILLERY_FIXTURES "/") + name;
}

void ResetTestEnvironment()
{
    SetFormatSettings(TFormatSettings::UnitedStates());
}
