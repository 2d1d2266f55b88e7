#include "unAutomationWord.h"

#include "unAutomationFiles.h"
#include "unExport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <span>

namespace {


// The package parts around the document's body: what each part holds, and where the body
// is.
constexpr char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
constexpr char kPackageRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// The width a new table spreads over, in twentieths of a point: a letter page less margins
// of an inch.
constexpr int kTableWidth = 9360;

[[noreturn]] void RaiseWriteError(const QString& reason)
{
    throw EAutomationError(QStringLiteral("The document cannot be written. %1").arg(reason));
}

[[noreturn]] void RaiseZipError(zip_error_t* error)
{
    RaiseWriteError(QString::fromUtf8(zip_error_strerror(error)));
}

// The archive, created anew as the file; raises when it cannot be.
zip_t* CreateArchive(const QString& fileName)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive) return archive;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    RaiseWriteError(reason);
}

// Adds a part to the package; the archive owns the source from then on.
void AddPart(zip_t* archive, const char* name, zip_source_t* source)
{
    if (!source) RaiseZipError(zip_get_error(archive));
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        RaiseZipError(zip_get_error(archive));
    }
}

void AddTextPart(zip_t* archive, const char* name, const char* text)
{
    AddPart(archive, name, zip_source_buffer(archive, text, qstrlen(text), 0));
}

// One document holding at most one table, its body written into a temporary file as the
// rows come: only the row being filled is held in memory.
class TDocxDocument final : public TAutomationDocument {
public:
    TDocxDocument() : TAutomationDocument(QStringLiteral("Document%d"), QStringLiteral("docx"), kWordClassName)
    {
        if (!m_body.open()) throw EAutomationError(QStringLiteral("A new document cannot be created. %1").arg(m_body.errorString()));
        m_xml.setDevice(&m_body);
        m_xml.writeStartDocument(QStringLiteral("1.0"), true);
        Start("document");
        m_xml.writeAttribute(QStringLiteral("xmlns:w"),
                             QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main"));
        Start("body");
    }
    void AddTable(int rows, int columns)
    {
        if (m_finished) throw EAutomationError(QStringLiteral("The document was saved or shown: it takes no more changes."));
        if (m_rows) throw EAutomationError(QStringLiteral("The document holds a table already."));
        if (rows < 1 || columns < 1) throw EAutomationError(QStringLiteral("A table needs at least one row and one column."));
        m_rowCount = rows;
        m_columnCount = columns;
        m_rows = std::make_unique<TAutomationRows>(rows, columns, [this](int row, std::span<const TAutomationCell> cells) {
            WriteRow(row, cells);
        });
        WriteTableStart();
    }
    TAutomationCell& Cell(int row, int column)
    {
        if (!m_rows) throw EAutomationError(QStringLiteral("The document holds no table."));
        return m_rows->Cell(row, column);
    }

private:
    // Each cell as wide as the others; the table autofits to its contents when opened.
    void WriteTableStart()
    {
        m_cellWidth = QString::number(std::max(1, kTableWidth / m_columnCount));
        Start("tbl");
        Start("tblPr");
        Empty("tblW", {{"w", QStringLiteral("0")}, {"type", QStringLiteral("auto")}});
        Start("tblBorders");
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
            Empty(side, {{"val", QStringLiteral("single")},
                         {"sz", QStringLiteral("4")},
                         {"space", QStringLiteral("0")},
                         {"color", QStringLiteral("auto")}});
        m_xml.writeEndElement(); // tblBorders
        m_xml.writeEndElement(); // tblPr
        Start("tblGrid");
        for (int k = 0; k < m_columnCount; ++k) Empty("gridCol", {{"w", m_cellWidth}});
        m_xml.writeEndElement(); // tblGrid
    }

    // Elements and attributes of the word-processing namespace, declared as "w" on the root.
    void Start(const char* name) { m_xml.writeStartElement(QLatin1String("w:") + QLatin1String(name)); }
    void Empty(const char* name, std::initializer_list<std::pair<const char*, QString>> attributes = {})
    {
        m_xml.writeEmptyElement(QLatin1String("w:") + QLatin1String(name));
        for (const auto& [attribute, value] : attributes)
            m_xml.writeAttribute(QLatin1String("w:") + QLatin1String(attribute), value);
    }

    // Rows that got no cell are written empty, so that the table keeps its row count.
    void WriteRow(int row, std::span<const TAutomationCell> cells)
    {
        while (m_rowsWritten + 1 < row) WriteCells({});
        WriteCells(cells);
    }
    void WriteCells(std::span<const TAutomationCell> cells)
    {
        static const TAutomationCell empty;
        Start("tr");
        for (int k = 0; k < m_columnCount; ++k) WriteCell(size_t(k) < cells.size() ? cells[size_t(k)] : empty);
        m_xml.writeEndElement();
        ++m_rowsWritten;
    }

    // A line break in the text starts a paragraph of the cell, as it does in the word
    // processor; a TAB becomes a tab stop.
    void WriteCell(const TAutomationCell& cell)
    {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        Start("tc");
        Start("tcPr");
        Empty("tcW", {{"w", m_cellWidth}, {"type", QStringLiteral("dxa")}});
        m_xml.writeEndElement();
        QString text = cell.Text;
        text.removeIf([](QChar c) { return !IsXmlCharacter(c); });
        for (const QStringView line : QStringView(text).split(lineBreak)) {
            Start("p");
            if (!line.isEmpty()) WriteRun(line, cell.Bold);
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }
    void WriteRun(QStringView line, bool bold)
    {
        Start("r");
        if (bold) {
            Start("rPr");
            Empty("b");
            m_xml.writeEndElement();
        }
        bool first = true;
        for (const QStringView piece : line.split(u'\t')) {
            if (!first) Empty("tab");
            first = false;
            if (piece.isEmpty()) continue;
            Start("t");
            m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            m_xml.writeCharacters(piece.toString());
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
    }

    // Ends the body (a document ends with a paragraph, also after a table) and packs the
    // parts into the work file.
    void Finish() override
    {
        if (m_finished) return;
        m_finished = true;
        if (m_rows) {
            m_rows->Finish();
            while (m_rowsWritten < m_rowCount) WriteCells({});
            m_xml.writeEndElement(); // tbl
        }
        Empty("p");
        m_xml.writeEndDocument();
        if (m_xml.hasError() || !m_body.flush())
            RaiseWriteError(m_body.errorString());
        Pack();
    }

    void Pack()
    {
        zip_t* archive = CreateArchive(File().Name());
        try {
            AddTextPart(archive, "[Content_Types].xml", kContentTypes);
            AddTextPart(archive, "_rels/.rels", kPackageRelations);
            AddPart(archive, "word/document.xml",
                    zip_source_file(archive, QFile::encodeName(m_body.fileName()).constData(), 0, -1));
            if (zip_close(archive) < 0) RaiseZipError(zip_get_error(archive));
        } catch (...) {
            zip_discard(archive);
            throw;
        }
        CheckArchive(File().Name(), {{"word/document.xml", {{QByteArrayLiteral("<w:tr>"), m_rowsWritten}},
                                      QByteArrayLiteral("</w:document>")}});
    }

    // The body holds the records: it is written in the program's private folder.
    QTemporaryFile m_body{ProgramTempFolder() + QStringLiteral("/DocumentBody-XXXXXX.xml")};
    QXmlStreamWriter m_xml;
    std::unique_ptr<TAutomationRows> m_rows; // null until the table is added
    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_rowsWritten = 0;
    QString m_cellWidth;
    bool m_finished = false;
};

class TDocumentWord final : public TWordApplication {
public:
    void AddDocument() override { m_document.Add(); }
    void AddTable(int rows, int columns) override { m_document.Get().AddTable(rows, columns); }
    void SetCellText(int row, int column, const QString& text) override { m_document.Get().Cell(row, column).Text = text; }
    void SetCellBold(int row, int column, bool bold) override { m_document.Get().Cell(row, column).Bold = bold; }
    void SaveAs(const QString& fileName) override { m_document.Get().SaveAs(fileName); }
    void Close(bool saveChanges) override { m_document.Close(saveChanges); }
    void Quit() override { m_document.Quit(); }
    void SetVisible(bool visible) override
    {
        if (visible) m_document.Show();
    }

private:
    TActiveDocument<TDocxDocument> m_document{"document"};
};

} // namespace

std::unique_ptr<TWordApplication> CreateDocumentWord()
{
    return std::make_unique<TDocumentWord>();
}
