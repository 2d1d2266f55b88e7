#include "cuCodeWriter.h"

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

void AppendCharacterReference(QString& out, char16_t code)
{
    out += u"&#";
    out += QString::number(code);
    out += u';';
}

// Appends the named entity of '"', '&', '<' or '>'; false for any other character.
bool AppendNamedEntity(QString& out, QChar c)
{
    switch (c.unicode()) {
    case u'"': out += u"&quot;"; return true;
    case u'&': out += u"&amp;"; return true;
    case u'<': out += u"&lt;"; return true;
    case u'>': out += u"&gt;"; return true;
    default: return false;
    }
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

void TCustomXmlCodeWriter::WriteStartTagBegin(QStringView name)
{
    WriteStr(u'<' + name.toString());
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
    WriteStr(u'<' + name.toString() + u'>');
}

void TCustomXmlCodeWriter::WriteEmptyTag(QStringView name)
{
    WriteStr(u'<' + name.toString() + QStringLiteral("/>"));
}

void TCustomXmlCodeWriter::WriteCloseTag(QStringView name)
{
    WriteStr(QStringLiteral("</") + name.toString() + u'>');
}

void TCustomXmlCodeWriter::WriteAttributeName(QStringView name)
{
    WriteStr(u' ' + name.toString());
}

void TCustomXmlCodeWriter::WriteAttributeBare(QStringView name, QStringView value)
{
    WriteStr(u' ' + name.toString() + u'=' + value.toString());
}

void TCustomXmlCodeWriter::WriteAttributeQuoted(QStringView name, QStringView value)
{
    WriteStr(u' ' + name.toString() + QStringLiteral("=\"") + value.toString() + u'"');
}

QString TCustomXmlCodeWriter::EncodeValue(QStringView value, bool quoteMode, bool& needsQuotes)
{
    needsQuotes = false;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u' ') {
            needsQuotes = true;
            out += c;
        } else if (!quoteMode) {
            if (IsControlCode(c)) AppendCharacterReference(out, c.unicode());
            else if (!AppendNamedEntity(out, c)) out += c;
        } else if (c == u'"') {
            needsQuotes = true;
            out += u"\"\"";
        } else {
            // The reader decodes every reference it finds, so one that stands in the text
            // by chance is protected by escaping its ampersand.
            QChar decoded;
            if (c == u'&' && ReferenceAt(value, i, decoded) > 0) out += u"&amp;";
            else out += c;
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'/' || c == u'>') needsQuotes = true;
        }
    }
    return out;
}

QString TXmlCodeWriter::DecodeValue(QStringView value, qsizetype quoteCount, qsizetype ampersandCount)
{
    QString result = quoteCount != 0 ? UndoubleQuotes(value, quoteCount) : value.toString();
    if (ampersandCount != 0) result = DecodeReferences(result);
    return result;
}

QString THtmlCodeWriter::EncodeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (IsControlCode(c) || c == u'\'') AppendCharacterReference(out, c.unicode());
        else if (!AppendNamedEntity(out, c)) out += c;
    }
    return out;
}
