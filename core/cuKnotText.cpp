// The text format of element trees: the tolerant reader, the writer and the byte encodings.
// Reading, writing and the emptiness test walk the tree with stacks of their own, so the
// depth of a tree never exhausts the call stack.

#include "cuKnot.h"

#include "baCodePage.h"
#include "baException.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuCodeWriter.h"
#include "cuLocalization.h"
#include "cuUtils.h"

#include <QHash>

#include <optional>
#include <vector>

namespace {

// Message 3283: a file that would be too large to be read back.
constexpr int kKnotFileTooLargeMessage = 3283;

bool IsBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool EndsName(QChar c)
{
    return IsBlank(c) || c == u'"' || c == u'/' || c == u'<' || c == u'=' || c == u'>';
}

bool EndsBareValue(QChar c)
{
    return IsBlank(c) || c == u'/' || c == u'>';
}

// Whether an escaped value reads back whole without quotes: the reader ends a bare value at
// a blank, '/' or '>', and reads an empty one as no value at all.
bool CanStandBare(const QString& escaped)
{
    return !escaped.isEmpty() && !escaped.contains(u'/');
}

QString DecodeUtf16(const QByteArray& bytes, qsizetype start, bool bigEndian)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype count = (bytes.size() - start) / 2;
    QString text(count, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < count; ++i) {
        const uchar first = data[start + 2 * i];
        const uchar second = data[start + 2 * i + 1];
        out[i] = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    return text;
}

QString DecodeKnotBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) return DecodeUtf16(bytes, 2, false);
    if (bytes.startsWith("\xFE\xFF")) return DecodeUtf16(bytes, 2, true);
    return DecodeAnsi(bytes);
}

QByteArray EncodeKnotText(const QString& text, TKnotEncoding encoding)
{
    if (encoding != TKnotEncoding::Utf16LE) return EncodeAnsi(text); // UTF-8 either way
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[2 * i] = char(c & 0xFF);
        bytes[2 * i + 1] = char(c >> 8);
    }
    return bytes;
}

QByteArray ByteOrderMark(TKnotEncoding encoding)
{
    switch (encoding) {
    case TKnotEncoding::Utf8: return QByteArrayLiteral("\xEF\xBB\xBF");
    case TKnotEncoding::Utf16LE: return QByteArrayLiteral("\xFF\xFE");
    case TKnotEncoding::Ansi: break;
    }
    return QByteArray();
}

// Decides which knots are empty, each knot at most once, so that a writer skipping empty
// children stays linear in the size of the tree.
class TKnotEmptiness {
public:
    bool IsEmpty(const TKnot* knot);

private:
    // The answer when it does not depend on the children (or is known already).
    std::optional<bool> Known(const TKnot* knot) const;

    QHash<const TKnot*, bool> m_decided;
};

std::optional<bool> TKnotEmptiness::Known(const TKnot* knot) const
{
    if (knot->FirstParam()) return false;
    if (knot->GetOptions() & koKeepChildren) return !knot->FirstKnot();
    if (!knot->FirstKnot()) return true;
    const auto it = m_decided.constFind(knot);
    if (it != m_decided.cend()) return *it;
    return std::nullopt;
}

bool TKnotEmptiness::IsEmpty(const TKnot* knot)
{
    if (const auto known = Known(knot)) return *known;
    // A knot is decided when a child is not empty or when every child is; undecided
    // children are walked first.
    struct Step {
        const TKnot* knot;
        const TKnot* child; // the next child to look at
    };
    std::vector<Step> walk{{knot, knot->FirstKnot()}};
    while (!walk.empty()) {
        Step& step = walk.back();
        std::optional<bool> childEmpty;
        while (step.child && (childEmpty = Known(step.child)) && *childEmpty) step.child = step.child->NextKnot();
        if (!step.child || childEmpty) {
            m_decided.insert(step.knot, !step.child);
            walk.pop_back();
        } else {
            const TKnot* child = step.child;
            walk.push_back({child, child->FirstKnot()});
        }
    }
    return m_decided.value(knot);
}

// Writes a knot and its subtree into a code writer.
class TKnotWriter {
public:
    explicit TKnotWriter(TCustomXmlCodeWriter& writer) : m_writer(writer) {}
    void Write(const TKnot& root);

private:
    struct Frame {
        const TKnot* knot;
        const TKnot* nextChild; // the next child to write, null after the last
        bool autoIndent;
        bool lineBreaks;
    };

    void Enter(const TKnot& knot);
    void WriteParams(const TKnot& knot);
    // The first knot from child on that is written (empty ones are skipped with koSkipEmpty).
    const TKnot* WrittenFrom(const TKnot* child, TKnotOptions parentOptions);
    const TKnot* NextChildToWrite(Frame& frame);
    void Leave(const Frame& frame);

    TCustomXmlCodeWriter& m_writer;
    std::vector<Frame> m_open; // elements whose children are being written
    TKnotEmptiness m_emptiness;
};

void TKnotWriter::Write(const TKnot& root)
{
    Enter(root);
    while (!m_open.empty()) {
        if (const TKnot* child = NextChildToWrite(m_open.back())) {
            Enter(*child);
            continue;
        }
        const Frame frame = m_open.back();
        m_open.pop_back();
        m_writer.DecLevel();
        m_writer.WriteCloseTag(frame.knot->Name());
        Leave(frame);
    }
}

void TKnotWriter::Enter(const TKnot& knot)
{
    const TKnotOptions options = knot.GetOptions();
    const Frame frame{&knot, WrittenFrom(knot.FirstKnot(), options), m_writer.AutoIndent(), m_writer.LineBreaks()};
    m_writer.SetAutoIndent(!(options & koNoIndent));
    m_writer.SetLineBreaks(!(options & koNoLineBreaks));
    m_writer.WriteStartTagBegin(knot.Name());
    WriteParams(knot);
    // An element whose children are all skipped is written as an empty one, as it will
    // read back.
    if (!frame.nextChild) {
        m_writer.WriteEmptyTagEnd();
        Leave(frame);
        return;
    }
    m_writer.WriteStartTagEnd();
    m_writer.NewLine();
    m_writer.IncLevel();
    m_open.push_back(frame);
}

void TKnotWriter::WriteParams(const TKnot& knot)
{
    const TKnotOptions options = knot.GetOptions();
    for (const TKnotParam* param = knot.FirstParam(); param; param = param->Next()) {
        if (!param->HasValue()) {
            m_writer.WriteAttributeName(param->Name());
            continue;
        }
        bool needsQuotes = false;
        const QString value = TCustomXmlCodeWriter::EncodeValue(param->Value(), options & koQuoteDoubling, needsQuotes);
        if (!needsQuotes && (options & koBareValues) && CanStandBare(value))
            m_writer.WriteAttributeBare(param->Name(), value);
        else
            m_writer.WriteAttributeQuoted(param->Name(), value);
    }
}

const TKnot* TKnotWriter::WrittenFrom(const TKnot* child, TKnotOptions parentOptions)
{
    if (parentOptions & koSkipEmpty)
        while (child && m_emptiness.IsEmpty(child)) child = child->NextKnot();
    return child;
}

const TKnot* TKnotWriter::NextChildToWrite(Frame& frame)
{
    const TKnot* child = frame.nextChild;
    if (child) frame.nextChild = WrittenFrom(child->NextKnot(), frame.knot->GetOptions());
    return child;
}

void TKnotWriter::Leave(const Frame& frame)
{
    if (frame.knot->Parent()) {
        const TKnot* next = frame.knot->NextKnot();
        if (!next || !(next->GetOptions() & koSameLine)) m_writer.NewLine();
    }
    m_writer.SetAutoIndent(frame.autoIndent);
    m_writer.SetLineBreaks(frame.lineBreaks);
}

} // namespace

// Reads a document into a knot in one pass. Malformed text never raises: the tree keeps
// what was read, and the reader goes on where it can.
class TKnotReader {
public:
    TKnotReader(const QChar* text, qsizetype count) : m_text(text), m_end(count) {}
    // Whether the text held a whole document: a root element that, with every element in
    // it, was closed.
    bool Read(TKnot& root);

private:
    enum class TStartTag { OpensContent, Complete };

    bool AtEnd() const { return m_pos >= m_end; }
    QChar Ch() const { return m_text[m_pos]; }
    void SkipBlanks();
    void SkipTo(QChar c);
    // Moves from the '<' of a declaration to the '<' of the root element.
    bool SkipDeclaration();
    TStartTag ReadStartTag(TKnot& knot);
    void ReadValue(TKnotParam& param);
    // At a '<': whether the close tag of the knot stands here; if so, moves past it.
    bool SkipCloseTag(const TKnot& knot);
    // One shared copy of every name read, as trees repeat their names over and over.
    QString SharedName(QStringView name);

    const QChar* m_text;
    qsizetype m_end;
    qsizetype m_pos = 0;
    QHash<QStringView, QString> m_names;
};

void TKnotReader::SkipBlanks()
{
    while (!AtEnd() && IsBlank(Ch())) ++m_pos;
}

void TKnotReader::SkipTo(QChar c)
{
    while (!AtEnd() && Ch() != c) ++m_pos;
}

QString TKnotReader::SharedName(QStringView name)
{
    auto it = m_names.find(name);
    if (it == m_names.end()) {
        QString copy = name.toString();
        it = m_names.insert(QStringView(copy), copy); // the key views the stored copy's data
    }
    return *it;
}

bool TKnotReader::Read(TKnot& root)
{
    root.Clear();
    SkipBlanks();
    if (AtEnd() || Ch() != u'<' || !SkipDeclaration()) return false;
    std::vector<TKnot*> open; // elements whose content is being read, innermost last
    TKnot* knot = &root;
    while (knot) {
        if (ReadStartTag(*knot) == TStartTag::OpensContent) open.push_back(knot);
        knot = nullptr;
        while (!knot && !open.empty()) {
            SkipBlanks();
            SkipTo(u'<'); // elements hold no text: skip any
            if (AtEnd()) return false;
            if (SkipCloseTag(*open.back())) open.pop_back();
            else if (open.size() >= size_t(kKnotMaxDepth)) return false;
            else knot = open.back()->AddKnot(QString());
        }
    }
    return true;
}

bool TKnotReader::SkipDeclaration()
{
    qsizetype p = m_pos + 1;
    while (p < m_end && IsBlank(m_text[p])) ++p;
    if (p >= m_end || m_text[p] != u'?') return true;
    const QStringView text(m_text, m_end);
    p = text.indexOf(u'?', p + 1);
    if (p >= 0) p = text.indexOf(u'>', p);
    if (p >= 0) p = text.indexOf(u'<', p);
    if (p < 0) return false;
    m_pos = p;
    return true;
}

TKnotReader::TStartTag TKnotReader::ReadStartTag(TKnot& knot)
{
    for (;;) {
        ++m_pos; // past the '<', or past the character the last round stopped at
        SkipBlanks();
        if (AtEnd() || Ch() == u'<') return TStartTag::OpensContent;
        const qsizetype start = m_pos;
        while (!AtEnd() && !EndsName(Ch())) ++m_pos;
        const QStringView token(m_text + start, m_pos - start);
        if (!token.isEmpty()) {
            if (knot.Name().isEmpty()) {
                knot.SetName(SharedName(token));
            } else {
                TKnotParam* param = knot.AppendParam(SharedName(token));
                if (!AtEnd() && Ch() == u'=') ReadValue(*param);
            }
        }
        if (AtEnd()) return TStartTag::OpensContent;
        if (Ch() == u'>') {
            ++m_pos;
            return TStartTag::OpensContent;
        }
        if (Ch() == u'/') {
            ++m_pos;
            SkipBlanks();
            if (AtEnd()) return TStartTag::OpensContent;
            if (Ch() == u'>') {
                ++m_pos;
                return TStartTag::Complete;
            }
            if (Ch() == u'<') return TStartTag::Complete;
            --m_pos; // the next round goes on at the character after the '/'
        }
    }
}

void TKnotReader::ReadValue(TKnotParam& param)
{
    const qsizetype start = ++m_pos; // past the '='
    bool quoted = false;
    qsizetype quotes = 0;
    qsizetype ampersands = 0;
    for (; !AtEnd(); ++m_pos) {
        const QChar c = Ch();
        if (c == u'"') {
            quoted = !quoted;
            ++quotes;
        } else if (c == u'&') {
            ++ampersands;
        } else if (!quoted && EndsBareValue(c)) {
            break;
        }
    }
    QStringView raw(m_text + start, m_pos - start);
    if (raw.isEmpty()) return;
    if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"') {
        raw = raw.sliced(1, raw.size() - 2);
        quotes -= 2;
    }
    param.SetValue(TXmlCodeWriter::DecodeValue(raw, quotes, ampersands));
}

bool TKnotReader::SkipCloseTag(const TKnot& knot)
{
    qsizetype p = m_pos + 1;
    while (p < m_end && IsBlank(m_text[p])) ++p;
    if (p >= m_end || m_text[p] != u'/') return false;
    ++p;
    while (p < m_end && IsBlank(m_text[p])) ++p;
    const QString& name = knot.Name();
    const qsizetype close = p + name.size();
    if (close >= m_end || m_text[close] != u'>' || QStringView(m_text + p, name.size()) != name) return false;
    m_pos = close + 1;
    SkipTo(u'<');
    return true;
}

bool TKnot::IsEmpty() const
{
    return TKnotEmptiness().IsEmpty(this);
}

bool TKnot::LoadFromText(const QChar* text, qsizetype count)
{
    return TKnotReader(text, count).Read(*this);
}

bool TKnot::LoadFromStream(TStream& stream)
{
    return LoadFromString(DecodeKnotBytes(stream.ReadRemaining()));
}

void TKnot::WriteTo(TCustomXmlCodeWriter& writer) const
{
    TKnotWriter(writer).Write(*this);
}

void TKnot::SaveToStream(TStream& stream, TKnotEncoding encoding) const
{
    TXmlCodeWriter writer;
    WriteTo(writer);
    // The lines are encoded in blocks: few allocations, and memory stays flat.
    constexpr qsizetype kBlock = 1 << 19;
    stream.WriteBytes(ByteOrderMark(encoding));
    QString block;
    for (const QString& line : writer.Lines()) {
        block += line;
        block += u"\r\n";
        if (block.size() >= kBlock) {
            stream.WriteBytes(EncodeKnotText(block, encoding));
            block.truncate(0);
        }
    }
    stream.WriteBytes(EncodeKnotText(block, encoding));
}

void TKnot::SaveToFile(const QString& fileName, TKnotEncoding encoding) const
{
    TSafeFileStream file(fileName);
    SaveToStream(file, encoding);
    // A file that LoadFromFile would refuse is not written: the old one, which it would
    // replace, still opens.
    const qint64 size = file.GetSize();
    if (size > kKnotMaxFileSize)
        throw EFileError(LoadMessageFmt(kKnotFileTooLargeMessage,
                                        {fileName, IntToStrGrouped(size), IntToStrGrouped(kKnotMaxFileSize)}));
    file.Commit();
}
