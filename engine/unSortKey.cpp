#include "unSortKey.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace {

using TBits = unsigned __int128;

// The layout of the 96 bits, from the top:
//   95-94  kind
//   Number:    93-92 sign class (negative, zero, positive), 91-76 binary exponent, 75-12 the
//              64 bits of the mantissa (both inverted for negative numbers, so larger keys
//              are larger numbers), bit 0: the text is the only one for its value
//   Date/time: 93 is a date, 92 is a time (neither: a day outside what 23 bits hold, which
//              only the whole comparison settles), 91-69 day, 68-52 second, 51-1 text code
//   Text:      93-1 text code
// A text code holds the ranks of the first characters, the first one highest, and bit 0 of
// the key says whether it holds the whole text.
enum TKind : quint8 { kEmpty = 0, kNumber = 1, kDateTime = 2, kText = 3 };

constexpr int kKindShift = 94;
constexpr int kNumberShift = 12;
constexpr int kDateFlagShift = 92;
constexpr int kDayShift = 69;
constexpr int kSecondShift = 52;
constexpr int kDayBits = 23;
constexpr int kSecondBits = 17;
constexpr int kTextCodeBits = 93;
constexpr int kDateCodeBits = 51;

constexpr TBits Mask(int bits)
{
    return (TBits(1) << bits) - 1;
}

// Whether the mantissa bits hold every long double exactly, so that equal keys are equal
// numbers (true for the 80-bit format of x86 and for a long double that is a double).
constexpr bool kExactNumbers = LDBL_MANT_DIG <= 64;

TBits Join(const TSortKey& key)
{
    return (TBits(key.High) << 64) | key.Low;
}

TKind KindOf(TBits key)
{
    return TKind(quint8(key >> kKindShift));
}

// 82 bits that order as the numbers do.
TBits NumberBits(long double number)
{
    if (number == 0) return TBits(1) << 80;
    int exponent = 0;
    const long double mantissa = std::frexp(std::fabs(number), &exponent); // in [0.5, 1)
    const TBits magnitude = (TBits(quint16(exponent + 32768)) << 64) | quint64(std::ldexp(mantissa, 64));
    if (number < 0) return ~magnitude & Mask(80);
    return (TBits(2) << 80) | magnitude;
}

// Whether no other text has the same value: a plain integer without a '+', leading zeros or
// a minus before zero, of at most 18 digits (all exact).
bool IsCanonicalInteger(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 18) return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    if (digits[0] == u'0') return digits.size() == 1 && digits.size() == text.size();
    return true;
}

// The text code of fieldBits bits, placed above bit 0, and bit 0 set when it is the whole text.
TBits TextCode(QStringView text, int fieldBits, const TSortAlphabet& alphabet)
{
    const qsizetype units = alphabet.Units(fieldBits, false);
    TBits code = 0;
    for (qsizetype i = 0; i < units; ++i)
        code = (code << alphabet.Bits()) | (i < text.size() ? alphabet.Rank(text[i].unicode()) : 0);
    return (code << (fieldBits - units * alphabet.Bits() + 1)) | (text.size() <= units ? 1 : 0);
}

int Sign(bool greater)
{
    return greater ? 1 : -1;
}

// The text comparison as far as the codes tell it.
TSortDecision CompareCodes(TBits a, TBits b, const TSortAlphabet& alphabet, bool cut)
{
    const int bits = alphabet.Bits();
    const int widthA = KindOf(a) == kText ? kTextCodeBits : kDateCodeBits;
    const int widthB = KindOf(b) == kText ? kTextCodeBits : kDateCodeBits;
    const int unitsA = alphabet.Units(widthA, false);
    const int unitsB = alphabet.Units(widthB, false);
    const int common = std::min(alphabet.Units(widthA, cut), alphabet.Units(widthB, cut));
    // The first common characters of each, as integers.
    const TBits codeA = ((a >> 1) & Mask(widthA)) >> (widthA - common * bits);
    const TBits codeB = ((b >> 1) & Mask(widthB)) >> (widthB - common * bits);
    if (codeA != codeB) return {TSortDecision::Decided, Sign(codeA > codeB)};
    const bool wholeA = a & 1;
    const bool wholeB = b & 1;
    // Two whole texts with the same code are the same text; a whole text whose code equals
    // that of a longer one fills its code and begins the other.
    if (unitsA != unitsB || common < unitsA || (!wholeA && !wholeB)) return {TSortDecision::TextOrder, 0};
    if (wholeA && wholeB) return {TSortDecision::Decided, 0};
    return {TSortDecision::Decided, wholeA ? -1 : 1};
}

// Two dates of the same day, or two times of the same second: equal texts are equal, other
// texts make the first the smaller.
TSortDecision SameMoment(TBits a, TBits b, const TSortAlphabet& alphabet, bool cut)
{
    const TSortDecision texts = CompareCodes(a, b, alphabet, cut);
    if (texts.Kind != TSortDecision::Decided) return {TSortDecision::TextEquality, 0};
    return {TSortDecision::Decided, texts.Value == 0 ? 0 : -1};
}

TSortDecision CompareDatesAndTimes(TBits a, TBits b, const TSortAlphabet& alphabet, bool cut)
{
    const auto flags = [](TBits key) { return quint8(key >> kDateFlagShift) & 3; };
    if (flags(a) == 0 || flags(b) == 0) return {TSortDecision::Full, 0};
    const auto field = [](TBits key, int shift, int bits) { return quint32((key >> shift) & Mask(bits)); };
    constexpr quint8 kIsDate = 2;
    constexpr quint8 kIsTime = 1;
    if (flags(a) & flags(b) & kIsDate) {
        const quint32 dayA = field(a, kDayShift, kDayBits);
        const quint32 dayB = field(b, kDayShift, kDayBits);
        return dayA != dayB ? TSortDecision{TSortDecision::Decided, Sign(dayA > dayB)} : SameMoment(a, b, alphabet, cut);
    }
    if (flags(a) & flags(b) & kIsTime) {
        const quint32 secondA = field(a, kSecondShift, kSecondBits);
        const quint32 secondB = field(b, kSecondShift, kSecondBits);
        return secondA != secondB ? TSortDecision{TSortDecision::Decided, Sign(secondA > secondB)}
                                  : SameMoment(a, b, alphabet, cut);
    }
    return CompareCodes(a, b, alphabet, cut);
}

template <typename CharA, typename CharB>
int CompareUnits(const CharA* a, qsizetype lengthA, const CharB* b, qsizetype lengthB, bool caseSensitive)
{
    const auto unit = [caseSensitive](char16_t u) {
        return !caseSensitive && u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
    };
    const qsizetype common = std::min(lengthA, lengthB);
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = unit(a[i]);
        const char16_t y = unit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : Sign(lengthA > lengthB);
}

// Calls work(units, length) with the characters of the text as they are stored: Latin-1
// bytes or UTF-16 units (record values are one or the other; UTF-8 is widened).
template <typename Work>
auto VisitUnits(QAnyStringView text, Work work)
{
    return text.visit([&](auto view) {
        using TView = decltype(view);
        if constexpr (std::is_same_v<TView, QStringView>) {
            return work(view.utf16(), view.size());
        } else if constexpr (std::is_same_v<TView, QLatin1StringView>) {
            return work(reinterpret_cast<const uchar*>(view.data()), view.size());
        } else {
            const QString wide = view.toString();
            return work(wide.utf16(), wide.size());
        }
    });
}

} // namespace

// ---- TSortAlphabet ----

TSortAlphabet::TSortAlphabet(bool caseSensitive) : m_caseSensitive(caseSensitive), m_ranks(0x10000, 0) {}

void TSortAlphabet::Add(QAnyStringView text)
{
    VisitUnits(text, [this](const auto* units, qsizetype length) {
        for (qsizetype i = 0; i < std::min(length, kMaxUnits); ++i) m_ranks[Fold(units[i])] = 1;
        return 0;
    });
}

void TSortAlphabet::Join(const TSortAlphabet& other)
{
    for (size_t c = 0; c < m_ranks.size(); ++c) m_ranks[c] |= other.m_ranks[c];
}

void TSortAlphabet::Finish()
{
    quint16 rank = 0;
    for (quint16& slot : m_ranks)
        if (slot) slot = ++rank;
    m_bits = std::max(1, int(std::bit_width(unsigned(rank))));
    constexpr int kCutBits = 32;
    for (int fieldBits = 0; fieldBits <= 96; ++fieldBits) {
        const int units = std::min(fieldBits / m_bits, int(kMaxUnits));
        m_units[0][fieldBits] = quint8(units);
        m_units[1][fieldBits] = quint8(std::min(units, std::max(0, fieldBits + 1 - kCutBits) / m_bits));
    }
}

// ---- TSortKey ----

TSortKey TSortKey::Make(QStringView text, const TValueClass& valueClass, const TSortAlphabet& alphabet)
{
    TBits key = 0;
    if (text.isEmpty()) {
        key = TBits(kEmpty) << kKindShift;
    } else if (valueClass.IsNumber) {
        const bool canonical = kExactNumbers && IsCanonicalInteger(text);
        key = (TBits(kNumber) << kKindShift) | (NumberBits(valueClass.Number) << kNumberShift) | (canonical ? 1 : 0);
    } else if (valueClass.IsDate || valueClass.IsTime) {
        key = TBits(kDateTime) << kKindShift;
        // Days of the years 1 to 9999, the only ones a date can have, fit in their bits.
        if (valueClass.Day >= 0 && valueClass.Day <= qint32(Mask(kDayBits)))
            key |= (TBits(valueClass.IsDate) << (kDateFlagShift + 1)) | (TBits(valueClass.IsTime) << kDateFlagShift) |
                   (TBits(quint32(valueClass.Day)) << kDayShift) | (TBits(quint32(valueClass.Second)) << kSecondShift) |
                   TextCode(text, kDateCodeBits, alphabet);
    } else {
        key = (TBits(kText) << kKindShift) | TextCode(text, kTextCodeBits, alphabet);
    }
    return {quint32(key >> 64), quint64(key)};
}

// The cases of CompareClassified: equal texts are equal; the empty text comes first, numbers
// next, by value; two dates compare by day, else two times by second; all else by text.
TSortDecision CompareSortKeys(const TSortKey& sortKeyA, const TSortKey& sortKeyB, const TSortAlphabet& alphabet,
                              bool cut)
{
    if (const int order = TSortKey::QuickOrder(sortKeyA, sortKeyB); order != TSortKey::kUndecided)
        return {TSortDecision::Decided, order};
    const TBits a = Join(sortKeyA);
    const TBits b = Join(sortKeyB);
    const TKind kindA = KindOf(a);
    const TKind kindB = KindOf(b);
    if (kindA == kText && kindB == kText) {
        // The usual case, the codes in the same place: their order is that of the keys.
        if (!cut && a >> 1 != b >> 1) return {TSortDecision::Decided, Sign(a > b)};
        return CompareCodes(a, b, alphabet, cut);
    }
    if (kindA == kEmpty || kindB == kEmpty) return {TSortDecision::Decided, kindA == kindB ? 0 : Sign(kindB == kEmpty)};
    if (kindA == kNumber && kindB == kNumber) {
        const TBits numberA = a >> kNumberShift;
        const TBits numberB = b >> kNumberShift;
        if (numberA != numberB) return {TSortDecision::Decided, Sign(numberA > numberB)};
        if (cut || !kExactNumbers) return {TSortDecision::Full, 0};
        if (a & b & 1) return {TSortDecision::Decided, 0};
        return {TSortDecision::TextEquality, 0};
    }
    if (kindA == kNumber || kindB == kNumber) return {TSortDecision::Decided, Sign(kindB == kNumber)};
    if (kindA == kDateTime && kindB == kDateTime) return CompareDatesAndTimes(a, b, alphabet, cut);
    // A text and a date or time.
    const TBits dateTime = kindA == kDateTime ? a : b;
    if (((dateTime >> kDateFlagShift) & 3) == 0) return {TSortDecision::Full, 0};
    return CompareCodes(a, b, alphabet, cut);
}

int CompareStoredTexts(QAnyStringView a, QAnyStringView b, bool caseSensitive)
{
    return VisitUnits(a, [&](const auto* unitsA, qsizetype lengthA) {
        return VisitUnits(b, [&](const auto* unitsB, qsizetype lengthB) {
            return CompareUnits(unitsA, lengthA, unitsB, lengthB, caseSensitive);
        });
    });
}
