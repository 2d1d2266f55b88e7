#pragma once

#include <QString>

// A folder of fixture files checked in under tests/fixtures.
QString FixturePath(const QString& name);

// Sets the process-wide state every test starts from: fixed US formats and, where the core
// library is linked, no chosen language and no title message.
void ResetTestEnvironment();
