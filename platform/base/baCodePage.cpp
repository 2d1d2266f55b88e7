#include "baCodePage.h"

#include <algorithm>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes map to
// the C1 controls of the same value, as Windows' own conversion does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the valid UTF-8 sequence at p (size bytes left), 0 when none starts there.
// The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
int Utf8SequenceAt(const unsigned char* p, qsizetype size)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    const int length = Utf8SequenceLength(lead);
    if (length == 0 || size < length) return 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    else if (lead == 0xED) high = 0x9F;
    else if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;
    if (p[1] < low || p[1] > high) return 0;
    for (int k = 2; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return length;
}

char16_t Windows1252Char(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t(byte);
}

// Every Windows-1252 character lies in the 16-bit range: two or three bytes from 0x80 on.
void AppendUtf8(QByteArray& out, char16_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

char Windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) return static_cast<char>(0x80 + k);
    return '?';
}

} // namespace

bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(p + i, size - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool AppendMixedAsUtf8(const char* data, qsizetype size, QByteArray& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bool multibyte = false;
    out.reserve(out.size() + size + size / 2);
    qsizetype kept = 0; // the start of the valid bytes not yet copied
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(p + i, size - i);
        if (length > 0) {
            multibyte = multibyte || length > 1;
            i += length;
            continue;
        }
        out.append(data + kept, i - kept);
        AppendUtf8(out, Windows1252Char(p[i]));
        kept = ++i;
    }
    out.append(data + kept, size - kept);
    return multibyte;
}

QString DecodeWindows1252(const char* data, qsizetype size)
{
    QString result(size, Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = QChar(Windows1252Char(static_cast<unsigned char>(data[i])));
    }
    return result;
}

QByteArray EncodeWindows1252(const QString& text, bool* lost)
{
    QByteArray result;
    result.reserve(text.size());
    bool missing = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the 16-bit range is one character: one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        const char byte = Windows1252Byte(text[i].unicode());
        missing = missing || (byte == '?' && text[i] != u'?');
        result.append(byte);
    }
    if (lost) *lost = missing;
    return result;
}

void TAnsiEvidence::Add(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size;) {
        const int length = Utf8SequenceAt(p + i, size - i);
        if (length == 0) ++Stray;
        else if (length > 1) ++(p[i] < 0xC4 || p[i] == 0xE2 ? Typical : Other);
        i += std::max(length, 1);
    }
}

QString DecodeAnsi(const char* data, qsizetype size)
{
    if (IsValidUtf8(data, size)) return QString::fromUtf8(data, size);
    TAnsiEvidence evidence;
    evidence.Add(data, size);
    if (evidence.Windows1252()) return DecodeWindows1252(data, size);
    QByteArray utf8;
    AppendMixedAsUtf8(data, size, utf8);
    return QString::fromUtf8(utf8);
}

QString DecodeAnsi(const QByteArray& bytes)
{
    return DecodeAnsi(bytes.constData(), bytes.size());
}

QByteArray EncodeAnsi(const QString& text)
{
    return text.toUtf8();
}
