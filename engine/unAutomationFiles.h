#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <span>
#include <vector>

// What the workbook and the document of the automation layer share: the file each one
// builds, and the row of cells being filled.

// The file a workbook or document is built in: a new name of its own ("Book1.xlsx",
// "Document2.docx") in a folder that only this user can read, created on first use and
// removed with everything in it when the program ends. The file goes with its object,
// unless it was shown to the user.
class TAutomationWorkFile {
public:
    // nameFormat holds "%d", filled with the first free number.
    TAutomationWorkFile(const QString& nameFormat, const QString& extension);
    ~TAutomationWorkFile();
    TAutomationWorkFile(const TAutomationWorkFile&) = delete;
    TAutomationWorkFile& operator=(const TAutomationWorkFile&) = delete;

    const QString& Name() const { return m_name; }
    // Copies the finished file to fileName through a safe save: the target is replaced only
    // by a complete copy. Raises EFileError.
    void SaveCopyAs(const QString& fileName) const;
    // Opens the finished file with the desktop's default application; it then stays until
    // the program ends. When no application can open it, the file is removed and
    // EAutomationError raised as for the program className missing.
    void Show(QStringView className);

private:
    QString m_name;
    bool m_shown = false;
};

// One cell as the automation calls leave it.
struct TAutomationCell {
    QString Text;
    bool Bold = false;
};

// The row of cells being filled; cells come row by row, and a row is handed on whole once
// a later row starts or the filling ends. Rows and columns count from 1.
class TAutomationRows {
public:
    using TRowHandler = std::function<void(int row, std::span<const TAutomationCell> cells)>;

    // Rows and columns beyond the maxima raise EAutomationError; so does a row before the
    // current one. A finished row is handed to onRow with a cell for each column up to the
    // last one touched.
    TAutomationRows(int maxRow, int maxColumn, TRowHandler onRow);

    // The cell, for setting its text or boldness.
    TAutomationCell& Cell(int row, int column);
    // Hands on the current row, if any; no cell may come after it.
    void Finish();
    bool Finished() const { return m_finished; }

private:
    void HandOn();

    int m_maxRow;
    int m_maxColumn;
    TRowHandler m_onRow;
    int m_row = 0; // the current row; 0 before the first cell
    std::vector<TAutomationCell> m_cells;
    bool m_finished = false;
};

