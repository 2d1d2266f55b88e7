#pragma once

#include <QString>

// A number formatted by a picture: '0' a digit or a zero, '#' a digit or nothing, the first
// '.' the locale's decimal separator, any ',' the locale's thousands separators, E+ E- e+ e-
// with up to four '0' an exponent, quoted text copied, and up to three sections separated by
// ';' for positive, negative and zero values (the negative section writes no minus sign).
// An empty picture gives the general form of FloatToGeneralText.
QString FormatFloatPicture(const QString& picture, long double value);
