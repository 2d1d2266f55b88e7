/*
 * Turns a colour into plain RGB: a system colour goes to the installed resolver, or to a built-in
 * table while none is set.
 */
#include "cuSystemColors.h"

#include <array>

namespace {

constexpr TColor Rgb(int red, int green, int blue)
{
    // Red sits in the lowest byte: Rgb(0, 102, 204) gives 0xCC6600.
    return TColor(red | (green << 8) | (blue << 16));
}

// A light desktop scheme, by system colour index; index 25 has no colour.
constexpr std::array<TColor, 31> kDefaultSystemColors = {
    Rgb(200, 200, 200), Rgb(0, 0, 0),       Rgb(153, 180, 209), Rgb(191, 205, 219),
    Rgb(240, 240, 240), Rgb(255, 255, 255), Rgb(100, 100, 100), Rgb(0, 0, 0),
    Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(180, 180, 180), Rgb(244, 247, 252),
    Rgb(171, 171, 171), Rgb(51, 153, 255),  Rgb(255, 255, 255), Rgb(240, 240, 240),
    Rgb(160, 160, 160), Rgb(109, 109, 109), Rgb(0, 0, 0),       Rgb(67, 78, 84),
    Rgb(255, 255, 255), Rgb(105, 105, 105), Rgb(227, 227, 227), Rgb(0, 0, 0),
    Rgb(255, 255, 225), Rgb(0, 0, 0),       Rgb(0, 102, 204),   Rgb(185, 209, 234),
    Rgb(215, 228, 242), Rgb(51, 153, 255),  Rgb(240, 240, 240),
};

TSystemColorResolver g_resolver = nullptr;

} // namespace

TColor DefaultSystemColor(int index)
{
    return index >= 0 && index < int(kDefaultSystemColors.size()) ? kDefaultSystemColors[index] : 0;
}

void SetSystemColorResolver(TSystemColorResolver resolver)
{
    g_resolver = resolver;
}

TColor ColorToRGB(TColor color)
{
    // The system colour mark is the top bit, which makes the value negative: clWindow is
    // 0x80000005, so index 5 is looked up and gives white from the built-in table.
    if (color >= 0) return color;
    const int index = color & 0xFF;
    return g_resolver ? g_resolver(index) : DefaultSystemColor(index);
}
