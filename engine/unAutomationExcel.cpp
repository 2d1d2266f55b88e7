#include "unAutomationExcel.h"

#include "unAutomationFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

namespace {

// The most characters a cell holds; a longer text is cut to it.
constexpr qsizetype kMaxCellText = 32767;
// The widest column, in characters.
constexpr double kMaxColumnWidth = 255;

[[noreturn]] void RaiseWorkbookError(lxw_error error)
{
    throw EAutomationError(QStringLiteral("The workbook cannot be written. %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

// A cell's text as the file must hold it to read back as the same literal text: "_xHHHH_"
// is how the file escapes characters, so a text holding that form itself gets its '_'
// escaped; U+FFFE and U+FFFF, which no XML file can hold, are left out; and the text is cut
// to what a cell holds, without splitting a surrogate pair.
QString StoredCellText(QString text)
{
    static const QRegularExpression escapeForm(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    text.removeIf([](QChar c) { return c.unicode() >= 0xFFFE; });
    text.replace(escapeForm, QStringLiteral("_x005F_\\1"));
    if (text.size() > kMaxCellText) text.truncate(text[kMaxCellText].isLowSurrogate() ? kMaxCellText - 1 : kMaxCellText);
    return text;
}

// One workbook with one worksheet, written into its work file as the rows come: only the
// row being filled is held in memory.
class TXlsxWorkbook {
public:
    TXlsxWorkbook()
        : m_file(QStringLiteral("Book%d"), QStringLiteral("xlsx")),
          m_rows(LXW_ROW_MAX, LXW_COL_MAX, [this](int row, std::span<const TAutomationCell> cells) { WriteRow(row, cells); })
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(m_file.Name()).constData(), &options);
        m_sheet = m_book ? workbook_add_worksheet(m_book, nullptr) : nullptr;
        m_bold = m_book ? workbook_add_format(m_book) : nullptr;
        if (!m_sheet || !m_bold) {
            if (m_book) lxw_workbook_free(m_book);
            throw EAutomationError(QStringLiteral("A new workbook cannot be created."));
        }
        format_set_bold(m_bold);
    }
    ~TXlsxWorkbook()
    {
        if (m_book) lxw_workbook_free(m_book);
    }
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    void SetValue(int row, int column, const QString& text)
    {
        TAutomationCell& cell = m_rows.Cell(row, column);
        cell.Text = StoredCellText(text);
        if (size_t(column) > m_longest.size()) m_longest.resize(size_t(column));
        m_longest[size_t(column - 1)] = std::max(m_longest[size_t(column - 1)], cell.Text.size());
    }
    void SetBold(int row, int column, bool bold) { m_rows.Cell(row, column).Bold = bold; }

    // The column as wide as its longest text so far and a character of margin, or of the
    // usual width while it holds no text.
    void AutoFit(int column)
    {
        if (column < 1 || column > LXW_COL_MAX)
            throw EAutomationError(QStringLiteral("There is no column %1.").arg(column));
        const qsizetype longest = size_t(column) <= m_longest.size() ? m_longest[size_t(column - 1)] : 0;
        const double width = longest == 0 ? LXW_DEF_COL_WIDTH : std::min(kMaxColumnWidth, double(longest) + 1);
        const lxw_col_t index = lxw_col_t(column - 1);
        const lxw_error error = worksheet_set_column(m_sheet, index, index, width, nullptr);
        if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
    }

    void SaveAs(const QString& fileName)
    {
        Finish();
        m_file.SaveCopyAs(fileName);
        m_saved = true;
    }
    void Show()
    {
        Finish();
        m_file.Show(kExcelClassName);
    }
    bool Saved() const { return m_saved; }

private:
    void WriteRow(int row, std::span<const TAutomationCell> cells)
    {
        for (size_t k = 0; k < cells.size(); ++k) {
            const TAutomationCell& cell = cells[k];
            if (cell.Text.isEmpty() && !cell.Bold) continue;
            // Written as a string, never as a formula, whatever the text looks like.
            const lxw_error error = worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(k),
                                                           cell.Text.toUtf8().constData(), cell.Bold ? m_bold : nullptr);
            if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
        }
    }

    // Writes the last row and the file; the workbook then takes no more cells.
    void Finish()
    {
        if (!m_book) return;
        m_rows.Finish();
        lxw_workbook* const book = std::exchange(m_book, nullptr);
        const lxw_error error = workbook_close(book); // frees the workbook in every case
        if (error != LXW_NO_ERROR) RaiseWorkbookError(error);
    }

    TAutomationWorkFile m_file;
    TAutomationRows m_rows;
    lxw_workbook* m_book = nullptr; // null once written
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    std::vector<qsizetype> m_longest; // per column, the length of its longest text
    bool m_saved = false;
};

class TWorkbookExcel final : public TExcelApplication {
public:
    // A workbook of ours runs no event handlers, so there is nothing to switch.
    void SetEnableEvents(bool) override {}

    void AddWorkbook() override
    {
        if (m_workbook) throw EAutomationError(QStringLiteral("A workbook is open already."));
        m_workbook = std::make_unique<TXlsxWorkbook>();
    }
    // A new workbook has the one worksheet.
    void SelectSheet(int index) override
    {
        Workbook();
        if (index != 1) throw EAutomationError(QStringLiteral("The workbook has no sheet %1.").arg(index));
    }
    void SetCellValue(int row, int column, const QString& text) override { Workbook().SetValue(row, column, text); }
    void SetCellBold(int row, int column, bool bold) override { Workbook().SetBold(row, column, bold); }
    void AutoFitColumn(int column) override { Workbook().AutoFit(column); }
    void SaveAs(const QString& fileName) override { Workbook().SaveAs(fileName); }

    void Close(bool saveChanges) override
    {
        if (saveChanges && !Workbook().Saved())
            throw EAutomationError(QStringLiteral("The workbook has no file name to be saved under."));
        m_workbook.reset();
    }
    // What was shown stays with the user's application; anything else is dropped.
    void Quit() override { m_workbook.reset(); }
    void SetVisible(bool visible) override
    {
        if (visible && m_workbook) m_workbook->Show();
    }

private:
    TXlsxWorkbook& Workbook() const
    {
        if (!m_workbook) throw EAutomationError(QStringLiteral("No workbook is open."));
        return *m_workbook;
    }

    std::unique_ptr<TXlsxWorkbook> m_workbook;
};

} // namespace

std::unique_ptr<TExcelApplication> CreateWorkbookExcel()
{
    return std::make_unique<TWorkbookExcel>();
}
