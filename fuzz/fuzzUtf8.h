#pragma once

// The text as a UTF-8 file written by the program holds it: a lone surrogate, which UTF-8
// cannot hold, comes back as U+FFFD, also at the end of the text, where only a stateless
// encoder, as the writer's, does not hold it back for a partner that never comes. A value
// that starts with U+FEFF keeps it: the reader takes a byte-order mark only at the start of
// the file, so the decoder must not drop it either.

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

inline QString AsWrittenInUtf8(const QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QStringEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless).encode(text));
}
