#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>

class TFieldValuesBuilder;
class TStream;

// The delimited text of a table's data file: one record per line, values split by one
// separator, double quotes around values that hold the separator, a quote or a line end.
// The record classes build on these routines; they know nothing of records.

// The separators a data file may use, indexed as the options "SeparatorIndex" and
// "SeparatorCSV" store them: semicolon, comma, TAB, vertical bar.
inline constexpr std::array<char16_t, 4> kDataSeparators = {u';', u',', u'\t', u'|'};

// The separator of an option's index; an index out of range gives the first one.
QChar DataSeparatorOfIndex(int index);

// A value holds at most this many UTF-16 code units, a line at most this many values.
inline constexpr qsizetype kMaxValueLength = 65535;
inline constexpr int kMaxLineValues = 256;

// Reads one line's values from position on and advances position and remaining to the
// character that ended the line: a CR or LF outside quotes (not consumed) or the end of the
// text. An empty line gives one empty value. A double quote toggles quoting wherever it
// stands; inside quotes two of them stand for one, and CR, LF and the separator are
// characters of the value. Raises "Stream read error" at a value or line over the limits.
// The values are collected in the builder, which is cleared first.
void ReadDelimitedFields(const QChar*& position, qsizetype& remaining, QChar separator, TFieldValuesBuilder& values);

// Called with the values of each line read, in order; it may raise to stop the reading.
using TLineHandler = std::function<void(TFieldValuesBuilder& values)>;

// Reads every line of the text with ReadDelimitedFields, skipping a CR and then an LF after
// each line, and hands each to take.
void ReadDelimitedLines(const QChar* text, qsizetype length, QChar separator, const TLineHandler& take);

// The number of lines that hold at least one character; lines end at CR, LF or CR LF and
// quotes are not considered.
qsizetype CountTextLines(const QChar* text, qsizetype length);

// The outcome of reading a whole text with one separator.
enum TParseResult {
    prUniform = 0, // every line has the same number of values, above 1 (or there is no line)
    prUneven = 1,  // the numbers of values differ, or every line has one value
    prFailed = 2,  // a line broke a limit
};

struct TParseOutcome {
    TParseResult Result = prUniform;
    int FieldCount = 0; // the largest number of values on one line
};

// What a counting pass over a text found.
struct TTextScan {
    // What ReadDelimitedLines would give with each separator of kDataSeparators.
    std::array<TParseOutcome, 4> Outcomes;
    // CountTextLines of the text.
    qsizetype Lines = 0;
};

// The counting pass: one walk over the text that builds nothing. A text without a character
// other than CR and LF holds no line.
TTextScan ScanDelimitedText(const QChar* text, qsizetype length);

// The separator that reading without a forced separator takes: first the option's, then the
// others in table order, the first that reads uniformly, or else one that reads at all when
// the option's does not. Returns the index into kDataSeparators; the outcome of that index is
// prFailed when no separator reads.
int ChooseDataSeparator(const std::array<TParseOutcome, 4>& outcomes, int optionIndex);

// The text of a data file in a stream, from the stream's position to its end, read twice:
// once to count (on construction), once to read the lines. A byte-order mark of UTF-16LE or
// UTF-16BE selects that encoding; otherwise, with a UTF-8 mark (skipped) or without one, the
// bytes are decoded sequence by sequence: every valid UTF-8 sequence as UTF-8, every other
// byte as Windows-1252 (DecodeAnsi), so that one stray byte changes nothing around it. The
// bytes are read straight, block after block, so that a large file is never held whole; only
// the blocks that hold a stray byte are rewritten first, and a file without any UTF-8
// sequence is read as Windows-1252 directly. UTF-16 is read block by block as well.
class TDataText {
public:
    explicit TDataText(TStream& stream);

    const TTextScan& Scan() const { return m_scan; }
    // Reads every line, as ReadDelimitedLines does with the decoded text.
    void ReadLines(QChar separator, const TLineHandler& take);

private:
    enum class TEncoding {
        Utf8,        // valid UTF-8 throughout
        Mixed,       // UTF-8 with stray Windows-1252 bytes
        Windows1252, // no UTF-8 sequence at all
        Utf16LE,     // after a byte-order mark
        Utf16BE,
        Decoded,     // held in m_text
    };

    // Decodes the whole text into m_text, for the reads that need characters.
    void Decode();

    TStream& m_stream;
    qint64 m_start;     // the stream's position at the start, before any byte-order mark
    qint64 m_bytesStart; // where the text's bytes begin, after the mark
    TEncoding m_encoding = TEncoding::Utf8;
    QString m_text; // only when decoded
    TTextScan m_scan;
};

// Appends the delimited form of one value: in double quotes, inner ones doubled, when
// quoteAll is set or the value holds a double quote, the separator, CR or LF, or begins or
// ends with a blank; as it is otherwise (so an empty value is nothing).
void AppendDelimitedValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll);

// Decodes the bytes from the stream's position to its end by the rules of TDataText, in
// blocks, so that the bytes are never held whole beside the text.
QString ReadDataText(TStream& stream);

// Collects lines as UTF-8 with CR LF after each and hands them to a stream in large blocks.
class TDataTextWriter {
public:
    // Writes the UTF-8 byte-order mark at once.
    explicit TDataTextWriter(TStream& stream);
    TDataTextWriter(const TDataTextWriter&) = delete;
    TDataTextWriter& operator=(const TDataTextWriter&) = delete;

    void WriteLine(QStringView line);
    // Hands what is left to the stream; raises as the stream's writes do.
    void Flush();

private:
    TStream& m_stream;
    QByteArray m_buffer;
};
