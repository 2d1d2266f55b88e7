#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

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
    // Whether the text is in the ANSI code page throughout: its stray bytes outnumber twice
    // the typical sequences and half the others. Windows-1252 forms a typical sequence only
    // with Â, Ã or â before symbols, but another one whenever a letter is followed by a
    // no-break space, « or » ("é »" reads "頻", "Ä±" reads "ı"); a text of another script
    // holds those by the hundred, so they count for less. Texts of the other code pages form
    // sequences more rarely still.
    bool CodePageThroughout() const { return Stray > 2 * Typical + Other / 2; }
};

// A Windows code page that files without a byte-order mark come in: one byte a character
// (874, 1250 to 1258), or one or two (932, 936, 949, 950: a lead byte from 0x81 on and a
// trail byte from 0x40 on, so that no byte below 0x40 is ever part of a pair). Bytes below
// 0x80 are ASCII in every one. A byte that is no character of the page (and a lead byte
// without a trail that makes one) reads as the character of the same value, U+0080 to
// U+00FF, as Windows reads the gaps of 1252. The tables come from Qt's converters (ICU),
// built once for each page when it is first used and kept to each page's standard table where
// the converter differs from it; 1252 is this unit's own.
class TCodePage {
public:
    // The page of that number; a number that names none of the pages above gives 1252.
    static const TCodePage& Of(int number);

    int Number() const { return m_number; }
    bool DoubleByte() const { return !m_pairs.empty(); }

    // The character that the bytes at p begin with (size bytes left, at least one), and how
    // many bytes it takes: one or, for a pair, two.
    int CharAt(const uchar* p, qsizetype size, char16_t& c) const;
    QString Decode(const char* data, qsizetype size) const;
    // Appends the bytes to out as UTF-8.
    void AppendUtf8(const char* data, qsizetype size, QByteArray& out) const;
    // Characters outside the page become '?', one for each character; lost is set to whether
    // any did.
    QByteArray Encode(QStringView text, bool* lost = nullptr) const;
    // The length of the longest start of the bytes (text of this page) of at most max bytes
    // that does not end inside a pair.
    qsizetype FittingBytes(const QByteArray& bytes, qsizetype max) const;

    explicit TCodePage(int number);

private:
    // Corrects the tables taken from the converter where the page's standard table differs.
    void KeepToTheStandardTable();

    int m_number;
    std::array<char16_t, 128> m_high{};   // the characters of the single bytes 0x80..0xFF
    std::vector<char16_t> m_pairs;        // (lead - 0x80) * 256 + trail; 0 where no character
    QHash<char16_t, quint16> m_bytes;     // each character of the page (from U+0080), its bytes
};

// The ANSI code page of the process: that of the process-wide TFormatSettings.
const TCodePage& AnsiCodePage();

// The code page that Windows has as the ANSI code page for the language of a locale name
// ("ru_RU.UTF-8", "sr_RS@latin", "zh_TW", "pt-BR"): 1251 for Cyrillic languages, 1250 for
// Central European ones, 1253 Greek, 1254 Turkish and Azerbaijani, 1257 Baltic, 1255 Hebrew,
// 1256 Arabic, Persian and Urdu, 1258 Vietnamese, 874 Thai, 932 Japanese, 936 Chinese
// (simplified), 950 Chinese (traditional: Taiwan, Hong Kong, Macao), 949 Korean; 1252 for the
// rest, "C" and "POSIX" among them.
int CodePageOfLocaleName(const QString& name);
// The code page of the locale that decides the character type: the first of LC_ALL,
// LC_CTYPE and LANG that is set. Read once, at start-up, into the TFormatSettings.
int SystemAnsiCodePage();

// The "ANSI code page" of this system. Valid UTF-8 is UTF-8. Other bytes are decoded by the
// whole text's evidence (TAnsiEvidence): in AnsiCodePage() throughout, the code page of the
// files that came from Windows, when it says so; otherwise sequence by sequence, every valid
// UTF-8 sequence as UTF-8 and every other byte as in AnsiCodePage() (AppendMixedAsUtf8), so
// that a UTF-8 file with one stray byte keeps its other characters. Writing "in ANSI" writes
// UTF-8, so no character is ever lost.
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
// are, every other byte as the UTF-8 form of its character in the page (with the byte after
// it, when the two make a pair of the page). Returns whether a sequence of more than one byte
// was kept (when not, the bytes were plain text of the page, and out is what the page's
// Decode gives).
bool AppendMixedAsUtf8(const char* data, qsizetype size, QByteArray& out, const TCodePage& page);
