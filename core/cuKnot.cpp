/*
 * Keeps a tree of named elements, each owning a linked list of text attributes, and converts typed
 * values to and from that text. Writers end in WriteString, which reuses or appends an attribute
 * through AddParam; readers take the first attribute of the name and otherwise fall back to a
 * default. Inherited options pass from parent to subtree and steer attribute reuse and the form of
 * colours. Fonts and window placements are stored as groups of such attributes, and LoadFromFile
 * hands a file's bytes to LoadFromStream.
 */
#include "cuKnot.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuLocalization.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

// The identifiers under which fonts name their character set in stored files.
const struct {
    QStringView ident;
    quint8 charset;
} kCharsets[] = {
    {u"ANSI_CHARSET", 0},         {u"DEFAULT_CHARSET", 1},      {u"SYMBOL_CHARSET", 2},
    {u"MAC_CHARSET", 77},         {u"SHIFTJIS_CHARSET", 128},   {u"HANGEUL_CHARSET", 129},
    {u"JOHAB_CHARSET", 130},      {u"GB2312_CHARSET", 134},     {u"CHINESEBIG5_CHARSET", 136},
    {u"GREEK_CHARSET", 161},      {u"TURKISH_CHARSET", 162},    {u"VIETNAMESE_CHARSET", 163},
    {u"HEBREW_CHARSET", 177},     {u"ARABIC_CHARSET", 178},     {u"BALTIC_CHARSET", 186},
    {u"RUSSIAN_CHARSET", 204},    {u"THAI_CHARSET", 222},       {u"EASTEUROPE_CHARSET", 238},
    {u"OEM_CHARSET", 255},
};

// Table order is the order in which letters are written, so bold with underline gives "BU".
const struct {
    char16_t letter;
    TFontSpec::StyleFlag style;
} kStyleLetters[] = {
    {u'B', TFontSpec::fsBold},
    {u'I', TFontSpec::fsItalic},
    {u'U', TFontSpec::fsUnderline},
    {u'S', TFontSpec::fsStrikeOut},
};

// A number without an identifier gives an empty string, which makes WriteFont leave the attribute
// out.
QString CharsetIdent(quint8 charset)
{
    for (const auto& entry : kCharsets)
        if (entry.charset == charset) return entry.ident.toString();
    return QString();
}

quint8 CharsetFromIdent(QStringView ident)
{
    for (const auto& entry : kCharsets)
        if (ident.compare(entry.ident, Qt::CaseInsensitive) == 0) return entry.charset;
    return TFontSpec::kDefaultCharset;
}

QString StyleLetters(TFontSpec::Styles style)
{
    QString letters;
    for (const auto& entry : kStyleLetters)
        if (style & entry.style) letters += QChar(entry.letter);
    return letters;
}

// Letters may stand in any order; lower-case and unknown ones are ignored.
TFontSpec::Styles StyleFromLetters(QStringView letters)
{
    TFontSpec::Styles style;
    for (const auto& entry : kStyleLetters)
        if (letters.contains(QChar(entry.letter))) style |= entry.style;
    return style;
}

// Both bounds are inclusive: with 1 and 10, 10 passes and 11 does not. Equal bounds switch the
// check off.
template <typename T>
bool OutsideRange(T value, T min, T max)
{
    return min != max && (value < min || value > max);
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether the text is a plain decimal number: sign, digits with at most one '.', and an
// optional exponent; no thousands separators, no "INF" or "NAN".
bool IsDecimalNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." fails.
    qsizetype digits = 0;
    for (; i < n && IsAsciiDigit(text[i]); ++i) ++digits;
    if (i < n && text[i] == u'.')
        for (++i; i < n && IsAsciiDigit(text[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
        const qsizetype exponentStart = i;
        while (i < n && IsAsciiDigit(text[i])) ++i;
        if (i == exponentStart) return false;
    }
    return i == n;
}

// The general format with up to 15 significant digits: fixed notation while the number
// has at most 15 integer digits and is not below 0.00001, else mantissa and exponent
// ("1.5E20", "1E-7").
QString FloatToText(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    const QString scientific = QString::number(std::fabs(value), 'e', 14); // d.ddddddddddddddde+XX
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    // Drops the point and the trailing zeros: 1234.5 arrives as 1.23450000000000e+03 and leaves
    // "12345" with exponent 3.
    QString digits = scientific.left(1) + scientific.mid(2, e - 2);
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString text;
    if (exponent >= 15 || exponent < -5) {
        text = digits.left(1);
        if (digits.size() > 1) text += u'.' + digits.mid(1);
        text += u'E' + QString::number(exponent);
    } else if (exponent >= 0) {
        // Puts back zeros trimmed from the integer part: 1200 has digits "12" and exponent 3, and
        // padding to four gives "1200".
        const QString whole = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        const QString fraction = digits.mid(exponent + 1);
        text = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    } else {
        // 0.0025 has digits "25" and exponent -3, so two zeros go between the point and the
        // digits.
        text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    }
    return value < 0 ? u'-' + text : text;
}

// A stored position is taken only when it keeps the window inside the desktop.
int InsideOr(int value, int max, int fallback)
{
    return value >= 0 && value <= max ? value : fallback;
}

} // namespace

void TKnotParam::SetValue(const QString& value)
{
    m_value = value;
    m_hasValue = true;
}

TKnot::~TKnot()
{
    FreeParams();
}

// Resets both ends of the list, so a later AppendParam starts afresh. Pointers obtained from
// FindParam or AddParam are dangling afterwards.
void TKnot::FreeParams()
{
    while (TKnotParam* param = m_firstParam) {
        m_firstParam = param->m_next;
        delete param;
    }
    m_lastParam = nullptr;
}

TKnot* TKnot::AddKnot(const QString& name)
{
    auto* knot = new TKnot(name);
    // Attaching the new knot also gives it this knot's inherited options, through ParentChanged.
    knot->SetParent(this);
    return knot;
}

TKnot* TKnot::FindKnot(QStringView name) const
{
    for (TKnot* knot = FirstKnot(); knot; knot = knot->NextKnot())
        if (knot->m_name == name) return knot;
    return nullptr;
}

TKnot* TKnot::FindNextKnot(QStringView name) const
{
    if (!Parent()) return nullptr;
    for (TKnot* knot = NextKnot(); knot; knot = knot->NextKnot())
        if (knot->m_name == name) return knot;
    return nullptr;
}

TKnot* TKnot::GetKnot(const QString& name)
{
    if (TKnot* knot = FindKnot(name)) return knot;
    return AddKnot(name);
}

TKnot* TKnot::GetKnotByPath(QStringView path, bool create)
{
    TKnot* knot = this;
    // Each name is looked up under the knot the previous one gave. Empty parts count as names, so
    // "a..b" looks for a child with an empty name under "a".
    for (const QStringView name : path.tokenize(u'.')) {
        knot = create ? knot->GetKnot(name.toString()) : knot->FindKnot(name);
        if (!knot) return nullptr;
    }
    return knot;
}

void TKnot::Clear()
{
    m_name.clear();
    m_included = {};
    FreeParams();
    TNode::Clear();
}

void TKnot::SetInheritedOptions(TKnotOptions options)
{
    if (m_inherited == options) return; // the usual case for a new child
    // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack.
    std::vector<TKnot*> pending{this};
    while (!pending.empty()) {
        TKnot* knot = pending.back();
        pending.pop_back();
        // The walk stops at a knot that already holds the set, so descendants set differently
        // below it keep their own.
        if (knot->m_inherited == options) continue;
        knot->m_inherited = options;
        for (TKnot* child = knot->FirstKnot(); child; child = child->NextKnot()) pending.push_back(child);
    }
}

// Takes only the parent's inherited set; options the parent included for itself are not passed on.
// A knot left without a parent keeps its last set.
void TKnot::ParentChanged()
{
    if (TKnot* parent = ParentKnot()) SetInheritedOptions(parent->m_inherited);
}

TKnotParam* TKnot::FindParam(QStringView name) const
{
    for (TKnotParam* param = m_firstParam; param; param = param->m_next)
        if (param->m_name == name) return param;
    return nullptr;
}

TKnotParam* TKnot::AddParam(const QString& name)
{
    // Without koUniqueParams a repeated name adds a second attribute while readers still find the
    // first, so replacing a value by writing it again needs the option.
    if (GetOptions() & koUniqueParams)
        if (TKnotParam* param = FindParam(name)) return param;
    return AppendParam(name);
}

TKnotParam* TKnot::AppendParam(QString name)
{
    auto* param = new TKnotParam(this, std::move(name));
    if (m_lastParam) m_lastParam->m_next = param;
    else m_firstParam = param;
    m_lastParam = param;
    return param;
}

void TKnot::WriteString(const QString& name, const QString& value)
{
    AddParam(name)->SetValue(value);
}

QString TKnot::ReadString(QStringView name, const QString& defaultValue) const
{
    // The default serves only a missing attribute; one that is present but empty gives the empty
    // string.
    const TKnotParam* param = FindParam(name);
    return param ? param->Value() : defaultValue;
}

void TKnot::WriteBool(const QString& name, bool value)
{
    WriteString(name, value ? QStringLiteral("Y") : QStringLiteral("N"));
}

bool TKnot::ReadBool(QStringView name, bool defaultValue) const
{
    // Accepts "1" and "0" besides the written "Y" and "N", in upper case only; other text gives
    // the default.
    const TKnotParam* param = FindParam(name);
    if (!param) return defaultValue;
    const QString& text = param->Value();
    if (text == u"1" || text == u"Y") return true;
    if (text == u"0" || text == u"N") return false;
    return defaultValue;
}

void TKnot::WriteInteger(const QString& name, int value)
{
    WriteString(name, QString::number(value));
}

int TKnot::ReadInteger(QStringView name, int defaultValue, int min, int max) const
{
    const TKnotParam* param = FindParam(name);
    if (!param) return defaultValue;
    bool ok = false;
    // Empty text, stray letters and numbers too large for an int clear ok and lead to the default.
    const int value = param->Value().toInt(&ok, 10);
    return ok && !OutsideRange(value, min, max) ? value : defaultValue;
}

void TKnot::WriteFloat(const QString& name, double value)
{
    WriteString(name, FloatToText(value));
}

double TKnot::ReadFloat(QStringView name, double defaultValue, double min, double max) const
{
    const TKnotParam* param = FindParam(name);
    if (!param) return defaultValue;
    // Files written with a decimal comma still read.
    QString text = param->Value().trimmed();
    // Only the last comma becomes a point: "3,5" reads as 3.5, but "1.234,5" turns into "1.234.5"
    // and is refused below.
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma >= 0) text[comma] = u'.';
    // The check also refuses the "INF" and "NAN" that WriteFloat can produce, so they read back as
    // the default.
    if (!IsDecimalNumber(text)) return defaultValue;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && !OutsideRange(value, min, max) ? value : defaultValue;
}

void TKnot::WriteColor(const QString& name, TColor value)
{
    const TKnotOptions options = GetOptions();
    // A system colour is stored as the RGB value it resolves to now, so it reads back as a fixed
    // colour. The '#' appears only before digits, not before a name.
    WriteString(name, ColorToText(value, !(options & koColorNoNames), options & koColorHash));
}

TColor TKnot::ReadColor(QStringView name, TColor defaultValue) const
{
    const TKnotParam* param = FindParam(name);
    return param ? TextToColor(param->Value(), defaultValue) : defaultValue;
}

void TKnot::WriteFont(const TFontSpec& font)
{
    WriteString(QStringLiteral("Name"), font.Name);
    WriteInteger(QStringLiteral("Size"), font.Size);
    WriteColor(QStringLiteral("Color"), font.Color);
    if (font.Style) WriteString(QStringLiteral("Style"), StyleLetters(font.Style));
    const QString charset = CharsetIdent(font.Charset);
    if (!charset.isEmpty()) WriteString(QStringLiteral("Charset"), charset);
}

void TKnot::ReadFont(TFontSpec& font) const
{
    font.Name = ReadString(u"Name", font.Name);
    font.Size = ReadInteger(u"Size", font.Size, 0, 0);
    font.Color = ReadColor(u"Color", font.Color);
    // The writer leaves "Style" out for a plain font, so where a font was written its
    // absence means no style, not "keep the style the font had".
    if (const TKnotParam* style = FindParam(u"Style")) font.Style = StyleFromLetters(style->Value());
    else if (HasParam(u"Name")) font.Style = {};
    font.Charset = CharsetFromIdent(ReadString(u"Charset", QString()));
}

void TKnot::WriteFormPlacement(const TFormPlacement& placement)
{
    if (placement.CanMaximize()) {
        WriteBool(QStringLiteral("Maximized"), placement.Maximized);
        // A maximized window stores no bounds; on reading, the flag alone is restored and the
        // caller's Bounds stay.
        if (placement.Maximized) return;
    }
    WriteInteger(QStringLiteral("Left"), placement.Bounds.left());
    WriteInteger(QStringLiteral("Top"), placement.Bounds.top());
    if (placement.StoresSize()) {
        WriteInteger(QStringLiteral("Width"), placement.Bounds.width());
        WriteInteger(QStringLiteral("Height"), placement.Bounds.height());
    }
}

void TKnot::ReadFormPlacement(TFormPlacement& placement, QSize desktop) const
{
    if (placement.CanMaximize() && ReadBool(u"Maximized", false)) {
        placement.Maximized = true;
        return;
    }
    // "Left" stands for the whole group: without it the placement stays as it was passed in.
    if (!HasParam(u"Left")) return;
    // Set as soon as a position was stored, even when the checks below fall back to the current
    // one.
    placement.DesignedPosition = true;
    const QRect current = placement.Bounds;
    int width = current.width();
    int height = current.height();
    // The size is settled first because the position limits depend on it.
    if (placement.StoresSize()) {
        width = ReadInteger(u"Width", width, 0, 0);
        height = ReadInteger(u"Height", height, 0, 0);
    }
    // The limit is the desktop width less the window width: 1920 and 800 allow 0 to 1120. A window
    // wider than the desktop makes it negative, so the current position stays. Left and top are
    // judged separately.
    const int left = InsideOr(ReadInteger(u"Left", current.left(), 0, 0), desktop.width() - width, current.left());
    const int top = InsideOr(ReadInteger(u"Top", current.top(), 0, 0), desktop.height() - height, current.top());
    placement.Bounds = QRect(left, top, width, height);
}

bool TKnot::LoadFromFile(const QString& fileName)
{
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(fileName, kKnotMaxFileSize);
    } catch (const EFileError&) {
        // Existence is checked only after the read has failed, so a missing file gets its own
        // message and other failures keep their reason.
        if (!QFileInfo::exists(fileName)) throw EFileError(LoadMessageFmt(2077, {fileName}));
        throw;
    }
    // The knot is untouched until the whole file is in memory, so a failed read leaves the old
    // tree in place.
    TMemoryStream stream(std::move(bytes));
    return LoadFromStream(stream);
}
