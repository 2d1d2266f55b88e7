#pragma once

#include "cuKnotTypes.h"

#include <QFont>

// Fonts as the settings store them (name, size in points, styles, colour, character set) and
// as Qt draws them. Qt fonts carry neither colour nor character set: those stay with the
// stored font.

QFont FontSpecToQFont(const TFontSpec& spec);
// Name, size and styles of font; colour and character set those of base.
TFontSpec QFontToFontSpec(const QFont& font, const TFontSpec& base = TFontSpec());
