#pragma once

#include "cuColors.h"

#include <QImage>
#include <QList>
#include <QRegion>
#include <QSize>

class QPainter;

// Copies the painter's clip region into region; false (and an empty region) when it clips
// nothing.
bool SaveDCClipRegion(const QPainter& painter, QRegion& region);
// Clips to the saved region again, or not at all when there was none.
void RestoreDCClipRegion(QPainter& painter, const QRegion& region, bool hadRegion);

// Cuts the strip into whole cells of cellSize, row by row from the top, left to right, and
// appends them to images as 32-bit pictures with alpha. A strip without an alpha channel
// makes the colour of each cell's bottom-left pixel transparent in that cell.
void AddImageStrip(const QImage& strip, QSize cellSize, QList<QImage>& images);

// The resolver of system colours that follows the application's palette (install it with
// SetSystemColorResolver); indices the palette has no role for keep their built-in value.
TColor PaletteSystemColor(int index);
