#pragma once

#include <QString>
#include <QStringView>

// Text direction of mixed texts: lines built of messages and inserted values.

// Whether the text holds a character that runs right to left (Hebrew, Arabic and their
// digits) or a mark that makes text run so: only then can the bidirectional rules show its
// characters in another order than they are stored.
bool HasRightToLeftText(QStringView text);

// The part between the first-strong isolate marks (U+2068 ... U+2069): inserted into a line of
// other text, it keeps its own order and direction (a path, a date, a number with its unit),
// and the line's direction is read from the rest.
QString DirectionIsolated(const QString& part);
