#include "baPdfJoin.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// The numbers of the new document's own objects: the catalog and the page tree over the parts.
constexpr int kCatalog = 1;
constexpr int kRoot = 2;

bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr;
}

bool IsRegular(char c)
{
    return !IsWhite(c) && !IsDelimiter(c);
}

bool IsDigits(QByteArrayView token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tokens of a PDF text one after the other: names with their slash, strings and
// dictionaries skipped over as their delimiters.
class TTokens {
public:
    explicit TTokens(QByteArrayView text, qsizetype at = 0) : m_text(text), m_at(at) {}
    QByteArrayView Next()
    {
        while (m_at < m_text.size() && IsWhite(m_text[m_at])) ++m_at;
        const qsizetype start = m_at;
        if (m_at >= m_text.size()) return {};
        if (m_text[m_at] == '/') ++m_at;
        while (m_at < m_text.size() && IsRegular(m_text[m_at])) ++m_at;
        if (m_at == start) ++m_at; // a delimiter alone
        return m_text.sliced(start, m_at - start);
    }
    // The number of "N G R" next; 0 when something else comes.
    int Reference()
    {
        const QByteArrayView number = Next();
        const QByteArrayView generation = Next();
        return IsDigits(number) && IsDigits(generation) && Next() == "R" ? number.toInt() : 0;
    }
    // Moves on past the token; false when it does not come.
    bool SkipTo(QByteArrayView token)
    {
        for (QByteArrayView next = Next(); !next.isEmpty(); next = Next())
            if (next == token) return true;
        return false;
    }
    qsizetype At() const { return m_at; }

private:
    QByteArrayView m_text;
    qsizetype m_at;
};

// Past the literal string that opens at: its parentheses may nest and be escaped.
qsizetype SkipString(QByteArrayView text, qsizetype at)
{
    int depth = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == '\\') ++at;
        else if (text[at] == '(') ++depth;
        else if (text[at] == ')' && --depth == 0) return at + 1;
    }
    return at;
}

// Where a reference ("N G R") that begins at ends; -1 when none begins there.
qsizetype ReferenceEnd(QByteArrayView text, qsizetype at)
{
    const auto digits = [&](qsizetype& i) {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    const auto white = [&](qsizetype& i) {
        const qsizetype start = i;
        while (i < text.size() && IsWhite(text[i])) ++i;
        return i > start;
    };
    qsizetype i = at;
    if (!digits(i) || !white(i) || !digits(i) || !white(i) || i >= text.size() || text[i] != 'R') return -1;
    ++i;
    return i == text.size() || !IsRegular(text[i]) ? i : -1;
}

// An object's body (after "obj") with each reference's number mapped; a stream's bytes, and
// what follows them, are copied as they are.
template <typename Map>
QByteArray Renumbered(QByteArrayView body, const Map& map)
{
    QByteArray out;
    out.reserve(body.size() + 16);
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c == '(') {
            i = SkipString(body, i);
        } else if (c == '<' && i + 1 < body.size() && body[i + 1] == '<') {
            i += 2; // a dictionary
        } else if (c == '<') {
            const qsizetype end = body.indexOf('>', i);
            i = end < 0 ? body.size() : end + 1;
        } else if (c == '%') {
            while (i < body.size() && body[i] != '\n' && body[i] != '\r') ++i;
        } else if (c == '/') {
            for (++i; i < body.size() && IsRegular(body[i]);) ++i;
        } else if (IsRegular(c)) {
            qsizetype end = i;
            while (end < body.size() && IsRegular(body[end])) ++end;
            const QByteArrayView token = body.sliced(i, end - i);
            if (token == "stream" || token == "endobj") break;
            const qsizetype referenceEnd = IsDigits(token) ? ReferenceEnd(body, i) : -1;
            if (referenceEnd >= 0) {
                out += body.sliced(copied, i - copied);
                out += QByteArray::number(map(token.toInt())) + " 0 R";
                copied = referenceEnd;
                end = referenceEnd;
            }
            i = end;
        } else {
            ++i;
        }
    }
    out += body.sliced(copied);
    return out;
}

// A part's objects as its cross-reference table places them.
struct TPart {
    QByteArrayView Bytes;
    qsizetype Header = 0; // where the first object begins
    QList<qsizetype> Begins; // of each object's body (after "obj") by its number; 0 for none
    QList<qsizetype> Ends;
    int Root = 0;
    int Info = 0;

    QByteArrayView Body(int number) const { return Bytes.sliced(Begins[number], Ends[number] - Begins[number]); }
    // The number of the reference after the key in the object's dictionary; 0 for none.
    int ReferenceAt(int number, QByteArrayView key) const
    {
        TTokens tokens(Body(number));
        return tokens.SkipTo(key) ? tokens.Reference() : 0;
    }
};

bool ReadPart(QByteArrayView bytes, TPart& part)
{
    part.Bytes = bytes;
    const qsizetype start = bytes.lastIndexOf(QByteArrayView("startxref"));
    if (start < 0) return false;
    TTokens tail(bytes, start + 9);
    const QByteArrayView xrefAt = tail.Next();
    if (!IsDigits(xrefAt) || xrefAt.toLongLong() >= start) return false;
    TTokens xref(bytes, xrefAt.toLongLong());
    if (xref.Next() != "xref") return false;
    // Sections of entries ("offset generation n|f") until the trailer.
    QList<qsizetype> offsets;
    for (QByteArrayView first = xref.Next(); first != "trailer"; first = xref.Next()) {
        const QByteArrayView count = xref.Next();
        // Each entry takes twenty bytes of the table.
        if (!IsDigits(first) || !IsDigits(count) || first.toLongLong() + count.toLongLong() > bytes.size() / 20) return false;
        const int from = first.toInt();
        offsets.resize(std::max(offsets.size(), qsizetype(from) + count.toInt()));
        for (int n = from; n < from + count.toInt(); ++n) {
            const QByteArrayView offset = xref.Next();
            const QByteArrayView generation = xref.Next();
            const QByteArrayView kind = xref.Next();
            if (!IsDigits(offset) || !IsDigits(generation) || (kind != "n" && kind != "f")) return false;
            if (kind == "n" && n > 0) offsets[n] = offset.toLongLong();
        }
    }
    const qsizetype trailer = xref.At();
    TTokens root(bytes, trailer);
    part.Root = root.SkipTo("/Root") ? root.Reference() : 0;
    TTokens info(bytes, trailer);
    part.Info = info.SkipTo("/Info") ? info.Reference() : 0;
    if (part.Root <= 0 || part.Root >= offsets.size() || part.Info >= offsets.size()) return false;

    // Each object ends where the next one in the file begins, the last at the table.
    QList<qsizetype> order;
    for (qsizetype offset : std::as_const(offsets))
        if (offset > 0) order.append(offset);
    order.append(xrefAt.toLongLong());
    std::sort(order.begin(), order.end());
    part.Header = order.front();
    part.Begins = QList<qsizetype>(offsets.size(), 0);
    part.Ends = QList<qsizetype>(offsets.size(), 0);
    for (int n = 1; n < offsets.size(); ++n) {
        if (offsets[n] <= 0) continue;
        if (offsets[n] >= order.back()) return false;
        TTokens object(bytes, offsets[n]);
        const QByteArrayView number = object.Next();
        const QByteArrayView generation = object.Next();
        if (number.toInt() != n || !IsDigits(generation) || object.Next() != "obj") return false;
        part.Begins[n] = object.At();
        part.Ends[n] = *std::upper_bound(order.begin(), order.end(), offsets[n]);
        if (part.Begins[n] > part.Ends[n]) return false;
    }
    return part.Begins[part.Root] > 0 && (part.Info == 0 || part.Begins[part.Info] > 0);
}

} // namespace

TPdfJoin::TPdfJoin(QIODevice& out) : m_out(out) {}

bool TPdfJoin::Write(QByteArrayView bytes)
{
    if (m_out.write(bytes.data(), bytes.size()) != bytes.size()) return false;
    m_written += bytes.size();
    return true;
}

bool TPdfJoin::WriteObject(int number, QByteArrayView body)
{
    m_offsets[number] = m_written;
    return Write(QByteArray::number(number) + " 0 obj") && Write(body);
}

void TPdfJoin::RetagSubset(QByteArray& body)
{
    // Each part names its subsets of a font afresh, the same names in several parts.
    static constexpr QByteArrayView kKey = "/FontName /";
    const qsizetype at = body.indexOf(kKey);
    if (at < 0 || !body.contains("/Type /FontDescriptor")) return;
    const qsizetype tag = at + kKey.size();
    if (body.size() < tag + kTagLength + 1 || body[tag + kTagLength] != '+') return;
    for (int i = 0, n = m_subsets++; i < kTagLength; ++i, n /= 26) body[tag + kTagLength - 1 - i] = char('A' + n % 26);
}

bool TPdfJoin::Append(QByteArrayView bytes)
{
    TPart part;
    if (!ReadPart(bytes, part)) return false;
    const bool first = m_branches.isEmpty();
    const int branch = part.ReferenceAt(part.Root, "/Pages");
    if (branch <= 0 || branch >= part.Begins.size() || part.Begins[branch] == 0 || !part.Body(branch).contains("<<"))
        return false;
    TTokens count(part.Body(branch));
    if (!count.SkipTo("/Count")) return false;
    const QByteArrayView pages = count.Next();
    if (!IsDigits(pages)) return false;

    // The part's objects take the numbers after those taken, but for its catalog, and its
    // information after the first part's.
    QList<int> numbers(part.Begins.size(), 0);
    for (int n = 1; n < part.Begins.size(); ++n) {
        if (part.Begins[n] == 0 || n == part.Root || (n == part.Info && !first)) continue;
        numbers[n] = int(m_offsets.size());
        m_offsets.append(0);
    }
    const auto map = [&](int n) { return n > 0 && n < numbers.size() ? numbers[n] : 0; };
    if (first) {
        if (!Write(bytes.first(part.Header))) return false;
        m_catalog = Renumbered(part.Body(part.Root), [&](int n) { return n == branch ? kRoot : map(n); });
        m_info = map(part.Info);
    }
    for (int n = 1; n < numbers.size(); ++n) {
        if (numbers[n] == 0) continue;
        QByteArray body = Renumbered(part.Body(n), map);
        RetagSubset(body);
        // The part's page tree becomes a branch of the new one.
        if (n == branch) body.insert(body.indexOf("<<") + 2, "\n/Parent " + QByteArray::number(kRoot) + " 0 R");
        if (!WriteObject(numbers[n], body)) return false;
    }
    m_branches.append(numbers[branch]);
    m_pageCount += pages.toInt();
    return true;
}

bool TPdfJoin::Finish()
{
    if (m_branches.isEmpty()) return false;
    QByteArray root = "\n<<\n/Type /Pages\n/Kids [";
    for (const int branch : std::as_const(m_branches)) root += QByteArray::number(branch) + " 0 R ";
    root += "]\n/Count " + QByteArray::number(m_pageCount) + "\n>>\nendobj\n";
    if (!WriteObject(kRoot, root) || !WriteObject(kCatalog, m_catalog)) return false;
    const qint64 xref = m_written;
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
    for (qsizetype n = 1; n < m_offsets.size(); ++n) table += QByteArray::number(m_offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<<\n/Size " + QByteArray::number(m_offsets.size());
    if (m_info > 0) table += "\n/Info " + QByteArray::number(m_info) + " 0 R";
    table += "\n/Root " + QByteArray::number(kCatalog) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return Write(table);
}
