#include "unExportHtml.h"

#include "cuCodeWriter.h"
#include "cuColors.h"
#include "cuKnotTypes.h"
#include "unColumns.h"
#include "unExport.h"
#include "unHyperlinks.h"
#include "unOptions.h"
#include "unRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <vector>

namespace {

// ---- Character sets ----

struct TCharsetCodePage {
    int Charset;
    int CodePage;
};

// The national character sets of Windows fonts and their ANSI code pages.
constexpr TCharsetCodePage kCharsetCodePages[] = {
    {0, 1252},   // western
    {238, 1250}, // central European
    {204, 1251}, // Cyrillic
    {161, 1253}, // Greek
    {162, 1254}, // Turkish
    {177, 1255}, // Hebrew
    {178, 1256}, // Arabic
    {186, 1257}, // Baltic
    {163, 1258}, // Vietnamese
    {222, 874},  // Thai
    {128, 932},  // Japanese
    {134, 936},  // simplified Chinese
    {129, 949},  // Korean
    {136, 950},  // traditional Chinese
    {130, 1361}, // Korean (Johab)
};

// ---- Pieces of the page ----

QString Escaped(QStringView text)
{
    return THtmlCodeWriter::EncodeText(text.toString());
}

// The declarations of the print font for the cells: name, size, colour and the styles it has.
QString FontDeclarations(const TFontSpec& font)
{
    QString declarations = QStringLiteral("font-family: %1; font-size: %2pt; color: %3; ")
                               .arg(font.Name, QString::number(font.Size), ColorToText(font.Color, true, false));
    if (font.Style.testFlag(TFontSpec::fsBold)) declarations += u"font-weight: bold; ";
    if (font.Style.testFlag(TFontSpec::fsItalic)) declarations += u"font-style: italic; ";
    if (font.Style.testFlag(TFontSpec::fsUnderline)) declarations += u"text-decoration: underline; ";
    return declarations;
}

// What a link points at: "http://" before an address that starts with "www.", "mailto:"
// before an e-mail address, and any other link (one naming its scheme, a file) as it is. An
// address that names its scheme keeps it even when it holds an '@' ("https://host/@name",
// "ftp://user@host").
QStringView LinkScheme(QStringView link)
{
    if (link.size() >= 4 && link.first(4).compare(u"www.", Qt::CaseInsensitive) == 0) return u"http://";
    if (IsEmail(link)) return u"mailto:";
    return {};
}

// A file's address in a link or a picture's source, as a path that no reader can take for
// another scheme or cut at a '#' or '?': an absolute path as a "file:" URL, a relative one
// as a relative reference; either with its characters beyond the unreserved ones (the ':'
// of "javascript:", '#', '?', '%', blanks and non-ASCII among them) percent-encoded, so
// that it stays the path.
QString FileHref(const QString& path)
{
    const QString href = QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(path), "/"));
    return QDir::isAbsolutePath(path) ? QStringLiteral("file://") + href : href;
}

// How the cells of one column are written.
struct TColumnCells {
    QString HeadCell;   // "<td><b>caption</b></td>"
    bool Pictures;      // a non-empty value is shown as its picture
    bool Links;         // links in the value become anchors
    bool IsFileColumn;  // the whole value is a link when it names an existing file or folder
};

// Writes the page of one export job line by line; every line is built in one reused buffer.
class THtmlPageWriter {
public:
    explicit THtmlPageWriter(const TExportJob& job);

    void Write();

private:
    void WriteHead();
    void WriteStyle(const TFontSpec& font);
    void WriteTable();
    void WriteCards();
    void WriteRecordRow(const TRecord& record);
    void WriteCardRow(const TRecord& record, int k);
    void WriteLine(QStringView line) { m_text.WriteLine(line); }
    // Starts the line in the buffer, keeping its capacity.
    void StartLine(QStringView text)
    {
        m_line.resize(0);
        m_line += text;
    }
    void WriteBuiltLine() { m_text.WriteLine(m_line); }

    const QString& CellValue(const TRecord& record, int k);
    void AppendValueCell(const TRecord& record, int k);
    void AppendPicture(const QString& value);
    void AppendLinkedText(const QString& value, bool isFileColumn);
    void AppendLink(QStringView link);
    void AppendFileLink(const QString& value);

    const TExportJob& m_job;
    TExportTextWriter& m_text;
    bool m_showHead;
    TFontSpec m_font;
    QString m_tableOpening;
    std::vector<TColumnCells> m_columns;
    // The current folder, which relative picture paths are taken from: the open table's.
    QDir m_folder;
    // Buffers that serve line after line and cell after cell, so that a page of a million
    // records is written without allocating for every cell.
    QString m_line;
    QString m_value;
    std::vector<char16_t> m_widened;
    THyperlinks m_links;
};

THtmlPageWriter::THtmlPageWriter(const TExportJob& job)
    : m_job(job), m_text(*job.Text()), m_folder(QDir::current())
{
    const bool forPrint = job.ForPrint();
    const TPrintCategory& print = Options().Print();
    m_showHead = forPrint ? print.ShowHead().Value() : Options().Export().ShowHeadHTML().Value();
    m_font = forPrint ? print.Font().Font() : Options().Flip().Font().Font();
    const bool border = !forPrint || print.ShowGrid().Value();
    m_tableOpening = QStringLiteral("  <table border=\"%1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">")
                         .arg(border ? 1 : 0);
    const bool pictures = forPrint && print.ShowPictures().Value();
    for (const TColumn* column : job.Columns()) {
        const TColumnType type = column->ColumnType();
        m_columns.push_back({QStringLiteral("<td><b>%1</b></td>").arg(Escaped(column->Caption())),
                             pictures && type == ctPicture, type != ctCounter && type != ctPicture,
                             type == ctFile});
    }
}

void THtmlPageWriter::Write()
{
    WriteHead();
    WriteLine(u"<body>");
    if (m_job.CardMode()) WriteCards();
    else WriteTable();
    WriteLine(u"</body>");
    WriteLine(u"</html>");
}

void THtmlPageWriter::WriteHead()
{
    WriteLine(u"<html>");
    WriteLine(u"<head>");
    // The title is the table's name, which comes from a file name that may hold '<' or '&'.
    WriteLine(QStringLiteral("  <title>%1</title>").arg(Escaped(m_job.Title())));
    // The page is UTF-8 whatever the font's character set, and says so: a reader that
    // believed another declaration would garble every character beyond ASCII.
    WriteLine(u"  <meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">");
    if (m_job.ForPrint()) WriteStyle(m_font);
    WriteLine(u"</head>");
}

void THtmlPageWriter::WriteStyle(const TFontSpec& font)
{
    WriteLine(u"  <style>");
    WriteLine(QStringLiteral("    td {%1}").arg(FontDeclarations(font)));
    WriteLine(u"  </style>");
}

void THtmlPageWriter::WriteTable()
{
    WriteLine(m_tableOpening);
    if (m_showHead) {
        StartLine(u"    <tr>");
        for (const TColumnCells& column : m_columns) m_line += column.HeadCell;
        m_line += u"</tr>";
        WriteBuiltLine();
    }
    m_job.ForEachRecord([&](const TRecord& record, int) { WriteRecordRow(record); });
    WriteLine(u"  </table>");
}

void THtmlPageWriter::WriteRecordRow(const TRecord& record)
{
    StartLine(u"    <tr>");
    for (int k = 0; k < int(m_columns.size()); ++k) AppendValueCell(record, k);
    m_line += u"</tr>";
    WriteBuiltLine();
}

// One table per record, a column on each row, the tables apart by an empty line and a break.
void THtmlPageWriter::WriteCards()
{
    m_job.ForEachRecord([&](const TRecord& record, int) {
        WriteLine(m_tableOpening);
        for (int k = 0; k < int(m_columns.size()); ++k) WriteCardRow(record, k);
        WriteLine(u"  </table>");
        WriteLine(QStringView());
        WriteLine(u"<br>");
    });
}

void THtmlPageWriter::WriteCardRow(const TRecord& record, int k)
{
    StartLine(u"    <tr>");
    if (m_showHead) m_line += m_columns[size_t(k)].HeadCell;
    AppendValueCell(record, k);
    m_line += u"</tr>";
    WriteBuiltLine();
}

// The record's value in selected column k (a virtual column's formula result).
const QString& THtmlPageWriter::CellValue(const TRecord& record, int k)
{
    const TColumn& column = *m_job.Columns()[size_t(k)];
    if (column.IsVirtual()) {
        m_value = record.GetField(column);
    } else {
        m_value.resize(0);
        m_value += record.Values().Utf16(column.DataIndex(), m_widened);
    }
    return m_value;
}

void THtmlPageWriter::AppendValueCell(const TRecord& record, int k)
{
    const TColumnCells& column = m_columns[size_t(k)];
    const QString& value = CellValue(record, k);
    m_line += u"<td>";
    if (value.isEmpty()) m_line += u"&nbsp;";
    else if (column.Pictures) AppendPicture(value);
    else if (column.Links) AppendLinkedText(value, column.IsFileColumn);
    else m_line += THtmlCodeWriter::EncodeText(value);
    m_line += u"</td>";
}

// The picture by its full path as a "file:" URL: the page may be read from another folder,
// and a raw path would lose the picture at a '#', '?' or '%' in its name.
void THtmlPageWriter::AppendPicture(const QString& value)
{
    m_line += u"<img src=\"";
    m_line += Escaped(FileHref(m_folder.absoluteFilePath(value)));
    m_line += u"\" border=\"0\">";
}

void THtmlPageWriter::AppendLinkedText(const QString& value, bool isFileColumn)
{
    if (isFileColumn && QFileInfo::exists(m_folder.absoluteFilePath(value))) {
        AppendFileLink(value);
        return;
    }
    m_links.clear();
    FindHyperlinks(value, true, true, m_links, false);
    if (m_links.empty()) {
        m_line += THtmlCodeWriter::EncodeText(value);
        return;
    }
    const QStringView text(value);
    qsizetype done = 0;
    for (const THyperlinkData& link : m_links) {
        const qsizetype start = link.Start - 1;
        m_line += Escaped(text.sliced(done, start - done));
        AppendLink(text.sliced(start, link.Length));
        done = start + link.Length;
    }
    m_line += Escaped(text.sliced(done));
}

void THtmlPageWriter::AppendLink(QStringView link)
{
    const QString escaped = Escaped(link);
    m_line += u"<a href=\"";
    m_line += LinkScheme(link);
    m_line += escaped;
    m_line += u"\">";
    m_line += escaped;
    m_line += u"</a>";
}

void THtmlPageWriter::AppendFileLink(const QString& value)
{
    m_line += u"<a href=\"";
    m_line += Escaped(FileHref(value));
    m_line += u"\">";
    m_line += Escaped(value);
    m_line += u"</a>";
}

void WriteHtmlPage(const TExportJob& job)
{
    THtmlPageWriter(job).Write();
}

} // namespace

void InstallHtmlExportWriter()
{
    SetExportFormatWriter(efHTML, {eoText, WriteHtmlPage});
}

bool CharsetToCodePage(int charset, int& codePage)
{
    for (const TCharsetCodePage& entry : kCharsetCodePages) {
        if (entry.Charset == charset) {
            codePage = entry.CodePage;
            return true;
        }
    }
    codePage = 0;
    return false;
}
