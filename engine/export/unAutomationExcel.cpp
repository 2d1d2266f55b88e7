#include "unAutomationExcel.h"

#include "unAutomationFiles.h"

#include <QFile>
#include <QLocale>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

namespace {

// The most characters a cell holds; a longer text is cut to it.
constexpr qsizetype kMaxCellText = kExcelCellCharacters;
static_assert(kExcelSheetRows == LXW_ROW_MAX);
// The widest column, in characters.
constexpr double kMaxColumnWidth = 255;

[[noreturn]] void RaiseWorkbookError(lxw_error error)
{
    throw EAutomationError(QStringLiteral("The workbook cannot be written. %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

// A cell's text: without the characters no cell can hold.
QString CellText(QString text)
{
    text.removeIf([](QChar c) { return !IsExcelCellCharacter(c); });
    return text;
}

// Whether the form "_xHHHH_" starts at i: the file spells characters out in that form.
bool IsEscapeForm(QStringView text, qsizetype i)
{
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
    const auto isHexDigit = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    return std::all_of(text.begin() + i + 2, text.begin() + i + 6, [&](QChar c) { return isHexDigit(c.unicode()); });
}

// The cell's text as the file holds it, so that it reads back as the same literal text: a CR
// is spelled out, since reading XML turns a CR LF into a plain LF, and so is the '_' of a
// "_xHHHH_" form in the text, since that form is how the file spells characters out (the
// library spells the other control characters out itself). A cell holds kMaxCellText
// characters of that form: the text is cut where its form would pass that, never inside a
// spelled-out character or a surrogate pair. kept is set to the characters of the text
// kept.
QString FileText(QStringView text, qsizetype& kept)
{
    QString file;
    file.reserve(std::min(text.size(), kMaxCellText));
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        QStringView form = text.sliced(i, pair ? 2 : 1);
        if (text[i] == u'\r') form = u"_x000D_";
        else if (IsEscapeForm(text, i)) form = u"_x005F_";
        if (file.size() + form.size() > kMaxCellText) break;
        file += form;
        i += pair ? 2 : 1;
    }
    kept = i;
    return file;
}

// One workbook with one worksheet, written into its work file as the rows come: only the
// row being filled is held in memory.
class TXlsxWorkbook final : public TAutomationDocument {
public:
    TXlsxWorkbook()
        : TAutomationDocument(QStringLiteral("Book%d"), QStringLiteral("xlsx"), kExcelClassName),
          m_rows(LXW_ROW_MAX, LXW_COL_MAX, [this](int row, std::span<const TAutomationCell> cells) { WriteRow(row, cells); })
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The library's own temporary files hold the records too: they go into the program's
        // private folder, not the shared one.
        options.tmpdir = m_temporaryFolder.data();
        m_book = workbook_new_opt(QFile::encodeName(File().Name()).constData(), &options);
        m_sheet = m_book ? workbook_add_worksheet(m_book, nullptr) : nullptr;
        m_bold = m_book ? workbook_add_format(m_book) : nullptr;
        if (!m_sheet || !m_bold) {
            if (m_book) lxw_workbook_free(m_book);
            throw EAutomationError(QStringLiteral("A new workbook cannot be created."));
        }
        format_set_bold(m_bold);
    }
    ~TXlsxWorkbook() override
    {
        if (m_book) lxw_workbook_free(m_book);
    }

    void SetValue(int row, int column, const QString& text)
    {
        TAutomationCell& cell = m_rows.Cell(row, column);
        qsizetype kept = 0;
        cell.Text = FileText(CellText(text), kept);
        cell.Number.reset();
        NoteLength(column, kept);
    }
    // A number's width is taken from its shortest exact form, near to how it is shown.
    void SetNumber(int row, int column, double number)
    {
        TAutomationCell& cell = m_rows.Cell(row, column);
        cell.Text.clear();
        cell.Number = number;
        NoteLength(column, QString::number(number, 'g', QLocale::FloatingPointShortest).size());
    }
    void SetBold(int row, int column, bool bold) { m_rows.Cell(row, column).Bold = bold; }

    // The column as wide as its longest text so far and a character of margin, or of the
    // usual width while it holds no text.
    void AutoFit(int column)
    {
        if (!m_book) throw EAutomationError(QStringLiteral("The workbook was saved or shown: it takes no more changes."));
        if (column < 1 || column > LXW_COL_MAX)
            throw EAutomationError(QStringLiteral("There is no column %1.").arg(column));
        const qsizetype longest = size_t(column) <= m_longest.size() ? m_longest[size_t(column - 1)] : 0;
        const double width = longest == 0 ? LXW_DEF_COL_WIDTH : std::min(kMaxColumnWidth, double(longest) + 1);
        const lxw_col_t index = lxw_col_t(column - 1);
        const lxw_error error = worksheet_set_column(m_sheet, index, index, width, nullptr);
        if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
    }

private:
    void NoteLength(int column, qsizetype length)
    {
        if (size_t(column) > m_longest.size()) m_longest.resize(size_t(column));
        m_longest[size_t(column - 1)] = std::max(m_longest[size_t(column - 1)], length);
    }

    void WriteRow(int row, std::span<const TAutomationCell> cells)
    {
        bool written = false;
        for (size_t k = 0; k < cells.size(); ++k) {
            const TAutomationCell& cell = cells[k];
            if (cell.Text.isEmpty() && !cell.Number && !cell.Bold) continue;
            lxw_format* const format = cell.Bold ? m_bold : nullptr;
            // A text is written as a string, never as a formula, whatever it looks like.
            const lxw_error error =
                cell.Number ? worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(k), *cell.Number, format)
                            : worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(k),
                                                     cell.Text.toUtf8().constData(), format);
            if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
            ++m_cellsWritten;
            written = true;
        }
        m_rowsWritten += written ? 1 : 0;
        CheckSheetFile();
    }

    // The library writes the rows into a temporary file of its own without looking at the
    // result; the stream's error flag tells of a write that failed.
    void CheckSheetFile(bool flush = false) const
    {
        FILE* const file = m_sheet->optimize_tmpfile;
        if (file && (std::ferror(file) || (flush && std::fflush(file) != 0)))
            throw EAutomationError(QStringLiteral("The workbook cannot be written. Its temporary sheet could not be written."));
    }

    // Writes the last row and the file.
    void Finish() override
    {
        if (!m_book) return;
        m_rows.Finish();
        CheckSheetFile(true);
        lxw_workbook* const book = std::exchange(m_book, nullptr);
        const lxw_error error = workbook_close(book); // frees the workbook in every case
        if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
        // What the library copied from its temporary files without checking is checked in
        // the finished file: every row and cell written, the sheet closed, every other part
        // whole.
        CheckArchive(File().Name(), {{"xl/worksheets/sheet1.xml",
                                      {{QByteArrayLiteral("<row "), m_rowsWritten}, {QByteArrayLiteral("<c "), m_cellsWritten}},
                                      QByteArrayLiteral("</worksheet>")}});
    }

    QByteArray m_temporaryFolder = QFile::encodeName(ProgramTempFolder());
    TAutomationRows m_rows;
    lxw_workbook* m_book = nullptr; // null once written
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    std::vector<qsizetype> m_longest; // per column, the length of its longest text
    qint64 m_cellsWritten = 0;
    qint64 m_rowsWritten = 0;
};

class TWorkbookExcel final : public TExcelApplication {
public:
    // A workbook of ours runs no event handlers, so there is nothing to switch.
    void SetEnableEvents(bool) override {}

    void AddWorkbook() override { m_workbook.Add(); }
    // A new workbook has the one worksheet.
    void SelectSheet(int index) override
    {
        m_workbook.Get();
        if (index != 1) throw EAutomationError(QStringLiteral("The workbook has no sheet %1.").arg(index));
    }
    void SetCellValue(int row, int column, const QString& text) override { m_workbook.Get().SetValue(row, column, text); }
    void SetCellNumber(int row, int column, double number) override { m_workbook.Get().SetNumber(row, column, number); }
    void SetCellBold(int row, int column, bool bold) override { m_workbook.Get().SetBold(row, column, bold); }
    void AutoFitColumn(int column) override { m_workbook.Get().AutoFit(column); }
    void SaveAs(const QString& fileName) override { m_workbook.Get().SaveAs(fileName); }
    void Close(bool saveChanges) override { m_workbook.Close(saveChanges); }
    void Quit() override { m_workbook.Quit(); }
    void SetVisible(bool visible) override
    {
        if (visible) m_workbook.Show();
    }

private:
    TActiveDocument<TXlsxWorkbook> m_workbook{"workbook"};
};

} // namespace

bool ExcelCellCuts(const QString& text)
{
    // Even a text spelled out in full fits.
    if (text.size() <= kMaxCellText / 7) return false;
    const QString cellText = CellText(text);
    qsizetype kept = 0;
    FileText(cellText, kept);
    return kept < cellText.size();
}

std::unique_ptr<TExcelApplication> CreateWorkbookExcel()
{
    return std::make_unique<TWorkbookExcel>();
}
