#include "baCodePage.h"

#include "baFormatSettings.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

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

// Every character of a code page lies in the 16-bit range: two or three bytes from 0x80 on.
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

bool AppendMixedAsUtf8(const char* data, qsizetype size, QByteArray& out, const TCodePage& page)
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
        char16_t c = 0;
        i += page.CharAt(p + i, size - i, c);
        AppendUtf8(out, c);
        kept = i;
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
    const TCodePage& page = AnsiCodePage();
    TAnsiEvidence evidence;
    evidence.Add(data, size);
    if (evidence.CodePageThroughout()) return page.Decode(data, size);
    QByteArray utf8;
    AppendMixedAsUtf8(data, size, utf8, page);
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

// ---- Code pages ----

namespace {

constexpr int kWindows1252 = 1252;

bool IsDoubleBytePage(int number)
{
    return number == 932 || number == 936 || number == 949 || number == 950;
}

bool IsKnownPage(int number)
{
    return number == 874 || (number >= 1250 && number <= 1258) || IsDoubleBytePage(number);
}

// Where the standard tables of the pages and the converter (ICU) differ, the tables hold: 932
// gives the bytes A0, FD, FE and FF private-use characters, as Windows does; 936, 949 and 950
// leave their user-defined areas out, which the converter fills with private-use characters
// (TCodePage::KeepToTheStandardTable drops those pairs: each reads as its two bytes); 950 holds
// Big5's kana, Cyrillic and numbered signs from C6A1 on, where the converter has private use.
// Each run gives Count consecutive byte values (a single byte, or pairs of one lead byte)
// consecutive characters from First.
struct TStandardRun {
    int Page;
    quint16 Bytes;
    char16_t First;
    int Count;
};

constexpr TStandardRun kStandardRuns[] = {
    {932, 0x00A0, 0xF8F0, 1},  {932, 0x00FD, 0xF8F1, 3},
    {950, 0xC6A1, 0x30FE, 1},  {950, 0xC6A2, 0x309D, 2},  {950, 0xC6A4, 0x3005, 1},  {950, 0xC6A5, 0x3041, 83},
    {950, 0xC6F8, 0x30A1, 7},  {950, 0xC740, 0x30A8, 63}, {950, 0xC7A1, 0x30E7, 16}, {950, 0xC7B1, 0x0414, 2},
    {950, 0xC7B3, 0x0401, 1},  {950, 0xC7B4, 0x0416, 7},  {950, 0xC7BB, 0x0423, 19}, {950, 0xC7CE, 0x0451, 1},
    {950, 0xC7CF, 0x0436, 26}, {950, 0xC7E9, 0x2460, 10}, {950, 0xC7F3, 0x2474, 10},
};

struct TWrittenAt {
    int Page;
    char16_t Character;
    quint16 Bytes;
};

constexpr TWrittenAt kWrittenAtTheirPlace[] = {{950, 0x5341, 0xA451}, {950, 0x5345, 0xA4CA}};

bool IsPrivateUse(char16_t c)
{
    return c >= 0xE000 && c <= 0xF8FF;
}

// The one character that the bytes make in the converter, or 0: none, more than one, or a
// replacement (ICU gives U+FFFD or the control SUB for bytes a page lacks).
char16_t OneCharacter(QStringDecoder& decoder, const char* bytes, qsizetype size)
{
    const QString text = decoder.decode(QByteArrayView(bytes, size));
    if (text.size() != 1 || text[0] == QChar(0xFFFD) || text[0] == QChar(0x1A)) return 0;
    return text[0].unicode();
}

} // namespace

TCodePage::TCodePage(int number) : m_number(number)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) m_high[size_t(byte - 0x80)] = char16_t(byte);
    if (number == kWindows1252) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) m_high[size_t(byte - 0x80)] = Windows1252Char(uchar(byte));
        return;
    }
    QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(number)).constData(),
                           QStringDecoder::Flag::Stateless);
    std::array<char16_t, 128> singles{}; // 0 where the byte is no character of its own
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char one = char(byte);
        singles[size_t(byte - 0x80)] = OneCharacter(decoder, &one, 1);
    }
    if (IsDoubleBytePage(number)) {
        m_pairs.assign(size_t(128 * 256), 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            // A byte that is a character of its own (the half-width katakana of 932) leads no
            // pair: the converter reads it and then drops the lead byte left without its
            // trail, which made such a byte and the lead after it one character.
            if (singles[size_t(lead - 0x80)] != 0) continue;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const char16_t c = OneCharacter(decoder, pair, 2);
                if (c == 0) continue;
                m_pairs[size_t((lead - 0x80) * 256 + trail)] = c;
                // A character of several pairs is written as its first: the standard set's
                // (81E3 for U+221A in 932, A2A4 for U+2550 in 950) before the vendors' copies
                // further on, which readers of the plain standard do not know.
                if (!m_bytes.contains(c)) m_bytes.insert(c, quint16(lead << 8 | trail));
            }
        }
    }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char16_t c = singles[size_t(byte - 0x80)];
        if (c == 0) continue;
        m_high[size_t(byte - 0x80)] = c;
        m_bytes.insert(c, quint16(byte));
    }
    KeepToTheStandardTable();
}

void TCodePage::KeepToTheStandardTable()
{
    if (m_number != 932 && !m_pairs.empty()) {
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            if (!IsPrivateUse(m_pairs[i])) continue;
            m_bytes.remove(m_pairs[i]);
            m_pairs[i] = 0;
        }
    }
    // Two hanzi of 950 stand also among the symbols before their own place; they are written
    // at their place, as the page's encoders do.
    for (const auto& [page, c, bytes] : kWrittenAtTheirPlace)
        if (page == m_number) m_bytes.insert(c, bytes);
    for (const TStandardRun& run : kStandardRuns) {
        if (run.Page != m_number) continue;
        for (int k = 0; k < run.Count; ++k) {
            const quint16 bytes = quint16(run.Bytes + k);
            const char16_t c = char16_t(run.First + k);
            if (bytes < 0x100) m_high[size_t(bytes - 0x80)] = c;
            else m_pairs[size_t(((bytes >> 8) - 0x80) * 256 + (bytes & 0xFF))] = c;
            if (!m_bytes.contains(c)) m_bytes.insert(c, bytes);
        }
    }
}

const TCodePage& TCodePage::Of(int number)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<TCodePage>> pages;
    // A Qt built without ICU knows no page but its own: the files then read as 1252.
    if (number != kWindows1252 &&
        (!IsKnownPage(number) || !QStringDecoder(QByteArray("windows-" + QByteArray::number(number)).constData()).isValid()))
        number = kWindows1252;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<TCodePage>& page = pages[number];
    if (!page) page = std::make_unique<TCodePage>(number);
    return *page;
}

int TCodePage::CharAt(const uchar* p, qsizetype size, char16_t& c) const
{
    if (p[0] < 0x80) {
        c = p[0];
        return 1;
    }
    if (!m_pairs.empty() && size >= 2) {
        const char16_t pair = m_pairs[size_t((p[0] - 0x80) * 256 + p[1])];
        if (pair != 0) {
            c = pair;
            return 2;
        }
    }
    c = m_high[size_t(p[0] - 0x80)];
    return 1;
}

QString TCodePage::Decode(const char* data, qsizetype size) const
{
    if (m_number == kWindows1252) return DecodeWindows1252(data, size);
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* p = reinterpret_cast<const uchar*>(data);
    for (qsizetype i = 0; i < size;) {
        char16_t c = 0;
        i += CharAt(p + i, size - i, c);
        *out++ = QChar(c);
    }
    text.truncate(out - text.constData());
    return text;
}

void TCodePage::AppendUtf8(const char* data, qsizetype size, QByteArray& out) const
{
    const auto* p = reinterpret_cast<const uchar*>(data);
    out.reserve(out.size() + size + size / 2);
    qsizetype kept = 0; // the start of the ASCII bytes not yet copied
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        out.append(data + kept, i - kept);
        char16_t c = 0;
        i += CharAt(p + i, size - i, c);
        ::AppendUtf8(out, c);
        kept = i;
    }
    out.append(data + kept, size - kept);
}

QByteArray TCodePage::Encode(QStringView text, bool* lost) const
{
    if (m_number == kWindows1252) return EncodeWindows1252(text.toString(), lost);
    QByteArray result;
    result.reserve(text.size());
    bool missing = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            result.append(char(unit));
            continue;
        }
        // A character beyond the 16-bit range is one character: one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        const auto found = m_bytes.constFind(unit);
        if (found == m_bytes.cend() || text[i].isSurrogate()) {
            result.append('?');
            missing = true;
        } else if (*found > 0xFF) {
            result.append(char(*found >> 8));
            result.append(char(*found & 0xFF));
        } else {
            result.append(char(*found));
        }
    }
    if (lost) *lost = missing;
    return result;
}

qsizetype TCodePage::FittingBytes(const QByteArray& bytes, qsizetype max) const
{
    if (m_pairs.empty()) return std::min(bytes.size(), max);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype i = 0;
    while (i < bytes.size()) {
        char16_t c = 0;
        const int length = CharAt(p + i, bytes.size() - i, c);
        if (i + length > max) break;
        i += length;
    }
    return i;
}

const TCodePage& AnsiCodePage()
{
    return TCodePage::Of(FormatSettings().AnsiCodePage);
}

int CodePageOfLocaleName(const QString& name)
{
    // language[_territory][.codeset][@modifier], or with '-' and a script (sr-Latn-RS).
    const QString lower = name.toLower();
    const QString modifier = lower.section(u'@', 1);
    QStringList parts = lower.section(u'@', 0, 0).section(u'.', 0, 0).split(u'_');
    if (parts.size() == 1) parts = parts.front().split(u'-');
    const QString language = parts.front();
    const auto has = [&](QStringView part) { return parts.contains(part) || modifier == part; };
    const bool latin = has(u"latn") || has(u"latin");
    const bool cyrillic = has(u"cyrl") || has(u"cyrillic");
    static const std::map<QString, int> byLanguage = {
        {"ru", 1251}, {"uk", 1251}, {"bg", 1251}, {"be", 1251}, {"mk", 1251}, {"kk", 1251}, {"ky", 1251},
        {"tt", 1251}, {"mn", 1251}, {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250},
        {"hr", 1250}, {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"el", 1253}, {"tr", 1254}, {"lt", 1257},
        {"lv", 1257}, {"et", 1257}, {"he", 1255}, {"iw", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256},
        {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
    };
    if (language == u"sr") return latin ? 1250 : 1251;
    if (language == u"az" || language == u"uz") return cyrillic ? 1251 : 1254;
    if (language == u"zh")
        return has(u"hant") || has(u"tw") || has(u"hk") || has(u"mo") ? 950 : 936;
    const auto found = byLanguage.find(language);
    return found == byLanguage.end() ? kWindows1252 : found->second;
}

int SystemAnsiCodePage()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty()) return CodePageOfLocaleName(QString::fromLocal8Bit(value));
    }
    return kWindows1252;
}
