#include "unDelimitedText.h"

#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "unRecord.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

bool IsLineEnd(QChar c)
{
    return c == kCR || c == kLF;
}

// ---- Reading one line ----

// The end of the run of characters from p on that the reader copies as they are: outside
// quotes up to a line end, a quote or the separator; inside quotes up to a quote.
const QChar* PlainRunEnd(const QChar* p, const QChar* end, QChar separator, bool inQuotes)
{
    if (inQuotes) {
        while (p < end && *p != kQuote) ++p;
        return p;
    }
    while (p < end && *p != kQuote && *p != separator && !IsLineEnd(*p)) ++p;
    return p;
}

void AppendChecked(TFieldValuesBuilder& values, QStringView chars)
{
    if (chars.isEmpty()) return;
    if (values.CurrentLength() + chars.size() > kMaxValueLength) throw EStreamError();
    values.Append(chars);
}

void EndValueChecked(TFieldValuesBuilder& values)
{
    if (values.ValueCount() == kMaxLineValues) throw EStreamError();
    values.EndValue();
}

// ---- The counting pass ----

// How the counting pass sees a character below 128; every other character is plain.
enum TCharClass : unsigned char { ccPlain, ccQuote, ccLineEnd, ccSeparator0 };

struct TCharClasses {
    unsigned char Of[128] = {};

    TCharClasses()
    {
        Of[kQuote] = ccQuote;
        Of[kCR] = ccLineEnd;
        Of[kLF] = ccLineEnd;
        for (size_t k = 0; k < kDataSeparators.size(); ++k) Of[kDataSeparators[k]] = static_cast<unsigned char>(ccSeparator0 + k);
    }
};

const TCharClasses kCharClasses;

unsigned char ClassOf(QChar c)
{
    return c.unicode() < 128 ? kCharClasses.Of[c.unicode()] : static_cast<unsigned char>(ccPlain);
}

// The running count of one separator: the values of the line being read, where its current
// value started, and the extremes over the lines read so far.
struct TSeparatorTally {
    int Splits = 0;         // separators of the line so far
    qsizetype ValueStart = 0; // in characters added to the line (see ScanDelimitedText)
    int MinValues = 0;
    int MaxValues = 0;
    bool Failed = false;

    void StartLine()
    {
        Splits = 0;
        ValueStart = 0;
    }

    void Split(qsizetype added)
    {
        if (added - ValueStart > kMaxValueLength) Failed = true;
        ++Splits;
        ValueStart = added + 1;
    }

    void EndLine(qsizetype added, bool firstLine)
    {
        if (added - ValueStart > kMaxValueLength || Splits >= kMaxLineValues) Failed = true;
        const int values = Splits + 1;
        MinValues = firstLine ? values : std::min(MinValues, values);
        MaxValues = firstLine ? values : std::max(MaxValues, values);
    }

    TParseOutcome Outcome(bool anyLine) const
    {
        if (Failed) return {prFailed, 0};
        if (!anyLine) return {prUniform, 0};
        const bool uniform = MinValues == MaxValues && MaxValues > 1;
        return {uniform ? prUniform : prUneven, MaxValues};
    }
};

// Walks one line from p (as ReadDelimitedFields would with every separator at once) and
// returns where it ends. A character counts as added to the line when the reader with no
// separator would put it into a value: all but the quotes that toggle and the first of each
// doubled quote. A separator's values are stretches of that count between its own
// separators outside quotes, which are added characters for every other separator.
const QChar* ScanLine(const QChar* p, const QChar* end, std::array<TSeparatorTally, 4>& tallies, bool firstLine)
{
    const QChar* const lineStart = p;
    qsizetype dropped = 0; // quotes not added
    bool inQuotes = false;
    for (auto& tally : tallies) tally.StartLine();
    while (p < end) {
        const unsigned char kind = ClassOf(*p);
        if (kind == ccPlain) {
            ++p;
            continue;
        }
        if (inQuotes) {
            if (kind == ccQuote) {
                ++dropped;
                if (p + 1 < end && p[1] == kQuote) ++p;
                else inQuotes = false;
            }
            ++p;
            continue;
        }
        if (kind == ccLineEnd) break;
        if (kind == ccQuote) {
            ++dropped;
            inQuotes = true;
        } else {
            tallies[kind - ccSeparator0].Split((p - lineStart) - dropped);
        }
        ++p;
    }
    const qsizetype added = (p - lineStart) - dropped;
    for (auto& tally : tallies) tally.EndLine(added, firstLine);
    return p;
}

// ---- Decoding ----

constexpr qint64 kReadBlock = 1 << 20;

// The length of the block's start that ends on a boundary of UTF-8 sequences: a sequence
// begun in the last bytes but not complete is left for the next block. Validity is not
// judged here; a lead byte's own form tells the sequence length.
qsizetype CompleteUtf8Prefix(const char* data, qsizetype size)
{
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(data[size - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const int length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// Reads count bytes from the stream in blocks and hands each block to take as whole UTF-8
// sequences (but for the last); take returns false to stop. Returns false when stopped.
template <typename Take>
bool ReadUtf8Blocks(TStream& stream, qint64 count, Take take)
{
    QByteArray block(static_cast<qsizetype>(std::min(count, kReadBlock)) + 4, Qt::Uninitialized);
    qsizetype carried = 0;
    while (count > 0) {
        const qint64 got = stream.Read(block.data() + carried, std::min(count, kReadBlock));
        if (got <= 0) break;
        count -= got;
        const qsizetype filled = carried + qsizetype(got);
        const qsizetype usable = count > 0 ? CompleteUtf8Prefix(block.constData(), filled) : filled;
        if (!take(block.constData(), usable)) return false;
        carried = filled - usable;
        std::memmove(block.data(), block.constData() + usable, size_t(carried));
    }
    return carried == 0 || take(block.constData(), carried);
}

// The text of count bytes of UTF-8; with checkValid, an empty text and valid false as soon as
// a byte is not valid UTF-8.
QString ReadUtf8(TStream& stream, qint64 count, bool checkValid, bool& valid)
{
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    QChar* out = text.data();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    valid = ReadUtf8Blocks(stream, count, [&](const char* data, qsizetype size) {
        if (checkValid && !IsValidUtf8(data, size)) return false;
        out = decoder.appendToBuffer(out, QByteArrayView(data, size));
        return true;
    });
    if (!valid) return QString();
    text.truncate(out - text.constData());
    return text;
}

QString ReadWindows1252(TStream& stream, qint64 count)
{
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    QByteArray block(static_cast<qsizetype>(std::min(count, kReadBlock)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < count) {
        const qint64 got = stream.Read(block.data(), std::min(count - done, kReadBlock));
        if (got <= 0) break;
        const QString part = DecodeWindows1252(block.constData(), qsizetype(got));
        std::copy(part.cbegin(), part.cend(), text.begin() + done);
        done += got;
    }
    text.truncate(done);
    return text;
}

// A trailing odd byte is dropped; code units are taken as they are, lone surrogates too.
QString ReadUtf16(TStream& stream, qint64 count, bool bigEndian)
{
    QString text(static_cast<qsizetype>(count / 2), Qt::Uninitialized);
    QByteArray block(static_cast<qsizetype>(std::min(count, kReadBlock)), Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    QChar* out = text.data();
    qint64 left = count - count % 2;
    while (left > 0) {
        const qint64 got = stream.Read(block.data(), std::min(left, kReadBlock));
        if (got <= 0) break;
        for (qint64 i = 0; i + 1 < got; i += 2)
            *out++ = QChar(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]));
        left -= got;
        if (got % 2) break; // a stream that yields odd blocks is not read further
    }
    text.truncate(out - text.constData());
    return text;
}

} // namespace

QChar DataSeparatorOfIndex(int index)
{
    return kDataSeparators[index >= 0 && size_t(index) < kDataSeparators.size() ? size_t(index) : 0];
}

// ---- Reading ----

void ReadDelimitedFields(const QChar*& position, qsizetype& remaining, QChar separator, TFieldValuesBuilder& values)
{
    values.Clear();
    const QChar* p = position;
    const QChar* const end = p + remaining;
    bool inQuotes = false;
    while (p < end) {
        const QChar* runEnd = PlainRunEnd(p, end, separator, inQuotes);
        AppendChecked(values, QStringView(p, runEnd));
        p = runEnd;
        if (p == end) break;
        if (!inQuotes && IsLineEnd(*p)) break;
        if (!inQuotes && *p == separator) {
            EndValueChecked(values);
            ++p;
        } else if (inQuotes && p + 1 < end && p[1] == kQuote) {
            AppendChecked(values, QStringView(p, 1));
            p += 2;
        } else {
            inQuotes = !inQuotes;
            ++p;
        }
    }
    EndValueChecked(values);
    remaining -= p - position;
    position = p;
}

qsizetype CountTextLines(const QChar* text, qsizetype length)
{
    qsizetype lines = 0;
    bool inLine = false;
    for (qsizetype i = 0; i < length; ++i) {
        const bool lineEnd = IsLineEnd(text[i]);
        lines += !lineEnd && !inLine;
        inLine = !lineEnd;
    }
    return lines;
}

std::array<TParseOutcome, 4> ScanDelimitedText(const QChar* text, qsizetype length)
{
    std::array<TSeparatorTally, 4> tallies;
    const QChar* p = text;
    const QChar* const end = text + length;
    bool anyLine = false;
    while (p < end) {
        p = ScanLine(p, end, tallies, !anyLine);
        anyLine = true;
        if (p < end && *p == kCR) ++p;
        if (p < end && *p == kLF) ++p;
    }
    std::array<TParseOutcome, 4> outcomes;
    for (size_t k = 0; k < tallies.size(); ++k) outcomes[k] = tallies[k].Outcome(anyLine);
    return outcomes;
}

int ChooseDataSeparator(const std::array<TParseOutcome, 4>& outcomes, int optionIndex)
{
    const int first = optionIndex >= 0 && optionIndex < int(outcomes.size()) ? optionIndex : 0;
    if (outcomes[size_t(first)].Result == prUniform) return first;
    for (int k = 0; k < int(outcomes.size()); ++k) {
        if (k == first) continue;
        const TParseResult result = outcomes[size_t(k)].Result;
        if (result == prUniform || (result == prUneven && outcomes[size_t(first)].Result == prFailed)) return k;
    }
    return first;
}

// ---- Writing ----

namespace {

template <typename View>
void AppendDelimited(QString& line, View value, QChar separator, bool quoteAll)
{
    bool hasQuote = false;
    bool quote = quoteAll || (!value.isEmpty() && (QChar(value.front()) == u' ' || QChar(value.back()) == u' '));
    for (const QChar c : value) {
        if (c == kQuote) hasQuote = true;
        else if (c == separator || IsLineEnd(c)) quote = true;
    }
    if (!quote && !hasQuote) {
        line.append(value);
        return;
    }
    line.append(kQuote);
    if (hasQuote) {
        for (const QChar c : value) {
            if (c == kQuote) line.append(kQuote);
            line.append(c);
        }
    } else {
        line.append(value);
    }
    line.append(kQuote);
}

} // namespace

void AppendDelimitedValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll)
{
    value.visit([&](auto view) {
        // UTF-8 bytes are not characters: the value is widened first.
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            AppendDelimited(line, QStringView(view.toString()), separator, quoteAll);
        else
            AppendDelimited(line, view, separator, quoteAll);
    });
}

QString ReadDataText(TStream& stream)
{
    const qint64 start = stream.GetPosition();
    const qint64 count = std::max<qint64>(stream.GetSize() - start, 0);
    unsigned char head[3] = {};
    const qint64 got = stream.Read(head, std::min<qint64>(count, 3));
    bool valid = true;
    if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return ReadUtf8(stream, count - 3, false, valid);
    if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        stream.SetPosition(start + 2);
        return ReadUtf16(stream, count - 2, head[0] == 0xFE);
    }
    stream.SetPosition(start);
    QString text = ReadUtf8(stream, count, true, valid);
    if (valid) return text;
    stream.SetPosition(start);
    return ReadWindows1252(stream, count);
}

// ---- TDataTextWriter ----

namespace {
constexpr qsizetype kWriteBlock = 1 << 16;
}

TDataTextWriter::TDataTextWriter(TStream& stream) : m_stream(stream)
{
    m_buffer.reserve(2 * kWriteBlock);
    m_buffer.append("\xEF\xBB\xBF");
}

void TDataTextWriter::WriteLine(QStringView line)
{
    const qsizetype used = m_buffer.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    m_buffer.resize(used + encoder.requiredSpace(line.size()) + 2);
    char* out = encoder.appendToBuffer(m_buffer.data() + used, line);
    *out++ = '\r';
    *out++ = '\n';
    m_buffer.truncate(out - m_buffer.constData());
    if (m_buffer.size() >= kWriteBlock) Flush();
}

void TDataTextWriter::Flush()
{
    m_stream.WriteBytes(m_buffer);
    m_buffer.resize(0);
}
