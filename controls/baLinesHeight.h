#pragma once

class QFont;

// The height of an edit that shows n text lines of the font: n character heights plus eight
// border heights (a border is one pixel high here).
int LinesHeight(const QFont& font, int n);
