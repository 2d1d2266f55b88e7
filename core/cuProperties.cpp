/*
 * Implements a tree of named settings that is loaded from and saved to a tree of knots and reports
 * its changes. Each child finds its knot or attribute in the parent's knot by name, then passes
 * its own knot on to its children; the typed classes convert the value in ReadValue and
 * WriteValue. A change climbs to the root through DoChanged and Changed, where each property's
 * update count holds back only its own notification. The text helpers convert string lists to
 * stored text and back.
 */
#include "cuProperties.h"

#include "cuKnot.h"
#include "cuUpdate.h"
#include "cuUtils.h"

#include <algorithm>

namespace {

// Loading and saving share this name; with another one, values already stored in knots would no
// longer be found.
const QString kValueAttribute = QStringLiteral("value");

char16_t AsciiUpper(QChar c)
{
    // Only a to z change, whatever the locale: 'b' (98) becomes 'B' (66), while 'ä' stays as it
    // is.
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

bool SameAsciiText(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

// What trimming removes: spaces and control characters.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}


QString LinesToText(const QStringList& lines)
{
    // Every line gets a break, the last one too, so TextToLines gets back a list that ends in an
    // empty line.
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

QString QuotedItem(const QString& item)
{
    QString quoted = item;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Reads the quoted item that starts at pos; stops after its closing quote or at the end.
QString ReadQuotedItem(QStringView text, qsizetype& pos)
{
    QString item;
    // The first ++pos steps over the opening quote. Without a closing quote, the item takes the
    // rest of the text.
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] != u'"') {
            item += text[pos];
        } else if (pos + 1 < text.size() && text[pos + 1] == u'"') {
            item += u'"';
            ++pos;
        } else {
            // The break skips the loop's own increment, so pos has to be moved past the closing
            // quote here.
            ++pos;
            break;
        }
    }
    return item;
}

} // namespace

// Splits at CR, LF or CR LF, the pair counting as one break. A break at the very end starts no
// further line: "a\r\n\r\nb" gives "a", "" and "b", but "a\r\n" gives only "a".
QStringList TextToLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines << text.mid(start, i - start).toString();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start).toString();
    return lines;
}

QString StringsToCommaText(const QStringList& list)
{
    // A list of one empty string would otherwise give the same empty text as an empty list, and
    // reading could not tell them apart.
    if (list.size() == 1 && list.first().isEmpty()) return QStringLiteral("\"\"");
    QStringList items;
    for (const QString& line : list)
        items << (line.contains(u',') || line.contains(u'"') ? QuotedItem(line) : line);
    // The items a and b,c and d"e give a,"b,c","d""e".
    return items.join(u',');
}

QStringList CommaTextToStrings(QStringView text)
{
    QStringList list;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] == u'"') {
            list << ReadQuotedItem(text, pos);
        } else {
            qsizetype end = text.indexOf(u',', pos);
            if (end < 0) end = text.size();
            list << text.mid(pos, end - pos).toString();
            pos = end;
        }
        // Anything else after a closing quote begins the next item.
        if (pos < text.size() && text[pos] == u',') {
            // A comma at the very end still announces an item, so "a," gives "a" and an empty
            // string.
            ++pos;
            if (pos == text.size()) list << QString();
        }
    }
    return list;
}

// ---- TProperty ----

TProperty::TProperty(TProperty* parent, QString name) : m_name(std::move(name))
{
    // Appends the property as the parent's last child, so the order of construction fixes the
    // child order that Assign relies on. Hooks that run on this object now are not yet those of a
    // derived class.
    SetParent(parent);
}

void TProperty::EndUpdate()
{
    // Counted down first, so that Notify passes only when the outermost update closes. With two
    // open, the first call leaves 1 and stays silent; the second leaves 0 and notifies, whether or
    // not a value changed.
    --m_updateCount;
    Notify(1, 0, 0);
}

void TProperty::ValueChanged()
{
    DoChanged(1, this, 0);
}

void TProperty::Notify(NativeInt notify, NativeInt param1, NativeInt param2)
{
    if (m_updateCount == 0) TNode::Notify(notify, param1, param2);
}

bool TProperty::Changed(NativeInt notify, TItfObject* sender, NativeInt param)
{
    const bool result = TNode::Changed(notify, sender, param);
    // DoChanged calls this on the changed property and on each ancestor, so subscribers at every
    // level hear of a change below them. An ancestor inside an update stays silent, but the climb
    // goes on past it.
    if (notify == 1) Notify(1, 0, 0);
    return result;
}

void TProperty::LoadFromParentKnot(const TKnot& parent)
{
    // A property without a knot falls back to its default instead of keeping its present value.
    if (const TKnot* knot = parent.FindKnot(m_name)) LoadFromKnot(*knot);
    else ResetToDefault();
}

void TProperty::SaveToParentKnot(TKnot& parent)
{
    SaveToKnot(*parent.GetKnot(m_name));
}

// Pairs the children by position, not by name, and stops at the shorter list; both trees should
// therefore be built alike.
void TProperty::Assign(const TProperty& source)
{
    InUpdate(*this, [&] {
        const TProperty* from = source.FirstProperty();
        for (TProperty* to = FirstProperty(); to && from; to = to->NextProperty(), from = from->NextProperty())
            to->Assign(*from);
    });
}

void TProperty::LoadFromKnot(const TKnot& knot)
{
    InUpdate(*this, [&] {
        for (TProperty* child = FirstProperty(); child; child = child->NextProperty()) child->LoadFromParentKnot(knot);
    });
}

void TProperty::SaveToKnot(TKnot& knot)
{
    for (TProperty* child = FirstProperty(); child; child = child->NextProperty()) child->SaveToParentKnot(knot);
}

void TProperty::ResetToDefault()
{
    for (TProperty* child = FirstProperty(); child; child = child->NextProperty()) child->ResetToDefault();
}

// ---- TOneValueProperty ----

void TOneValueProperty::LoadFromParentKnot(const TKnot& parent)
{
    // With poAsAttribute the value is a parameter of the parent's knot under the property's name;
    // otherwise the property has a knot of its own.
    if (!(Options() & poAsAttribute)) TProperty::LoadFromParentKnot(parent);
    else if (parent.HasParam(Name())) ReadValue(parent, Name());
    else ResetToDefault();
}

void TOneValueProperty::SaveToParentKnot(TKnot& parent)
{
    // A default value may be left out because loading turns a missing entry back into the default.
    if (IsDefault() && !(Options() & poAlwaysStore)) return;
    if (Options() & poAsAttribute) WriteValue(parent, Name());
    else TProperty::SaveToParentKnot(parent);
}

void TOneValueProperty::LoadFromKnot(const TKnot& knot)
{
    ReadValue(knot, kValueAttribute);
    TProperty::LoadFromKnot(knot);
}

void TOneValueProperty::SaveToKnot(TKnot& knot)
{
    WriteValue(knot, kValueAttribute);
    TProperty::SaveToKnot(knot);
}

// ---- Typed properties ----

void TBooleanProperty::ReadValue(const TKnot& knot, const QString& name)
{
    m_value = knot.ReadBool(name, m_default);
}

void TBooleanProperty::WriteValue(TKnot& knot, const QString& name) const
{
    knot.WriteBool(name, m_value);
}

int TIntegerProperty::Adjusted(const int& value) const
{
    // Equal limits mean no limit. With limits 1 and 10, 42 becomes 10 and -3 becomes 1.
    return m_min != m_max ? std::max(std::min(value, m_max), m_min) : value;
}

void TIntegerProperty::ReadValue(const TKnot& knot, const QString& name)
{
    m_value = knot.ReadInteger(name, m_default, m_min, m_max);
}

void TIntegerProperty::WriteValue(TKnot& knot, const QString& name) const
{
    knot.WriteInteger(name, m_value);
}

QString TStringProperty::Adjusted(const QString& value) const
{
    QString normalized = value;
    if (Options() & poTrimLeft)
        normalized.remove(0, std::find_if_not(normalized.cbegin(), normalized.cend(), IsBlank) - normalized.cbegin());
    if (Options() & poTrimRight) {
        qsizetype end = normalized.size();
        while (end > 0 && IsBlank(normalized[end - 1])) --end;
        normalized.truncate(end);
    }
    // Comes after the trimming, so that the delimiter is judged at the real end of the path and
    // not behind trailing blanks.
    if (Options() & poPath) normalized = IncludeTrailingPathDelimiter(normalized);
    return normalized;
}

void TStringProperty::ReadValue(const TKnot& knot, const QString& name)
{
    // Stored text passes through the same trimming and path options as a value set in the program.
    m_value = Adjusted(knot.ReadString(name, m_default));
}

void TStringProperty::WriteValue(TKnot& knot, const QString& name) const
{
    knot.WriteString(name, m_value);
}

void TColorProperty::ReadValue(const TKnot& knot, const QString& name)
{
    m_value = knot.ReadColor(name, m_default);
}

void TColorProperty::WriteValue(TKnot& knot, const QString& name) const
{
    knot.WriteColor(name, m_value);
}

TStringListProperty::TStringListProperty(TProperty* parent, QString name, const QString& initialText)
    : TTypedProperty(parent, std::move(name), QStringList())
{
    m_value = TextToLines(initialText);
}

void TStringListProperty::ReadValue(const TKnot& knot, const QString& name)
{
    // Looks up the parameter itself to tell a missing one, which gives the default, from one that
    // is present but empty.
    const TKnotParam* param = knot.FindParam(name);
    if (!param) SetValue(m_default);
    else if (Options() & poCommaText) SetValue(CommaTextToStrings(param->Value()));
    else SetValue(TextToLines(param->Value()));
}

void TStringListProperty::WriteValue(TKnot& knot, const QString& name) const
{
    // Reading picks its format by the same option, so changing poCommaText makes lists stored
    // earlier read differently.
    knot.WriteString(name, Options() & poCommaText ? StringsToCommaText(m_value) : LinesToText(m_value));
}

TEnumProperty::TEnumProperty(TProperty* parent, QString name, const QStringList& names)
    : TTypedProperty(parent, std::move(name), int(names.indexOf(QString()))), m_names(names)
{
}

int TEnumProperty::Adjusted(const int& value) const
{
    // With three names, 7 becomes 2 and -1 becomes 0. Without names the upper limit is -1, and the
    // outer max still gives 0.
    return std::max(std::min(value, int(m_names.size()) - 1), 0);
}

void TEnumProperty::ReadValue(const TKnot& knot, const QString& name)
{
    const QString text = knot.ReadString(name, QString());
    const auto match = std::find_if(m_names.cbegin(), m_names.cend(), [&](const QString& n) { return SameAsciiText(n, text); });
    // The first name that matches regardless of ASCII case wins; empty or unknown text gives the
    // default. As names are stored rather than indexes, reordering them keeps stored values valid,
    // but renaming one does not.
    m_value = !text.isEmpty() && match != m_names.cend() ? int(match - m_names.cbegin()) : m_default;
}

void TEnumProperty::WriteValue(TKnot& knot, const QString& name) const
{
    knot.WriteString(name, m_names.value(m_value));
}

TFontProperty::TFontProperty(TProperty* parent, QString name, const QString& fontName, int size,
                             TFontSpec::Styles style, TColor color)
    : TProperty(parent, std::move(name))
{
    m_default.Name = fontName;
    m_default.Size = size;
    m_default.Style = style;
    m_default.Color = color;
    m_font = m_default;
}

void TFontProperty::SetFont(const TFontSpec& font)
{
    // Setting an equal font reports nothing.
    if (font == m_font) return;
    m_font = font;
    ValueChanged();
}

void TFontProperty::Assign(const TProperty& source)
{
    // The cast to a reference throws std::bad_cast when the source is not a font property.
    SetFont(dynamic_cast<const TFontProperty&>(source).m_font);
}

void TFontProperty::LoadFromKnot(const TKnot& knot)
{
    // Reads into a copy of the current font, so that SetFont can compare old and new and report at
    // most one change.
    TFontSpec font = m_font;
    knot.ReadFont(font);
    SetFont(font);
}

void TFontProperty::SaveToKnot(TKnot& knot)
{
    knot.WriteFont(m_font);
}
