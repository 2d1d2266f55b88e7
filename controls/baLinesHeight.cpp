/*
 * Adds up n line heights, without leading between them, and eight border pixels.
 */
#include "baLinesHeight.h"

#include <QFont>
#include <QFontMetrics>

namespace {

constexpr int kBorderHeight = 1;

} // namespace

int LinesHeight(const QFont& font, int n)
{
    return n * QFontMetrics(font).height() + 8 * kBorderHeight;
}
