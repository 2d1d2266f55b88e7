/*
 * Converts between the stored font description and QFont, carrying the name, the size in points
 * and four styles in both directions.
 */
#include "baFonts.h"

#include <cmath>

namespace {

// A font sized in pixels reports no point size; the desktop counts 96 pixels to the inch.
int PointSizeOf(const QFont& font)
{
    if (font.pointSize() > 0) return font.pointSize();
    // 16 pixels give 12 points; 15 give 11.25, rounded to 11.
    if (font.pixelSize() > 0) return int(std::lround(font.pixelSize() * 72.0 / 96.0));
    return 0;
}

} // namespace

QFont FontSpecToQFont(const TFontSpec& spec)
{
    QFont font(spec.Name);
    // Qt refuses sizes of zero or less, so such a spec keeps the default size.
    if (spec.Size > 0) font.setPointSize(spec.Size);
    font.setBold(spec.Style.testFlag(TFontSpec::fsBold));
    font.setItalic(spec.Style.testFlag(TFontSpec::fsItalic));
    font.setUnderline(spec.Style.testFlag(TFontSpec::fsUnderline));
    font.setStrikeOut(spec.Style.testFlag(TFontSpec::fsStrikeOut));
    return font;
}

TFontSpec QFontToFontSpec(const QFont& font, const TFontSpec& base)
{
    TFontSpec spec = base;
    spec.Name = font.family();
    spec.Size = PointSizeOf(font);
    // Cleared first, or styles of base that font lacks would survive.
    spec.Style = {};
    if (font.bold()) spec.Style |= TFontSpec::fsBold;
    if (font.italic()) spec.Style |= TFontSpec::fsItalic;
    if (font.underline()) spec.Style |= TFontSpec::fsUnderline;
    if (font.strikeOut()) spec.Style |= TFontSpec::fsStrikeOut;
    return spec;
}
