#pragma once

#include "unDelimitedText.h"
#include "unRecords.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <span>

class TColumn;
class TStream;

// The export formats, in the order of the export dialog's list; the number is what the
// dialog remembers.
enum TExportFormat { efCSV, efText, efHTML, efExcel, efExcelCOM, efINI, efXML, efWordCOM, efDBF };
inline constexpr int kExportFormatCount = 9;

// The text files of the exports: UTF-8 with the byte-order mark (written at once), every
// line followed by CR LF. A line given with line breaks inside (CR LF, CR or LF) is written
// as several lines, so a break inside a value always reaches the file as CR LF. Lines are
// handed to the stream in large blocks.
class TExportTextWriter {
public:
    explicit TExportTextWriter(TStream& stream) : m_writer(stream) {}

    void WriteLine(QStringView line);
    // Hands what is left to the stream; raises as the stream's writes do.
    void Flush() { m_writer.Flush(); }

private:
    TDataTextWriter m_writer;
};

// Where a format's writer puts its output; the exporter opens it before and completes it
// after the writer ran.
enum TExportOutput {
    eoText,   // lines of text through TExportJob::Text(): a safe-saved file, or the stream of
              // the print page
    eoBinary, // bytes through TExportJob::Stream(): a safe-saved file
    eoOwn,    // nothing opened: the writer deals with the file name itself, which may be
              // empty (the automation formats that show their result instead)
};

// One export under way, as a format's writer sees it: the records, the selected columns,
// the caller's arguments and the opened output.
class TExportJob {
public:
    const TRecords& Records() const { return m_records; }
    // The selected columns, in column order.
    std::span<TColumn* const> Columns() const { return m_columns; }
    const QString& FileName() const { return m_fileName; }
    const QString& Title() const { return m_title; }
    bool ForPrint() const { return m_forPrint; }
    bool CardMode() const { return m_cardMode; }
    // The output of an eoText format; null for the others.
    TExportTextWriter* Text() const { return m_text; }
    // The output of an eoBinary format; null for the others.
    TStream* Stream() const { return m_stream; }

    // Runs body(record, index) for every record in list order, stepping the progress to the
    // index before each record while the user wants progress shown.
    template <typename Body>
    void ForEachRecord(Body body) const;
    // The record's value in selected column k (TRecord::GetField: a virtual column gives its
    // formula's result).
    QString Value(const TRecord& record, int k) const;
    // The same value without a copy where it can: a view into the record for a real
    // column, into holder for a virtual one. Valid until the record or holder changes.
    QAnyStringView View(const TRecord& record, int k, QString& holder) const;
    // Something the file could not keep as given, told to the user once the export is
    // complete (a failed export tells nothing of it).
    void AddNote(const QString& text) const { m_notes.append(text); }

private:
    friend class TRecordsExporter;
    TExportJob(const TRecords& records, std::span<TColumn* const> columns, const QString& fileName,
               const QString& title, bool forPrint, bool cardMode);
    void Step(int index) const;

    const TRecords& m_records;
    std::span<TColumn* const> m_columns;
    QString m_fileName;
    QString m_title;
    bool m_forPrint;
    bool m_cardMode;
    bool m_showProgress;
    TExportTextWriter* m_text = nullptr;
    TStream* m_stream = nullptr;
    mutable QStringList m_notes;
};

// What a file could not keep of the values given to it: how many values lost characters and
// how many were cut, told to the user once the export is complete. Each count gives one
// message at most, however many values it counts.
struct TExportLosses {
    int CharactersLost = 0;
    int Cut = 0;
    // The fewest and the most characters a cut value kept, where a limit in bytes holds
    // characters of one or two bytes (0 and 0 where no cut was counted so).
    qsizetype KeptLeast = 0;
    qsizetype KeptMost = 0;

    // Counts a value that lost characters, or was cut, when it did.
    void Note(bool charactersLost, bool cut)
    {
        CharactersLost += charactersLost ? 1 : 0;
        Cut += cut ? 1 : 0;
    }
    // Counts a value cut to a limit in bytes that kept that many characters.
    void NoteKept(qsizetype characters)
    {
        KeptLeast = KeptMost == 0 ? characters : std::min(KeptLeast, characters);
        KeptMost = std::max(KeptMost, characters);
    }
    // Hands the job the message lostMessage filled with the count of values that lost
    // characters, and cutMessage filled with the count of cut values, the limit they were
    // cut to and the characters they kept ("1036", or "1036–1040" where they differ); a count
    // of none gives no message.
    void Report(const TExportJob& job, int lostMessage, int cutMessage = 0, int limit = 0) const;
};

// The messages of the losses: values that lost characters, with why, for the Excel file, the
// dBASE file and the formats written as XML; values cut to what a cell or a field holds;
// values whose TAB or line break splits them in the text file, or whose line break splits
// them in the INI file.
enum {
    msgExcelCharactersLost = 3249,
    msgValuesCut = 3250,
    msgDbaseCharactersLost = 3251,
    msgDbaseValuesCut = 3252,
    msgXmlCharactersLost = 3253,
    // The Excel and dBASE files' own where the system's code page is not Windows-1252.
    msgExcelCharactersLostInCodePage = 3300,
    msgDbaseCharactersLostInCodePage = 3301,
    msgTextValuesSplit = 3303,
    msgIniValuesSplit = 3304,
    // Values cut to what a cell or a field holds where that is a count of bytes, not of
    // characters: in a double-byte code page.
    msgValuesCutBytes = 3320,
    msgDbaseValuesCutBytes = 3321,
};

// The characters an XML 1.0 file can hold, and so the XML export and the document the word
// processor stand-in writes: of the control characters only TAB, LF and CR, and neither of
// the non-characters U+FFFE and U+FFFF.
inline bool IsXmlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0xFFFE) || u == u'\t' || u == u'\n' || u == u'\r';
}

// How one format is written. The text formats of this unit are there from the start; every
// other format lives in a unit of its own, which hands its writer over here (the program
// does so at start-up).
struct TExportFormatWriter {
    TExportOutput Output = eoText;
    std::function<void(const TExportJob& job)> Write; // empty: the format is not available
};

// Installs the writer of a format and returns the one it replaces.
TExportFormatWriter SetExportFormatWriter(TExportFormat format, TExportFormatWriter writer);

// Writes one record list to a file in one of the export formats, and the print page.
class TRecordsExporter {
public:
    explicit TRecordsExporter(const TRecords& records) : m_records(records) {}

    // Writes the columns flagged ToExport (ToPrint when forPrint), hidden and virtual ones
    // included. A file is written through a temporary file that replaces the old one only
    // once it is complete, so a failed export leaves the old file as it was; a target that
    // is write-protected or open for writing in a program is refused. The title,
    // forPrint and cardMode are for the HTML page. Raises the errors of the file or of the
    // format; the progress is finished in every case. Once the export is complete, what the
    // format could not keep (characters, long values) is told in a message box.
    void Export(TExportFormat format, const QString& fileName, const QString& title, bool forPrint,
                bool cardMode);
    // The HTML page of the columns flagged ToPrint, written into the stream for printing
    // (the HTML writer gets it as its text output, whatever output it asked for).
    void ExportHtmlForPrint(TStream& stream, const QString& title, bool cardMode);

    // The fixed texts of a format: its name in the export dialog, its default extension
    // and its save-dialog filter ("Name (*.ext)|*.ext").
    static QString GetFormatName(TExportFormat format);
    static QString GetDefaultExt(TExportFormat format);
    static QString GetFilter(TExportFormat format);
    // False only for the automation formats while the option Export.ViewCOM says to show
    // their result instead of saving it.
    static bool NeedsFileName(TExportFormat format);

private:
    // Runs the format's writer under the progress, into printStream when given, else into
    // what the format's output asks for.
    void Run(TExportJob& job, TExportFormat format, TStream* printStream) const;
    static void WriteText(TExportJob& job, const TExportFormatWriter& writer, TStream& stream);

    const TRecords& m_records;
};

template <typename Body>
void TExportJob::ForEachRecord(Body body) const
{
    for (int i = 0; i < m_records.Count(); ++i) {
        Step(i);
        body(*m_records[i], i);
    }
}
