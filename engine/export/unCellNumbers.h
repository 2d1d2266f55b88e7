#pragma once

#include <QString>

struct TFormatSettings;

// Whether a value goes into a spreadsheet cell as a number, and which: only when the number
// cell shows every character the value shows, since readers show the number, not the text it
// came from. The value is a number by TryTextToFloat, or by the locale's own notation with its
// thousands separator between groups of three digits ("1 234,5", "1,234.5"), but not when the
// two read it as different numbers ("1,234" in English, "1.234" in German); and it keeps its
// characters: no '+' before it, no zero before another digit of the whole part ("007"), no
// '-' before a zero ("-0"), no more than 15 significant digits (what a double keeps), and,
// unless it wrote an exponent itself, a size that readers show without one. A number beyond
// a double's range, which would become infinity or zero, stays text as well.
bool TryCellNumber(const QString& text, const TFormatSettings& settings, double& number);
