#include "unTabsCtrl.h"

#include <cstdlib>

namespace {

// The x of the pixel in row y of a line from (x0, y0) to (x1, y1) that moves more in y than
// in x: one pixel per row, rounded to the nearer column (halves away from x0).
int SlantX(int x0, int y0, int x1, int y1, int y)
{
    const long long dy = y1 - y0;
    if (dy == 0) return x0;
    const long long t = (long long)(x1 - x0) * (y - y0);
    long long q = (2 * std::llabs(t) + std::llabs(dy)) / (2 * std::llabs(dy));
    if ((t < 0) != (dy < 0)) q = -q;
    return x0 + int(q);
}

// The pixels of a line from (x0, y0) towards (x1, y1), the end point left out.
void AddSlant(std::vector<QPoint>& points, int x0, int y0, int x1, int y1)
{
    const int step = y1 > y0 ? 1 : -1;
    for (int y = y0; y != y1; y += step) points.emplace_back(SlantX(x0, y0, x1, y1, y), y);
}

} // namespace

int TabWidthFor(int captionWidth)
{
    return captionWidth < 50 ? 66 : captionWidth + 16;
}

QRect TabRectOf(const std::vector<int>& widths, const std::vector<bool>& hidden, int index, int height)
{
    const int slant = (height - 2) / 2;
    int left = slant + 4;
    for (int i = 0; i < index; ++i)
        if (!hidden[size_t(i)]) left += slant + widths[size_t(i)];
    return QRect(left, 0, widths[size_t(index)], height - 1);
}

int TabAtPoint(const std::vector<int>& widths, const std::vector<bool>& hidden, QPoint point, int stripWidth,
               int height)
{
    // The square at the right end belongs to the size grip.
    if (point.x() >= stripWidth - height) return -1;
    for (int i = 0; i < int(widths.size()); ++i)
        if (!hidden[size_t(i)] && TabRectOf(widths, hidden, i, height).contains(point)) return i;
    return -1;
}

TTabPixels TabPixels(const QRect& rect)
{
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const int h = (rect.height() - 1) / 2;
    TTabPixels pixels;
    // The filled polygon (left - h - 1, top), (left - 1, bottom - 1), (right - 1, bottom - 1),
    // (right + h - 1, top) with its outline in the fill colour: every row from the left side's
    // pixel to the right side's.
    for (int y = top; y < bottom; ++y) {
        const int x0 = SlantX(left - h - 1, top, left - 1, bottom - 1, y);
        const int x1 = SlantX(right + h - 1, top, right - 1, bottom - 1, y);
        pixels.Fill.emplace_back(QPoint(x0, y), QPoint(x1, y));
    }
    AddSlant(pixels.LeftSlant, left - h - 1, top, left - 1, bottom);
    for (int x = left; x < right; ++x) pixels.BottomAndRight.emplace_back(x, bottom - 1);
    AddSlant(pixels.BottomAndRight, right, bottom - 2, right + h, top - 1);
    return pixels;
}
