#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <array>
#include <exception>
#include <functional>
#include <span>

class TCodePage;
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
// text. An empty line gives one empty value. A double quote opens quoting only at the start
// of a value (at the start of the line or right after a separator, any of kDataSeparators
// too) and is a character of the value elsewhere; inside quotes two of them stand for one, a
// lone one closes quoting, and CR, LF and the separator are characters of the value. Raises
// "Stream read error" at a value or line over the limits. The values are collected in the
// builder, which is cleared first.
void ReadDelimitedFields(const QChar*& position, qsizetype& remaining, QChar separator, TFieldValuesBuilder& values);

// Called with the values of each line read, in order; it may raise to stop the reading.
using TLineHandler = std::function<void(TFieldValuesBuilder& values)>;

// Reads every line of the text with ReadDelimitedFields, skipping a CR and then an LF after
// each line, and hands each to take.
void ReadDelimitedLines(const QChar* text, qsizetype length, QChar separator, const TLineHandler& take);

// The number of lines that hold at least one character; lines end at CR, LF or CR LF and
// quotes are not considered.
qsizetype CountTextLines(const QChar* text, qsizetype length);

// The outcome of reading a whole text with one separator. A blank line (one that gives a
// single empty value) counts for no separator's evenness: a spreadsheet's last empty line or
// the empty lines between blocks of records say nothing about the separator.
enum TParseResult {
    prUniform = 0, // every line but the blank ones has the same number of values, above 1 (or there is no line)
    prUneven = 1,  // the numbers of values differ, or every line has one value
    prFailed = 2,  // a line broke a limit
};

// The first line that broke a limit: the number of the line where its record begins (1 for
// the first; CR, LF and CR LF each end one), and what it broke.
struct TParseFailure {
    enum TKind {
        fkValues,     // Count values, more than kMaxLineValues
        fkLength,     // a value of Count characters, more than kMaxValueLength
        fkLineLength, // more bytes than a line within both limits can take: not read to its end
    };
    TKind Kind = fkValues;
    qint64 Line = 0;
    qint64 Count = 0;
    // Whether the separator split a line up to this one into values: the failure of a
    // separator that splits the file tells of its own values, not of whole lines.
    bool Split = false;
};

struct TParseOutcome {
    TParseResult Result = prUniform;
    int FieldCount = 0; // the largest number of values on one line
    int MinCount = 0;   // the fewest values on a line that is not blank (0 without such a line)
    TParseFailure Failure; // with prFailed
    // The number of values that most lines that are not blank hold (the larger one among
    // equals), how many lines hold it, and how many lines are not blank.
    int CommonCount = 0;
    qint64 CommonLines = 0;
    qint64 FilledLines = 0;
    // How many lines that are not blank it splits into two values or more.
    qint64 SplitLines = 0;
    // The last lines that are not blank, when they hold the same number of values, two or
    // more: that number and how many lines (a table below a title or other lines).
    int EndBlockCount = 0;
    qint64 EndBlockLines = 0;
    // CommonCount when a comma between two digits is taken for a decimal comma, not a
    // separator; the same as CommonCount for the other separators.
    int WordCommonCount = 0;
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

// The separator that reading without a forced separator takes: the one that reads best, the
// option's first and then the others in table order among equals. Readings that serve well
// are those that split every line that is not blank alike, those that split every one, and
// those that split at least three lines in four alike, two values or more (a title, a footer
// or a short row around a table). When several serve well, one that splits every line into
// words (decimal commas apart) beats one that leaves a line whole; then the one that gives the
// lines more values wins (WordCommonCount: a decimal comma splits nothing there), then the one that
// splits more lines, then the one of more values counting every comma, then the better kind
// of the three: a character on every line of a file whose lines another separator splits
// into more values is a character of the values ("1250,00" in a semicolon file, ", " in a
// description). Below them come a file whose last lines, at least a header and a row, split
// alike below other lines (the longer such block first, then the one of more values); then a
// reading that splits more than half of the lines that are not blank, those that split more
// lines first; then one that reads at all. With knownFieldCount (the columns a table's ".gg"
// names; 0 for none), a reading of exactly that many values on its widest line comes before
// all others that read, when that is two or more: a ".gg" of one column gives way to lines
// that split, as the records decide over a ".gg".
// Returns the index into kDataSeparators. The file is refused when no separator reads, or
// when the best ones split nothing while another broke a limit (a file of too many columns
// must not open as one column of whole lines): the outcome of the index returned is then
// prFailed, and its failure is the one to report (a line of too many values before a value
// too long, as it tells more of what the file is; then one of a separator that split lines,
// whose values are the file's own).
int ChooseDataSeparator(const std::array<TParseOutcome, 4>& outcomes, int optionIndex, int knownFieldCount = 0);

// Raises EStreamError telling that the data file fileName cannot be opened, and why: the
// line and the limit it broke. Without a file name the reason alone is the message.
[[noreturn]] void RaiseDataFileFailure(const QString& fileName, const TParseFailure& failure);

// How a reading of a data text is spread over threads. The text is read in windows of
// Threads * ShareBytes bytes; every window is cut into Pieces, each beginning where a line
// begins, and the threads read them at once, each taking the next piece when it is free.
struct TTextThreads {
    int Threads = 1; // 1 reads on the calling thread, in windows of one piece
    qsizetype ShareBytes = 1024 * 1024;

    // A few pieces a thread, so that a thread held up by others leaves its pieces to the rest.
    int Pieces() const { return Threads > 1 ? 4 * Threads : 1; }
};

// Texts below this many bytes are read on one thread: starting more costs more than it saves.
inline constexpr qint64 kParallelTextBytes = 4 * 1024 * 1024;

// The spread for a text of that many bytes: every core of the machine from kParallelTextBytes
// on, else one thread.
TTextThreads DefaultTextThreads(qint64 bytes);

// Takes the lines that a reading of a data text hands on. The lines of a window's piece go
// to Take on the thread that reads the piece, in order, with the piece's number (below
// TTextThreads::Pieces) and the thread's (below Threads): the pieces of one window are read at
// once, so Take must keep them apart, and what one thread keeps needs no lock. After each
// window, JoinWindow runs on the calling thread, the window's pieces to be joined in the
// order of their numbers; done and total tell how far the reading has come, in bytes.
class TLineWorkers {
public:
    virtual ~TLineWorkers() = default;
    virtual void Take(int piece, int thread, TFieldValuesBuilder& values) = 0;
    virtual void JoinWindow(qint64 done, qint64 total) = 0;
};

// The text of a data file in a stream, from the stream's position to its end. A byte-order
// mark of UTF-16LE or UTF-16BE selects that encoding, and so does, without a mark, a start in
// which nearly every other byte is zero, all on one side of their pairs (UTF-16 of a mostly
// Latin text); other zero bytes make a binary file. After a UTF-8 mark (skipped) the bytes
// are decoded sequence by sequence: every valid UTF-8 sequence as UTF-8, every other byte as
// in the ANSI code page (AnsiCodePage, taken when the text is made), so that one stray byte
// changes nothing around it. Without a mark the same holds unless the whole file's evidence
// says the code page throughout (DecodeAnsi, TAnsiEvidence). The bytes are read straight, block after block, so that a large file is
// never held whole; only the blocks that hold a stray byte are rewritten first. UTF-16 is
// read block by block as well. One Read reads the stream once, counting and reading the
// lines as it goes; only a separator that is not ASCII has the text decoded whole first.
class TDataText {
public:
    explicit TDataText(TStream& stream, TTextThreads threads = {});

    // One pass over the text: with scan, the counting pass (Scan gives what it found); with
    // a separator, every line read with it, as ReadDelimitedLines does with the decoded text,
    // handed to lines. A line that breaks a limit, or a Take that raises, ends the reading of
    // lines (LinesFailure gives what was raised); the counting goes on to the end.
    void Read(QChar separator, bool scan, TLineWorkers* lines);
    const TTextScan& Scan() const { return m_scan; }
    std::exception_ptr LinesFailure() const { return m_linesFailure; }
    // Whether the last Read decoded bytes sequence by sequence that the whole file then
    // proved to be in the code page: what it handed on must be read again, and the next Read
    // reads the code page. Found at the first read of a file with both stray bytes and UTF-8
    // sequences, which then counts its evidence in one more pass.
    bool Redecoded() const { return m_redecoded; }

    // Read without counting, every line to take on the calling thread; raises what ended the
    // lines.
    void ReadLines(QChar separator, const TLineHandler& take);

private:
    enum class TEncoding {
        Unknown,     // no byte-order mark, not read yet
        Utf8,        // valid UTF-8 throughout, as a read found
        Mixed,       // UTF-8 with stray bytes of the code page: after a UTF-8 mark, or as a read found
        CodePage,    // no UTF-8 sequence at all, or as the whole file's evidence says
        Utf16LE,     // after a byte-order mark, or as the zero bytes say
        Utf16BE,
    };

    template <typename Units, typename ForEach>
    void ReadUnits(QChar separator, bool scan, TLineWorkers* lines, ForEach forEach);
    // The whole text decoded, for a separator that is not ASCII: bytes are only split by ASCII ones.
    void ReadDecoded(QChar separator, bool scan, TLineWorkers* lines);
    // The encoding that a read by sequences found: whether it rewrote stray bytes, and
    // whether it kept a sequence of more than one byte.
    TEncoding SettledEncoding(bool rewritten, bool multibyte);

    TStream& m_stream;
    TTextThreads m_threads;
    const TCodePage& m_page; // the ANSI code page when the text was made
    qint64 m_start;      // the stream's position at the start, before any byte-order mark
    qint64 m_bytesStart; // where the text's bytes begin, after the mark
    TEncoding m_encoding = TEncoding::Unknown;
    bool m_redecoded = false;
    TTextScan m_scan;
    std::exception_ptr m_linesFailure;
};

// Appends the delimited form of one value: in double quotes, inner ones doubled, when
// quoteAll is set or the value holds a double quote, the separator, CR or LF, or begins or
// ends with a blank; as it is otherwise (so an empty value is nothing).
void AppendDelimitedValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll);

// AppendDelimitedValue for a table's data file: a value is quoted also when it holds any
// other of kDataSeparators. The file does not say which separator it was written with, and
// the reader takes the one that splits its lines best: a separator that stood unquoted in
// the values could split them into more columns than were saved (a one-column table of
// "Smith, John" and the like), or win over the one written when the option has changed.
void AppendDataFileValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll);

// AppendDataFileValue for a Latin-1 value and a separator below U+0100, written as UTF-8 at
// out, which has room for 2 * (value.size() + 1) bytes; returns the end of what was written.
// The bytes are those of AppendDataFileValue's characters encoded as UTF-8.
char* AppendDataFileUtf8(char* out, QLatin1StringView value, QChar separator, bool quoteAll);

// AppendDataFileUtf8 for every value of a line of Latin-1 values, with the separator (below
// U+0100) between them: chars holds the values one after the other, value i ending at
// ends[i]. out has room for 2 * (chars.size() + 2 * ends.size()) bytes; returns the end of
// what was written (the line end is not written).
char* AppendDataFileLineUtf8(char* out, QLatin1StringView chars, std::span<const qsizetype> ends, QChar separator,
                             bool quoteAll);

// Decodes the bytes from the stream's position to its end by the rules of TDataText, in
// blocks, so that the bytes are never held whole beside the text.
QString ReadDataText(TStream& stream);

// The byte-order mark that begins every data text written (UTF-8).
inline constexpr char kDataTextMark[] = "\xEF\xBB\xBF";

// Appends a line as it is written to a data text: UTF-8, then CR LF.
void AppendDataLine(QByteArray& bytes, QStringView line);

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
