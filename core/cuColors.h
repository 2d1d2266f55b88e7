#pragma once

#include <QString>
#include <QtGlobal>

// A colour as the settings and tables store it: 0x00BBGGRR; values with the top bit set
// name a system colour (0x80000000 | index), which resolves to the current RGB value.
using TColor = qint32;

// One of the 16 colour names, or six upper-case hex digits red-green-blue (after '#' when
// hash is set).
QString ColorToText(TColor color, bool useNames, bool hash);
// "#rrggbb", "rrggbb" (either case) or one of the 16 names in any letter case.
bool TryTextToColor(const QString& text, TColor& color);
TColor TextToColor(const QString& text, TColor defaultColor);
