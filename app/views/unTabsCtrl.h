#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

// ---- The geometry of the tab strip, as plain code. ----

// The width of a tab whose caption measures captionWidth in bold.
int TabWidthFor(int captionWidth);
// The rectangle of tab index on a strip height pixels high, of the tabs with the widths;
// hidden tabs take no room. Tabs overlap their neighbours by their slanted sides.
QRect TabRectOf(const std::vector<int>& widths, const std::vector<bool>& hidden, int index, int height);
// The visible tab under the point; -1 when none, and in the square at the strip's right end.
int TabAtPoint(const std::vector<int>& widths, const std::vector<bool>& hidden, QPoint point, int stripWidth,
               int height);

// The pixels of one tab drawn over rect: a trapezoid wider at the top, hanging from the
// strip's top edge, its left slant in the shadow colour, its bottom and right slant black.
struct TTabPixels {
    std::vector<QRect> Fill;           // one row each
    std::vector<QPoint> LeftSlant;
    std::vector<QPoint> BottomAndRight;
};
TTabPixels TabPixels(const QRect& rect);
