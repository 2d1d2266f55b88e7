#include "cuCodeWriter.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the entity reference that starts at the '&' at `ampersand` ("&#65;",
// "&quot;", "&lt;", "&gt;", "&amp;"), 0 when the text up to the next ';' is no reference.
// The scan stops as soon as the text cannot be one, so decoding stays linear.
qsizetype ReferenceAt(QStringView text, qsizetype ampersand, QChar& decoded)
{
    const qsizetype start = ampersand + 1;
    const qsizetype end = text.size();
    if (start < end && text[start] == u'#') {
        qsizetype i = start + 1;
        int code = 0;
        for (; i < end && IsAsciiDigit(text[i]); ++i) {
            code = code * 10 + (text[i].unicode() - u'0');
            if (code > 0xFFFF) return 0;
        }
        if (i == start + 1 || i == end || text[i] != u';') return 0;
        decoded = QChar(static_cast<char16_t>(code));
        return i + 1 - ampersand;
    }
    static const struct {
        QStringView name;
        char16_t character;
    } kNamed[] = {{u"quot", u'"'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}};
    for (const auto& entity : kNamed) {
        const qsizetype semicolon = start + entity.name.size();
        if (semicolon < end && text[semicolon] == u';' && text.mid(start, entity.name.size()) == entity.name) {
            decoded = QChar(entity.character);
            return semicolon + 1 - ampersand;
        }
    }
    return 0;
}

// "&#" and the decimal code and ';', in the buffer.
QStringView CharacterReference(char16_t code, char16_t (&buffer)[8])
{
    char16_t digits[5];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + code % 10);
        code /= 10;
    } while (code != 0);
    qsizetype length = 0;
    buffer[length++] = u'&';
    buffer[length++] = u'#';
    while (count > 0) buffer[length++] = digits[--count];
    buffer[length++] = u';';
    return QStringView(buffer, length);
}

// The named entity of '"', '&', '<' or '>'; a null view for any other character.
QStringView NamedEntity(QChar c)
{
    switch (c.unicode()) {
    case u'"': return u"&quot;";
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return QStringView();
    }
}

// Builds the escaped copy of a text from the first character that changes on; a text that
// needs no change is given back as it is, without a copy.
class TEscaper {
public:
    explicit TEscaper(const QString& text) : m_text(text) {}

    void Keep(qsizetype i)
    {
        if (m_changed) m_out += m_text[i];
    }
    void Replace(qsizetype i, QStringView with)
    {
        if (!m_changed) {
            m_out.reserve(m_text.size() + 16);
            m_out += QStringView(m_text).first(i);
            m_changed = true;
        }
        m_out += with;
    }
    QString Result() const { return m_changed ? m_out : m_text; }

private:
    const QString& m_text;
    QString m_out;
    bool m_changed = false;
};

// Replaces a character by its reference: codes 1..31 (and those the caller names) by their
// number, '"', '&', '<' and '>' by their names.
void EscapeForXml(TEscaper& out, qsizetype i, QChar c, bool numbered)
{
    char16_t buffer[8];
    const QStringView entity = NamedEntity(c);
    if (numbered) out.Replace(i, CharacterReference(c.unicode(), buffer));
    else if (!entity.isNull()) out.Replace(i, entity);
    else out.Keep(i);
}

bool IsControlCode(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 31;
}

// Halves the runs of doubled double quotes from the end of the value, one pair at a time,
// until quoteCount (lowered by two per pair) reaches 0.
QString UndoubleQuotes(QStringView value, qsizetype quoteCount)
{
    QString tail; // the characters behind the walk, last first
    qsizetype i = value.size() - 1;
    while (i >= 1 && quoteCount != 0) {
        if (value[i] == u'"' && value[i - 1] == u'"') {
            tail += u'"';
            i -= 2;
            quoteCount -= 2;
        } else {
            tail += value[i];
            --i;
        }
    }
    std::reverse(tail.begin(), tail.end());
    return value.first(i + 1).toString() + tail;
}

QString DecodeReferences(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        QChar decoded;
        const qsizetype length = value[i] == u'&' ? ReferenceAt(value, i, decoded) : 0;
        if (length > 0) {
            out += decoded;
            i += length;
        } else {
            out += value[i++];
        }
    }
    return out;
}

} // namespace

void TCodeWriter::Write(QStringView text)
{
    if (m_lines.isEmpty()) m_lines.append(QString());
    QString& line = m_lines.last();
    if (m_autoIndent && m_level > 0 && line.isEmpty()) line.fill(m_indentChar, qsizetype(m_indentSize) * m_level);
    line += text;
}

void TCodeWriter::WriteStr(QStringView text)
{
    if (!text.isEmpty()) Write(text);
}

void TCodeWriter::NewLine()
{
    if (m_lineBreaks) m_lines.append(QString());
}

TCustomXmlCodeWriter::TCustomXmlCodeWriter()
{
    SetIndentSize(1);
    SetIndentChar(u'\t');
}

// Each piece is built in one allocation (QStringBuilder) and appended to the line.

void TCustomXmlCodeWriter::WriteStartTagBegin(QStringView name)
{
    WriteStr(QString(QStringView(u"<") % name));
}

void TCustomXmlCodeWriter::WriteStartTagEnd()
{
    WriteStr(u">");
}

void TCustomXmlCodeWriter::WriteEmptyTagEnd()
{
    WriteStr(u"/>");
}

void TCustomXmlCodeWriter::WriteStartTag(QStringView name)
{
    WriteStr(QString(QStringView(u"<") % name % QStringView(u">")));
}

void TCustomXmlCodeWriter::WriteEmptyTag(QStringView name)
{
    WriteStr(QString(QStringView(u"<") % name % QStringView(u"/>")));
}

void TCustomXmlCodeWriter::WriteCloseTag(QStringView name)
{
    WriteStr(QString(QStringView(u"</") % name % QStringView(u">")));
}

void TCustomXmlCodeWriter::WriteAttributeName(QStringView name)
{
    WriteStr(QString(QStringView(u" ") % name));
}

void TCustomXmlCodeWriter::WriteAttributeBare(QStringView name, QStringView value)
{
    WriteStr(QString(QStringView(u" ") % name % QStringView(u"=") % value));
}

void TCustomXmlCodeWriter::WriteAttributeQuoted(QStringView name, QStringView value)
{
    WriteStr(QString(QStringView(u" ") % name % QStringView(u"=\"") % value % QStringView(u"\"")));
}

QString TCustomXmlCodeWriter::EncodeValue(const QString& value, bool quoteMode, bool& needsQuotes)
{
    needsQuotes = false;
    TEscaper out(value);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u' ') {
            needsQuotes = true;
            out.Keep(i);
        } else if (!quoteMode) {
            EscapeForXml(out, i, c, IsControlCode(c));
        } else if (c == u'"') {
            needsQuotes = true;
            out.Replace(i, u"\"\"");
        } else {
            // The reader decodes every reference it finds, so one that stands in the text
            // by chance is protected by escaping its ampersand.
            QChar decoded;
            if (c == u'&' && ReferenceAt(value, i, decoded) > 0) out.Replace(i, u"&amp;");
            else out.Keep(i);
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'/' || c == u'>') needsQuotes = true;
        }
    }
    return out.Result();
}

QString TXmlCodeWriter::DecodeValue(QStringView value, qsizetype quoteCount, qsizetype ampersandCount)
{
    QString result = quoteCount != 0 ? UndoubleQuotes(value, quoteCount) : value.toString();
    if (ampersandCount != 0) result = DecodeReferences(result);
    return result;
}

QString THtmlCodeWriter::EncodeText(const QString& text)
{
    TEscaper out(text);
    for (qsizetype i = 0; i < text.size(); ++i) EscapeForXml(out, i, text[i], IsControlCode(text[i]) || text[i] == u'\'');
    return out.Result();
}
