#pragma once

// The text as a UTF-8 file written by the program holds it: a lone surrogate, which UTF-8
// cannot hold, comes back as U+FFFD.

#include <QString>
#include <QStringEncoder>

inline QString AsWrittenInUtf8(const QString& text)
{
    return QString::fromUtf8(QStringEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless).encode(text));
}
