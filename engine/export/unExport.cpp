#include "unExport.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuCodeWriter.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>


namespace {

// ---- The fixed texts of the formats, in format order ----

struct TFormatTexts {
    const char16_t* Name;
    const char16_t* Extension;
    const char16_t* Filter;
};

// The two automation formats write a workbook (.xlsx) and a document (.docx), so the save
// dialog offers those extensions.
constexpr std::array<TFormatTexts, kExportFormatCount> kFormatTexts = {{
    {u"CSV", u"csv", u"CSV (*.csv)|*.csv"},
    {u"Text (Tab)", u"txt", u"Text (*.txt)|*.txt"},
    {u"HTML", u"html", u"HTML, HTM (*.html, *.htm)|*.html;*.htm"},
    {u"Excel", u"xls", u"Excel (*.xls)|*.xls"},
    {u"Excel (COM)", u"xlsx", u"Excel (*.xlsx)|*.xlsx"},
    {u"INI", u"ini", u"INI (*.ini)|*.ini"},
    {u"XML", u"xml", u"XML (*.xml)|*.xml"},
    {u"Word (COM)", u"docx", u"Word (*.docx)|*.docx"},
    {u"DBF", u"dbf", u"DBF (*.dbf)|*.dbf"},
}};

const TFormatTexts& FormatTexts(TExportFormat format)
{
    return kFormatTexts[size_t(format)];
}

// ---- Shared pieces of the text formats ----

// Appends a value leaving out every CR, so that a line break inside it becomes a plain LF,
// which the text writer turns into a line end of the file. True when the value held a line
// break (a CR or an LF): the line then goes on in the file's next line.
bool AppendWithoutCR(QString& line, QAnyStringView value)
{
    const qsizetype start = line.size();
    value.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) line += view.toString();
        else line += view;
    });
    const bool carriageReturn = line.indexOf(u'\r', start) >= 0;
    if (carriageReturn) line.erase(std::remove(line.begin() + start, line.end(), u'\r'), line.end());
    return carriageReturn || line.indexOf(u'\n', start) >= 0;
}

// Whether the line holds a TAB from start on.
bool HoldsTab(const QString& line, qsizetype start)
{
    return line.indexOf(u'\t', start) >= 0;
}

// Writes the captions of the selected columns, or the values of one record, as one line:
// each item written by append, the separator between items.
template <typename Append>
void WriteItemLine(const TExportJob& job, QString& line, QChar separator, Append append)
{
    line.resize(0);
    for (int k = 0; k < int(job.Columns().size()); ++k) {
        if (k > 0) line += separator;
        append(line, k);
    }
    job.Text()->WriteLine(line);
}

// ---- CSV ----

// The data file's name with its extension replaced by ".gg" (appended when it has none).
QString CompanionFileName(const QString& fileName)
{
    const qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot >= nameStart ? fileName.left(dot) : fileName) + QStringLiteral(".gg");
}

// A detached real column with the settings that both kinds of column have. The CSV file
// holds a virtual column's computed values, so the companion file must declare it as a real
// column: as a virtual one it would compute them anew from other columns, or fail.
std::unique_ptr<TColumn> RealColumnLike(const TColumn& column)
{
    auto copy = std::make_unique<TColumn>(false);
    const TNodePtr<TKnot> settings = MakeNode<TKnot>();
    column.SaveToKnot(*settings);
    copy->LoadFromNode(*settings);
    return copy;
}

// The companion file of a CSV export: the exported columns, so that the CSV file opens as a
// table with the same captions and settings. Failing to write it must not cost the export
// itself: the error is shown and the export goes on.
void WriteCsvCompanion(const TExportJob& job)
{
    try {
        std::vector<std::unique_ptr<TColumn>> copies;
        std::vector<TColumn*> columns;
        for (TColumn* column : job.Columns())
            columns.push_back(column->IsReal() ? column : copies.emplace_back(RealColumnLike(*column)).get());
        const TNodePtr<TKnot> root = MakeNode<TKnot>(QStringLiteral("Table"));
        WriteColumnsToKnot(*root->AddKnot(QStringLiteral("Columns")), columns);
        root->SaveToFile(CompanionFileName(job.FileName()));
    } catch (const Exception& error) {
        ShowMessageBox(error.Message(), QString(), mbOK | mbIconError);
    }
}

void WriteCsv(const TExportJob& job)
{
    const TExportCategory& options = Options().Export();
    const QChar separator = DataSeparatorOfIndex(options.SeparatorCSV().Value());
    const bool quoteAll = Options().Other().QuoteAllFields().Value();
    QString line;
    if (options.ShowHeadCSV().Value())
        WriteItemLine(job, line, separator, [&](QString& out, int k) {
            AppendDelimitedValue(out, job.Columns()[size_t(k)]->Caption(), separator, quoteAll);
        });
    QString holder;
    job.ForEachRecord([&](const TRecord& record, int) {
        WriteItemLine(job, line, separator, [&](QString& out, int k) {
            AppendDelimitedValue(out, job.View(record, k, holder), separator, quoteAll);
        });
    });
    // Written before the exporter commits the CSV file: an export that failed on the way
    // leaves no companion behind.
    if (options.MakeGG().Value()) WriteCsvCompanion(job);
}

// ---- Text with TAB separators ----

// The format has no quoting: a TAB or a line break inside a caption or a value stays in the
// file, where it separates columns or records, so the file has more of them than the table.
// Such items are counted and the user told.
void WriteTabText(const TExportJob& job)
{
    const QChar separator = u'\t';
    QString line;
    TExportLosses split;
    if (Options().Export().ShowHeadTXT().Value())
        WriteItemLine(job, line, separator, [&](QString& out, int k) {
            const QString& caption = job.Columns()[size_t(k)]->Caption();
            const qsizetype start = out.size();
            out += caption;
            split.Note(HoldsTab(out, start) || caption.contains(u'\r') || caption.contains(u'\n'), false);
        });
    QString holder;
    job.ForEachRecord([&](const TRecord& record, int) {
        WriteItemLine(job, line, separator, [&](QString& out, int k) {
            const qsizetype start = out.size();
            const bool lineBreak = AppendWithoutCR(out, job.View(record, k, holder));
            split.Note(lineBreak || HoldsTab(out, start), false);
        });
    });
    split.Report(job, msgTextValuesSplit);
}

// ---- INI ----

// An entry is one line: a value's line break goes on in lines of their own, which INI readers
// take for entries or refuse. Such values are counted and the user told.
void WriteIni(const TExportJob& job)
{
    TExportTextWriter& text = *job.Text();
    QString line;
    QString holder;
    TExportLosses split;
    job.ForEachRecord([&](const TRecord& record, int index) {
        text.WriteLine(QStringLiteral("[%1]").arg(index + 1));
        for (int k = 0; k < int(job.Columns().size()); ++k) {
            line = job.Columns()[size_t(k)]->Caption();
            line += u'=';
            split.Note(AppendWithoutCR(line, job.View(record, k, holder)), false);
            text.WriteLine(line);
        }
        text.WriteLine(QStringView());
    });
    split.Report(job, msgIniValuesSplit);
}

// ---- XML ----

// Element text: the characters XML cannot hold left out (a file holding one, even as a
// reference, is not well-formed) and counted, the rest escaped.
QString XmlText(QString text, TExportLosses& losses)
{
    const qsizetype size = text.size();
    text.removeIf([](QChar c) { return !IsXmlCharacter(c); });
    losses.Note(text.size() != size, false);
    return THtmlCodeWriter::EncodeText(text);
}

// The element names of the selected columns: prefix followed by the column's number from 1.
std::vector<QString> NumberedNames(QChar prefix, int count)
{
    std::vector<QString> names;
    for (int k = 1; k <= count; ++k) names.push_back(prefix + QString::number(k));
    return names;
}

// Writes "<name>text</name>" after the indentation as one line, built in line.
void WriteXmlElement(TExportTextWriter& text, QString& line, QStringView indent, const QString& name,
                     const QString& content, TExportLosses& losses)
{
    line.resize(0);
    line += indent;
    line += u'<';
    line += name;
    line += u'>';
    line += XmlText(content, losses);
    line += u"</";
    line += name;
    line += u'>';
    text.WriteLine(line);
}

void WriteXml(const TExportJob& job)
{
    TExportTextWriter& text = *job.Text();
    const int columnCount = int(job.Columns().size());
    QString line;
    TExportLosses losses;
    text.WriteLine(u"<?xml version=\"1.0\"?>");
    text.WriteLine(u"<table>");
    text.WriteLine(u"\t<columns>");
    const std::vector<QString> captionNames = NumberedNames(u'c', columnCount);
    for (int k = 0; k < columnCount; ++k)
        WriteXmlElement(text, line, u"\t\t", captionNames[size_t(k)], job.Columns()[size_t(k)]->Caption(),
                        losses);
    text.WriteLine(u"\t</columns>");
    text.WriteLine(u"\t<records>");
    const std::vector<QString> valueNames = NumberedNames(u'i', columnCount);
    job.ForEachRecord([&](const TRecord& record, int) {
        text.WriteLine(u"\t\t<r>");
        for (int k = 0; k < columnCount; ++k)
            WriteXmlElement(text, line, u"\t\t\t", valueNames[size_t(k)], job.Value(record, k), losses);
        text.WriteLine(u"\t\t</r>");
    });
    text.WriteLine(u"\t</records>");
    text.WriteLine(u"</table>");
    losses.Report(job, msgXmlCharactersLost);
}

// ---- The writers of the formats ----

std::array<TExportFormatWriter, kExportFormatCount>& FormatWriters()
{
    static std::array<TExportFormatWriter, kExportFormatCount> writers = [] {
        std::array<TExportFormatWriter, kExportFormatCount> table;
        table[efCSV] = {eoText, WriteCsv};
        table[efText] = {eoText, WriteTabText};
        table[efINI] = {eoText, WriteIni};
        table[efXML] = {eoText, WriteXml};
        return table;
    }();
    return writers;
}

const TExportFormatWriter& WriterOf(TExportFormat format)
{
    const TExportFormatWriter& writer = FormatWriters()[size_t(format)];
    if (!writer.Write)
        throw Exception(QStringLiteral("The export format \"%1\" is not available.").arg(FormatTexts(format).Name));
    return writer;
}

// The columns flagged for export (for print), in column order.
std::vector<TColumn*> SelectColumns(const TColumns& columns, bool forPrint)
{
    std::vector<TColumn*> selected;
    for (TColumn* column : columns)
        if (forPrint ? column->ToPrint() : column->ToExport()) selected.push_back(column);
    return selected;
}

} // namespace

// ---- TExportTextWriter ----

void TExportTextWriter::WriteLine(QStringView line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        m_writer.WriteLine(line.sliced(start, i - start));
        if (c == u'\r' && i + 1 < line.size() && line[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    m_writer.WriteLine(line.sliced(start));
}

// ---- TExportJob ----

TExportJob::TExportJob(const TRecords& records, std::span<TColumn* const> columns, const QString& fileName,
                       const QString& title, bool forPrint, bool cardMode)
    : m_records(records), m_columns(columns), m_fileName(fileName), m_title(title), m_forPrint(forPrint),
      m_cardMode(cardMode), m_showProgress(Options().Other().ShowProgress().Value())
{
}

void TExportJob::Step(int index) const
{
    if (m_showProgress) TProgress::Step(index, m_records.Count());
}

QString TExportJob::Value(const TRecord& record, int k) const
{
    return record.GetField(*m_columns[size_t(k)]);
}

QAnyStringView TExportJob::View(const TRecord& record, int k, QString& holder) const
{
    const TColumn& column = *m_columns[size_t(k)];
    if (column.IsReal()) return record.Values().View(column.DataIndex());
    holder = record.GetField(column);
    return holder;
}

// ---- TExportLosses ----

void TExportLosses::Report(const TExportJob& job, int lostMessage, int cutMessage, int limit) const
{
    if (CharactersLost > 0) job.AddNote(LoadMessageFmt(lostMessage, {QString::number(CharactersLost)}));
    if (Cut == 0) return;
    QString kept = QString::number(KeptLeast);
    if (KeptMost > KeptLeast) kept += u'\u2013' + QString::number(KeptMost);
    job.AddNote(LoadMessageFmt(cutMessage, {QString::number(Cut), QString::number(limit), kept}));
}

// ---- Registration ----

TExportFormatWriter SetExportFormatWriter(TExportFormat format, TExportFormatWriter writer)
{
    return std::exchange(FormatWriters()[size_t(format)], std::move(writer));
}

// ---- TRecordsExporter ----

void TRecordsExporter::Export(TExportFormat format, const QString& fileName, const QString& title, bool forPrint,
                              bool cardMode)
{
    const std::vector<TColumn*> columns = SelectColumns(m_records.Columns(), forPrint);
    TExportJob job(m_records, columns, fileName, title, forPrint, cardMode);
    Run(job, format, nullptr);
    for (const QString& note : job.m_notes) ShowMessageBox(note, QString(), mbOK | mbIconWarning);
}

void TRecordsExporter::ExportHtmlForPrint(TStream& stream, const QString& title, bool cardMode)
{
    const std::vector<TColumn*> columns = SelectColumns(m_records.Columns(), true);
    TExportJob job(m_records, columns, QString(), title, true, cardMode);
    Run(job, efHTML, &stream);
}

void TRecordsExporter::Run(TExportJob& job, TExportFormat format, TStream* printStream) const
{
    const TExportFormatWriter& writer = WriterOf(format);
    TProgressScope progress(m_records.Count());
    if (printStream) {
        WriteText(job, writer, *printStream);
    } else if (writer.Output == eoOwn) {
        writer.Write(job);
    } else {
        CheckReplaceable(job.FileName());
        TSafeFileStream file(job.FileName());
        if (writer.Output == eoText) {
            WriteText(job, writer, file);
        } else {
            job.m_stream = &file;
            writer.Write(job);
        }
        file.Commit();
    }
}

void TRecordsExporter::WriteText(TExportJob& job, const TExportFormatWriter& writer, TStream& stream)
{
    TExportTextWriter text(stream);
    job.m_text = &text;
    writer.Write(job);
    text.Flush();
}

QString TRecordsExporter::GetFormatName(TExportFormat format)
{
    return QString::fromUtf16(FormatTexts(format).Name);
}

QString TRecordsExporter::GetDefaultExt(TExportFormat format)
{
    return QString::fromUtf16(FormatTexts(format).Extension);
}

QString TRecordsExporter::GetFilter(TExportFormat format)
{
    return QString::fromUtf16(FormatTexts(format).Filter);
}

bool TRecordsExporter::NeedsFileName(TExportFormat format)
{
    return !((format == efExcelCOM || format == efWordCOM) && Options().Export().ViewCOM().Value());
}
