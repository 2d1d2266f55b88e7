/*
 * Converts colours between the stored 0x00BBGGRR integer and text, either one of sixteen names or
 * six hex digits in red-green-blue order. One table serves the names in both directions, while
 * digits have red and blue swapped on the way in and out. Parsing tries the hex forms before the
 * names, and TextToColor turns a failed parse into the caller's default.
 */
#include "cuColors.h"

#include "cuSystemColors.h"

#include <array>

namespace {

struct TColorName {
    const char* name;
    TColor color;
};

// Values hold blue in the high byte, so Maroon, a dark red, is 0x000080.
constexpr std::array<TColorName, 16> kColorNames = {{
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
}};

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Six hexadecimal digits red, green, blue; false when any character is not a digit.
bool HexToColor(QStringView digits, TColor& color)
{
    // Callers pass exactly six digits, so value stays within 24 bits. "FF8000" gives 0xFF8000 and
    // is stored as 0x0080FF.
    int value = 0;
    for (QChar c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        value = value * 16 + digit;
    }
    const int red = (value >> 16) & 0xFF, green = (value >> 8) & 0xFF, blue = value & 0xFF;
    color = red | (green << 8) | (blue << 16);
    return true;
}

bool NameToColor(const QString& text, TColor& color)
{
    for (const TColorName& entry : kColorNames) {
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            color = entry.color;
            return true;
        }
    }
    return false;
}

} // namespace

QString ColorToText(TColor color, bool useNames, bool hash)
{
    // Names match the unresolved value, so a system colour that currently looks black is still
    // written as digits.
    if (useNames) {
        for (const TColorName& entry : kColorNames)
            if (entry.color == color) return QString::fromLatin1(entry.name);
    }
    const TColor rgb = ColorToRGB(color);
    const QString digits = QStringLiteral("%1%2%3")
                               .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                               .toUpper();
    return hash ? QLatin1Char('#') + digits : digits;
}

bool TryTextToColor(const QString& text, TColor& color)
{
    if (text.size() == 7 && text.front() == QLatin1Char('#') && HexToColor(QStringView(text).mid(1), color))
        return true;
    if (text.size() == 6 && HexToColor(text, color)) return true;
    return NameToColor(text, color);
}

TColor TextToColor(const QString& text, TColor defaultColor)
{
    // Stays unset after a failed parse and is read only on success.
    TColor color;
    return TryTextToColor(text, color) ? color : defaultColor;
}
