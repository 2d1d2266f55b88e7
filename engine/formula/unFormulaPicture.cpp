#include "unFormulaPicture.h"

#include "baFormatSettings.h"
#include "unFormulaNumbers.h"

#include <QList>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int kMaxSections = 3;
constexpr int kMaxExponentZeros = 4;

enum TItemKind { ikLiteral, ikDigit, ikPoint, ikExponent };

// One element of a picture section. Commas are not items: they only switch grouping on.
struct TItem {
    TItemKind Kind = ikLiteral;
    QString Text;            // ikLiteral
    bool Zero = false;       // ikDigit: '0' rather than '#'
    QChar Letter;            // ikExponent: 'E' or 'e'
    bool SignAlways = false; // ikExponent: the '+' form
    int Zeros = 0;           // ikExponent: least exponent digits
};

// What the items of a section add up to.
struct TLayout {
    QList<TItem> Items;
    int IntegerPlaceholders = 0;
    int FirstIntegerZero = -1; // from this placeholder on, every integer position shows a digit
    int LeastIntegerDigits = 0;
    int FractionPlaceholders = 0;
    int LeastFractionDigits = 0;
    bool Thousands = false;
    bool Scientific = false;
};

// The number's digits as the items of one section will place them.
struct TParts {
    QString Integer;
    QString Fraction;
    QString Exponent;
};

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The end of the quoted text that starts at i (past its closing quote, or the text's end).
qsizetype QuotedEnd(const QString& text, qsizetype i)
{
    const qsizetype close = text.indexOf(text.at(i), i + 1);
    return close < 0 ? text.size() : close + 1;
}

// The picture cut at every ';' outside quotes; sections past the third are ignored.
QStringList Sections(const QString& picture)
{
    QStringList sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < picture.size();) {
        if (IsQuote(picture.at(i))) {
            i = QuotedEnd(picture, i);
        } else if (picture.at(i) == u';') {
            sections << picture.mid(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    sections << picture.mid(start);
    return sections.mid(0, kMaxSections);
}

void AppendLiteral(TLayout& layout, const QString& text)
{
    if (!layout.Items.isEmpty() && layout.Items.last().Kind == ikLiteral)
        layout.Items.last().Text += text;
    else
        layout.Items.append(TItem{ikLiteral, text});
}

// Reads "E+00" at i when it is there; returns the index past it, or i.
qsizetype ReadExponent(TLayout& layout, const QString& section, qsizetype i)
{
    const QChar letter = section.at(i);
    if ((letter != u'E' && letter != u'e') || i + 1 >= section.size()) return i;
    const QChar sign = section.at(i + 1);
    if (sign != u'+' && sign != u'-') return i;
    TItem item{ikExponent};
    item.Letter = letter;
    item.SignAlways = sign == u'+';
    qsizetype j = i + 2;
    while (j < section.size() && section.at(j) == u'0' && item.Zeros < kMaxExponentZeros) {
        ++item.Zeros;
        ++j;
    }
    layout.Items.append(item);
    layout.Scientific = true;
    return j;
}

void AddPlaceholder(TLayout& layout, bool zero, bool afterPoint)
{
    TItem item{ikDigit};
    item.Zero = zero;
    layout.Items.append(item);
    if (afterPoint) {
        ++layout.FractionPlaceholders;
        if (zero) layout.LeastFractionDigits = layout.FractionPlaceholders;
    } else {
        if (zero && layout.FirstIntegerZero < 0) layout.FirstIntegerZero = layout.IntegerPlaceholders;
        ++layout.IntegerPlaceholders;
    }
}

TLayout ReadSection(const QString& section)
{
    TLayout layout;
    bool afterPoint = false;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section.at(i);
        if (IsQuote(c)) {
            const qsizetype end = QuotedEnd(section, i);
            AppendLiteral(layout, section.mid(i + 1, end - i - 1).remove(c));
            i = end;
            continue;
        }
        if (!layout.Scientific) {
            const qsizetype next = ReadExponent(layout, section, i);
            if (next != i) {
                i = next;
                continue;
            }
        }
        if ((c == u'0' || c == u'#') && !layout.Scientific) {
            AddPlaceholder(layout, c == u'0', afterPoint);
        } else if (c == u'.' && !afterPoint && !layout.Scientific) {
            layout.Items.append(TItem{ikPoint});
            afterPoint = true;
        } else if (c == u',') {
            layout.Thousands = true;
        } else if (c != u'.') { // a second decimal point is ignored
            AppendLiteral(layout, c);
        }
        ++i;
    }
    if (layout.FirstIntegerZero >= 0) layout.LeastIntegerDigits = layout.IntegerPlaceholders - layout.FirstIntegerZero;
    return layout;
}

// The digits rounded to what the section shows.
TDecimalDigits Rounded(const TLayout& layout, TDecimalDigits digits)
{
    if (layout.Scientific)
        RoundDecimalDigits(digits, std::clamp(layout.IntegerPlaceholders + layout.FractionPlaceholders, 1, kMaxDecimalDigits));
    else
        RoundDecimalDigits(digits, digits.Exponent + layout.FractionPlaceholders);
    return digits;
}

QString FractionDigits(const TLayout& layout, const QString& rest)
{
    QString fraction = rest.left(layout.FractionPlaceholders);
    while (fraction.endsWith(u'0')) fraction.chop(1);
    return fraction.leftJustified(layout.LeastFractionDigits, u'0');
}

QString ExponentText(const TItem& item, int exponent)
{
    QString text(item.Letter);
    if (exponent < 0)
        text += u'-';
    else if (item.SignAlways)
        text += u'+';
    return text + QString::number(std::abs(exponent)).rightJustified(std::max(item.Zeros, 1), u'0');
}

TParts FixedParts(const TLayout& layout, const TDecimalDigits& digits)
{
    const QString all = QString::fromLatin1(digits.Digits);
    TParts parts;
    if (digits.Exponent > 0) parts.Integer = all.left(digits.Exponent).leftJustified(digits.Exponent, u'0');
    parts.Integer = parts.Integer.rightJustified(layout.LeastIntegerDigits, u'0');
    const QString rest = digits.Exponent >= 0 ? all.mid(digits.Exponent) : QString(-digits.Exponent, u'0') + all;
    parts.Fraction = FractionDigits(layout, rest);
    return parts;
}

TParts ScientificParts(const TLayout& layout, const TDecimalDigits& digits)
{
    const QString all = QString::fromLatin1(digits.Digits);
    const int shown = layout.IntegerPlaceholders;
    TParts parts;
    if (!digits.IsZero()) parts.Integer = all.left(shown).leftJustified(shown, u'0');
    parts.Integer = parts.Integer.rightJustified(layout.LeastIntegerDigits, u'0');
    parts.Fraction = FractionDigits(layout, all.mid(shown));
    const int exponent = digits.IsZero() ? 0 : digits.Exponent - shown;
    for (const TItem& item : layout.Items)
        if (item.Kind == ikExponent) parts.Exponent = ExponentText(item, exponent);
    return parts;
}

// Writes the integer digits from `from` up to `to`, with a thousands separator before each
// group of three that has digits before it.
void AppendIntegerDigits(QString& out, const TLayout& layout, const QString& integer, qsizetype from, qsizetype to)
{
    const QChar separator = FormatSettings().ThousandSeparator;
    const bool grouped = layout.Thousands && !layout.Scientific;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (grouped && i > 0 && (integer.size() - i) % 3 == 0) out += separator;
        out += integer.at(i);
    }
}

// Places the parts along the section's items: integer digits beyond the placeholders go to
// the first one, the decimal separator only shows when a fraction digit follows it.
QString Place(const TLayout& layout, const TParts& parts)
{
    QString out;
    const qsizetype lead = parts.Integer.size() - layout.IntegerPlaceholders;
    int integerIndex = 0;
    int fractionIndex = 0;
    bool afterPoint = false;
    for (const TItem& item : layout.Items) {
        switch (item.Kind) {
        case ikLiteral:
            out += item.Text;
            break;
        case ikPoint:
            if (layout.IntegerPlaceholders == 0) AppendIntegerDigits(out, layout, parts.Integer, 0, parts.Integer.size());
            if (!parts.Fraction.isEmpty()) out += FormatSettings().DecimalSeparator;
            afterPoint = true;
            break;
        case ikDigit:
            if (afterPoint) {
                if (fractionIndex < parts.Fraction.size()) out += parts.Fraction.at(fractionIndex);
                ++fractionIndex;
            } else {
                // The first placeholder also takes the digits that have no placeholder.
                const qsizetype index = lead + integerIndex;
                AppendIntegerDigits(out, layout, parts.Integer, integerIndex == 0 ? 0 : index, index + 1);
                ++integerIndex;
            }
            break;
        case ikExponent:
            out += parts.Exponent;
            break;
        }
    }
    return out;
}

QString FormatSection(const TLayout& layout, const TDecimalDigits& digits, bool minus)
{
    const TParts parts = layout.Scientific ? ScientificParts(layout, digits) : FixedParts(layout, digits);
    const QString text = Place(layout, parts);
    return minus ? u'-' + text : text;
}

} // namespace

QString FormatFloatPicture(const QString& picture, long double value)
{
    const QStringList sections = Sections(picture);
    const TDecimalDigits digits = ToDecimalDigits(value, kMaxDecimalDigits);
    auto present = [&](int index) { return index < sections.size() && !sections.at(index).isEmpty(); };
    int index = digits.IsZero() ? 2 : digits.Negative ? 1 : 0;
    if (!present(index)) index = 0;
    if (!present(index)) return FloatToGeneralText(value);
    TLayout layout = ReadSection(sections.at(index));
    TDecimalDigits rounded = Rounded(layout, digits);
    if (rounded.IsZero() && index != 2 && present(2)) {
        layout = ReadSection(sections.at(2));
        rounded = TDecimalDigits();
        index = 2;
    }
    return FormatSection(layout, rounded, index == 0 && rounded.Negative && !rounded.IsZero());
}
