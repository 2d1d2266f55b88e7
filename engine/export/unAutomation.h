#pragma once

#include "baException.h"

#include <QString>

#include <memory>

// The two office programs that exports drive by automation: a spreadsheet program
// ("Excel.Application") and a word processor ("Word.Application"). Neither exists here, so
// this layer stands in for them with the same verbs, called in the same order. Its own
// implementations write a true workbook (.xlsx) or document (.docx): saved where SaveAs
// says, or, when the program is made visible, kept in a private temporary folder, opened
// with the desktop's default application and removed when the program ends. Tests install
// a server of their own that records the calls.
//
// Rows and columns count from 1. The files are built as the calls come, so cells are
// filled row by row: a cell of a row before the current one raises EAutomationError, and
// a workbook or document takes no more cells once it was saved or shown.

// Any failure of an automation object: a missing program, a call it refuses, a file it
// cannot write.
class EAutomationError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr char16_t kExcelClassName[] = u"Excel.Application";
// What one worksheet of the spreadsheet program holds: rows, and characters in a cell (a
// longer text is cut, ExcelCellCuts in unAutomationExcel.h).
inline constexpr int kExcelSheetRows = 1048576;
inline constexpr int kExcelCellCharacters = 32767;
// Whether a cell of the spreadsheet program holds the character: all but the non-characters
// U+FFFE and U+FFFF, which no workbook file can hold and which a cell's text leaves out.
inline bool IsExcelCellCharacter(QChar c)
{
    return c.unicode() < 0xFFFE;
}
inline constexpr char16_t kWordClassName[] = u"Word.Application";

// "Excel.Application": one workbook with one worksheet.
class TExcelApplication {
public:
    virtual ~TExcelApplication() = default;

    // Application.EnableEvents.
    virtual void SetEnableEvents(bool enable) = 0;
    // Workbooks.Add: a new workbook becomes the active one.
    virtual void AddWorkbook() = 0;
    // Sheets.Item(index) of the active workbook becomes the worksheet the cells belong to.
    virtual void SelectSheet(int index) = 0;
    // Cells(row, column) = text, always taken as literal text, never as a formula; the
    // characters a cell cannot hold (IsExcelCellCharacter) are left out.
    virtual void SetCellValue(int row, int column, const QString& text) = 0;
    // Cells(row, column) = number: a number cell, which sums and sorts as a number.
    virtual void SetCellNumber(int row, int column, double number) = 0;
    // Cells(row, column).Font.Bold.
    virtual void SetCellBold(int row, int column, bool bold) = 0;
    // Columns(column).AutoFit: the width fitted to the longest text of the column so far.
    virtual void AutoFitColumn(int column) = 0;
    // The active workbook's SaveAs.
    virtual void SaveAs(const QString& fileName) = 0;
    // The active workbook's Close; saveChanges saves what was not saved yet.
    virtual void Close(bool saveChanges) = 0;
    // Application.Quit.
    virtual void Quit() = 0;
    // Application.Visible: shows the active workbook to the user.
    virtual void SetVisible(bool visible) = 0;
};

// "Word.Application": one document holding one table.
class TWordApplication {
public:
    virtual ~TWordApplication() = default;

    // Documents.Add: a new document becomes the active one.
    virtual void AddDocument() = 0;
    // The active document's Tables.Add at Selection.Range, with at least one row and one
    // column.
    virtual void AddTable(int rows, int columns) = 0;
    // Cell(row, column).Range.Text of the table; the characters a document cannot hold
    // (IsXmlCharacter) are left out.
    virtual void SetCellText(int row, int column, const QString& text) = 0;
    // Cell(row, column).Range.Font.Bold of the table.
    virtual void SetCellBold(int row, int column, bool bold) = 0;
    // The active document's SaveAs.
    virtual void SaveAs(const QString& fileName) = 0;
    // The active document's Close; saveChanges saves what was not saved yet.
    virtual void Close(bool saveChanges) = 0;
    // Application.Quit.
    virtual void Quit() = 0;
    // Application.Visible: shows the active document to the user.
    virtual void SetVisible(bool visible) = 0;
};

// Creates the automation objects; destroying an object releases it.
class TAutomationServer {
public:
    virtual ~TAutomationServer() = default;
    virtual std::unique_ptr<TExcelApplication> CreateExcel() = 0;
    virtual std::unique_ptr<TWordApplication> CreateWord() = 0;
};

// The server in use: this layer's own, unless another one is installed.
TAutomationServer& AutomationServer();
// Installs a server (not owned); null goes back to this layer's own.
void SetAutomationServer(TAutomationServer* server);
