#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <type_traits>

// Builds a text line by line in memory, indenting each line by the nesting level when the
// first text is written to it.
class TCodeWriter {
public:
    TCodeWriter() = default;
    TCodeWriter(const TCodeWriter&) = delete;
    TCodeWriter& operator=(const TCodeWriter&) = delete;
    virtual ~TCodeWriter() = default;

    // Appends text to the last line (starting a first line when there is none); an empty
    // line at a level above 0 is indented first when auto-indent is on.
    virtual void Write(QStringView text);
    // Write, except that an empty text does nothing (and so never indents a line).
    void WriteStr(QStringView text);
    // WriteStr of the format with its markers %1, %2, ... replaced by the arguments
    // (texts or numbers).
    template <typename... Args>
    void WriteFmt(const QString& format, const Args&... args)
    {
        WriteStr(format.arg(FormatArgument(args)...));
    }
    // Starts a new, empty line when line breaks are on.
    void NewLine();
    void IncLevel() { ++m_level; }
    void DecLevel() { --m_level; }

    QStringList& Lines() { return m_lines; }
    const QStringList& Lines() const { return m_lines; }
    int IndentSize() const { return m_indentSize; }
    void SetIndentSize(int size) { m_indentSize = size; }
    QChar IndentChar() const { return m_indentChar; }
    void SetIndentChar(QChar c) { m_indentChar = c; }
    int Level() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    bool AutoIndent() const { return m_autoIndent; }
    void SetAutoIndent(bool on) { m_autoIndent = on; }
    bool LineBreaks() const { return m_lineBreaks; }
    void SetLineBreaks(bool on) { m_lineBreaks = on; }

private:
    template <typename T>
    static QString FormatArgument(const T& value)
    {
        if constexpr (std::is_arithmetic_v<T>) return QString::number(value);
        else return QString(value);
    }

    QStringList m_lines;
    int m_indentSize = 0;
    QChar m_indentChar = QChar(0);
    int m_level = 0;
    bool m_autoIndent = true;
    bool m_lineBreaks = true;
};

// The pieces of an XML-like document, indented by one TAB per level, and the escaping of
// attribute values. Names are written as they are.
class TCustomXmlCodeWriter : public TCodeWriter {
public:
    TCustomXmlCodeWriter();

    void WriteStartTagBegin(QStringView name);        // <name
    void WriteStartTagEnd();                          // >
    void WriteEmptyTagEnd();                          // />
    void WriteStartTag(QStringView name);             // <name>
    void WriteEmptyTag(QStringView name);             // <name/>
    void WriteCloseTag(QStringView name);             // </name>
    void WriteAttributeName(QStringView name);        //  name
    void WriteAttributeBare(QStringView name, QStringView value);   //  name=value
    void WriteAttributeQuoted(QStringView name, QStringView value); //  name="value"

    // Escapes an attribute value. XML mode: codes 1..31 become "&#n;", and '"', '&', '<',
    // '>' their named entities. Quote mode: '"' is doubled, nothing else is replaced (an
    // '&' that would read back as an entity reference excepted, which becomes "&amp;").
    // needsQuotes tells whether the value must stand between double quotes to read back.
    static QString EncodeValue(const QString& value, bool quoteMode, bool& needsQuotes);
};

class TXmlCodeWriter : public TCustomXmlCodeWriter {
public:
    // Undoes the escaping of a value read from a document: doubled double quotes become one
    // (only while quoteCount is not 0, from the end, two per pair) and recognised
    // references ("&#n;" with n up to 65535, "&quot;", "&lt;", "&gt;", "&amp;") become
    // their characters (only when ampersandCount is not 0).
    static QString DecodeValue(QStringView value, qsizetype quoteCount, qsizetype ampersandCount);
};

class THtmlCodeWriter : public TCustomXmlCodeWriter {
public:
    // Escapes element text of the HTML and XML exports: codes 1..31 and the apostrophe
    // become "&#n;", and '"', '&', '<', '>' their named entities.
    static QString EncodeText(const QString& text);
};
