#pragma once

#include <QByteArray>
#include <QString>

// What the bytes of a text without a byte-order mark tell of its encoding: the bytes that are
// part of no valid UTF-8 sequence, and the valid sequences of more than one byte, the typical
// ones apart: those of a Latin-1 character (lead byte C2 or C3) and of the punctuation and
// symbols from U+2000 (lead byte E2: dashes, quotes, €).
struct TAnsiEvidence {
    qint64 Stray = 0;
    qint64 Typical = 0;
    qint64 Other = 0;

    // Adds what the bytes hold; a sequence cut at their end counts as stray bytes.
    void Add(const char* data, qsizetype size);
    // Whether the text is Windows-1252 throughout: its stray bytes outnumber twice the typical
    // sequences and half the others. Windows-1252 forms a typical sequence only with Â, Ã or
    // â before symbols, but another one whenever a letter is followed by a no-break space, «
    // or » ("é »" reads "頻", "Ä±" reads "ı"); a text of another script holds those by the
    // hundred, so they count for less.
    bool Windows1252() const { return Stray > 2 * Typical + Other / 2; }
};

// The "ANSI code page" of this system. Valid UTF-8 is UTF-8. Other bytes are decoded by the
// whole text's evidence (TAnsiEvidence): Windows-1252 throughout, the code page of the files
// that came from Windows, when it says so; otherwise sequence by sequence, every valid UTF-8
// sequence as UTF-8 and every other byte as Windows-1252, so that a UTF-8 file with one
// stray byte keeps its other characters. Writing "in ANSI" writes UTF-8, so no character is
// ever lost.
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
