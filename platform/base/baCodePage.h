#pragma once

#include <QByteArray>
#include <QString>

// The "ANSI code page" of this system, decoded sequence by sequence: every valid UTF-8
// sequence is UTF-8, every byte that is not part of one is Windows-1252, the code page of
// the files that came from Windows. A UTF-8 file with one stray byte thus keeps its other
// characters. Writing "in ANSI" writes UTF-8, so no character is ever lost.
QString DecodeAnsi(const QByteArray& bytes);
QString DecodeAnsi(const char* data, qsizetype size);
QByteArray EncodeAnsi(const QString& text);

// Windows-1252 explicitly, for the legacy binary formats; characters outside the code
// page become '?', one for each character. When lost is given, it is set to whether any
// character became '?' that way.
QString DecodeWindows1252(const char* data, qsizetype size);
QByteArray EncodeWindows1252(const QString& text, bool* lost = nullptr);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(const char* data, qsizetype size);

// Appends the bytes to out as valid UTF-8 by the rule of DecodeAnsi: valid sequences as they
// are, every other byte as the UTF-8 form of its Windows-1252 character. Returns whether a
// sequence of more than one byte was kept (when not, the bytes were plain Windows-1252).
bool AppendMixedAsUtf8(const char* data, qsizetype size, QByteArray& out);
