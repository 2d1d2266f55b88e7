#pragma once

#include "cuKnotTypes.h"
#include "cuNode.h"

#include <QFlags>
#include <QSize>
#include <QString>
#include <QStringView>

class TCustomXmlCodeWriter;
class TKnot;
class TStream;

enum TKnotOption : quint16 {
    koKeepChildren = 0x0001,  // IsEmpty: a knot with children is never empty
    koUniqueParams = 0x0002,  // AddParam reuses an attribute of the same name
    koSkipEmpty = 0x0004,     // writer: empty children are left out
    koBareValues = 0x0008,    // writer: values that need no quotes are written without them
    koNoIndent = 0x0010,      // writer: the element's own tags are not indented
    koNoLineBreaks = 0x0020,  // writer: no line breaks after the start tag and the element
    koSameLine = 0x0040,      // writer: no line break between the previous sibling and this one
    koQuoteDoubling = 0x0080, // writer: values escaped by doubling quotes instead of entities
    koColorHash = 0x0100,     // WriteColor: '#' before RRGGBB
    koColorNoNames = 0x0200,  // WriteColor: never a colour name
};
Q_DECLARE_FLAGS(TKnotOptions, TKnotOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKnotOptions)

// How SaveToStream encodes: Ansi is UTF-8 without a byte-order mark (the form of every file
// the program writes); the others write their byte-order mark.
enum class TKnotEncoding { Ansi, Utf8, Utf16LE };

// Elements nested deeper than this are not read: a document is cut off there, as if it
// ended. The program's files nest a handful of levels; the limit keeps code that walks a
// loaded tree shallow, and bounds the indentation that writing a hostile file back adds.
constexpr int kKnotMaxDepth = 256;

// The largest file LoadFromFile reads. The program's own files hold a few kilobytes, a table's
// ".gg" with every column and a long formula in each well under a megabyte. A tree costs up to
// some 45 bytes of memory a byte of a hostile file (attributes of one letter each): 8 MB of
// them peak at about 360 MB while read, so that is the most any such file can take.
constexpr qint64 kKnotMaxFileSize = qint64(8) << 20;

// A named attribute of a knot. It has no value only when read from a start tag in which its
// name stood alone; reading it then gives the empty string.
class TKnotParam {
public:
    TKnotParam(const TKnotParam&) = delete;
    TKnotParam& operator=(const TKnotParam&) = delete;

    TKnot* Owner() const { return m_owner; }
    TKnotParam* Next() const { return m_next; }
    const QString& Name() const { return m_name; }
    bool HasValue() const { return m_hasValue; }
    const QString& Value() const { return m_value; }
    void SetValue(const QString& value);

private:
    friend class TKnot;
    TKnotParam(TKnot* owner, QString name) : m_owner(owner), m_name(std::move(name)) {}

    TKnot* m_owner;
    TKnotParam* m_next = nullptr;
    QString m_name;
    QString m_value;
    bool m_hasValue = false;
};

// A document tree of named elements with ordered string attributes and ordered child
// elements, and its own XML-like text format, read by a tolerant single-pass reader that
// never raises. Children are TKnot objects; free a tree with Free() or TNodePtr.
class TKnot : public TNode {
public:
    TKnot() = default;
    explicit TKnot(QString name) : m_name(std::move(name)) {}
    ~TKnot() override;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // Names compare exactly, letter case included.
    TKnot* AddKnot(const QString& name);
    TKnot* FindKnot(QStringView name) const;
    // The next following sibling with that name; null at the end or without a parent.
    TKnot* FindNextKnot(QStringView name) const;
    TKnot* FirstKnot() const { return static_cast<TKnot*>(FirstChild()); }
    TKnot* NextKnot() const { return static_cast<TKnot*>(NextSibling()); }
    TKnot* ParentKnot() const { return static_cast<TKnot*>(Parent()); }
    // FindKnot, else AddKnot.
    TKnot* GetKnot(const QString& name);
    // Names joined by '.'; levels are made when create is set, else null at the first
    // missing level.
    TKnot* GetKnotByPath(QStringView path, bool create);

    // Empties the name, the included options, the attributes and the children; the
    // inherited options stay.
    void Clear();
    // No attributes and, with koKeepChildren, no children; without it, only empty children.
    bool IsEmpty() const;

    // (inherited minus excluded) plus included; nothing excludes options here.
    TKnotOptions GetOptions() const { return m_inherited | m_included; }
    TKnotOptions InheritedOptions() const { return m_inherited; }
    // Stores the set and passes it down the subtree, which takes it unless it holds it already.
    void SetInheritedOptions(TKnotOptions options);
    void IncludeKeepChildren() { m_included |= koKeepChildren; }

    TKnotParam* FirstParam() const { return m_firstParam; }
    TKnotParam* FindParam(QStringView name) const;
    bool HasParam(QStringView name) const { return FindParam(name) != nullptr; }
    // With koUniqueParams the first attribute of that name when there is one; otherwise a
    // new attribute at the end.
    TKnotParam* AddParam(const QString& name);

    // Typed attributes: writers go through WriteString, readers take the first attribute of
    // the name and fall back to the default on anything they cannot read.
    void WriteString(const QString& name, const QString& value);
    QString ReadString(QStringView name, const QString& defaultValue) const;
    void WriteBool(const QString& name, bool value);
    bool ReadBool(QStringView name, bool defaultValue) const;
    void WriteInteger(const QString& name, int value);
    // A number outside min..max gives the default; min equal to max accepts any number.
    int ReadInteger(QStringView name, int defaultValue, int min, int max) const;
    void WriteFloat(const QString& name, double value);
    double ReadFloat(QStringView name, double defaultValue, double min, double max) const;
    void WriteColor(const QString& name, TColor value);
    TColor ReadColor(QStringView name, TColor defaultValue) const;
    // The font's attributes on this knot; reading takes the given font's values as defaults.
    void WriteFont(const TFontSpec& font);
    void ReadFont(TFontSpec& font) const;
    // The window's attributes on this knot. Reading takes a stored position only when the
    // window then lies inside the desktop (whose size is given).
    void WriteFormPlacement(const TFormPlacement& placement);
    void ReadFormPlacement(TFormPlacement& placement, QSize desktop) const;

    // Reads a whole file, which must be a regular file of at most kKnotMaxFileSize bytes. A
    // missing file raises message 2077 "File not found: %1"; any other failure raises
    // EFileError with the reason. The result is LoadFromText's.
    bool LoadFromFile(const QString& fileName);
    // Decodes the bytes from the stream's position to its end: a byte-order mark selects
    // UTF-8 or UTF-16; without one the bytes are ANSI (DecodeAnsi). The result is
    // LoadFromText's.
    bool LoadFromStream(TStream& stream);
    // The text is held for the whole load, so it may be the knot's own name or value.
    bool LoadFromString(QString text) { return LoadFromText(text.constData(), text.size()); }
    // Replaces name, attributes and children by the document in the text; never raises. True
    // when the text held a whole document, its root element and every element inside closed;
    // false when it ended inside an element (a cut-off file), went deeper than kKnotMaxDepth,
    // or held no element at all. What could be read is kept either way.
    bool LoadFromText(const QChar* text, qsizetype count);

    // Writes the file through a temporary file that replaces the old one only when all was
    // written, so a failed save leaves the old file whole.
    void SaveToFile(const QString& fileName, TKnotEncoding encoding = TKnotEncoding::Ansi) const;
    // Every line followed by CR LF, TAB indentation.
    void SaveToStream(TStream& stream, TKnotEncoding encoding = TKnotEncoding::Ansi) const;
    void WriteTo(TCustomXmlCodeWriter& writer) const;

protected:
    // A knot that gets a parent takes the parent's inherited options.
    void ParentChanged() override;

private:
    friend class TKnotReader;

    // Appends a new attribute whatever the options.
    TKnotParam* AppendParam(QString name);
    void FreeParams();

    QString m_name;
    TKnotParam* m_firstParam = nullptr;
    TKnotParam* m_lastParam = nullptr;
    TKnotOptions m_inherited;
    TKnotOptions m_included;
};
