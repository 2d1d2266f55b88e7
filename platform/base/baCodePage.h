#pragma once

#include <QByteArray>
#include <QString>

// The "ANSI code page" of this system: bytes that form valid UTF-8 are UTF-8; anything
// else is taken as Windows-1252, the code page of the files that came from Windows.
// Writing "in ANSI" writes UTF-8, so no character is ever lost.
QString DecodeAnsi(const QByteArray& bytes);
QString DecodeAnsi(const char* data, qsizetype size);
QByteArray EncodeAnsi(const QString& text);

// Windows-1252 explicitly, for the legacy binary formats; characters outside the code
// page become '?', one for each character.
QString DecodeWindows1252(const char* data, qsizetype size);
QByteArray EncodeWindows1252(const QString& text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(const char* data, qsizetype size);
