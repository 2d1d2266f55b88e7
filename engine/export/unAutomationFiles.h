#pragma once

#include "unAutomation.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// What the workbook and the document of the automation layer share: the file each one
// builds, saving or showing it, keeping one open at a time, and the row of cells being
// filled.

// The program's own temporary folder ("quillery-XXXXXX" in the system's): only this user can
// read it, since the files in it (work files, print pages, the writing libraries' temporary
// files) hold the user's records. Created on first use, held locked by this process while it
// runs, and removed with everything in it when the program ends. Raises EFileError when it
// cannot be created.
QString ProgramTempFolder();
// Removes the temporary folders of this user's earlier runs that no live process holds: what a
// run that was killed left, records and all.
void RemoveStaleProgramFolders();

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
    // the program ends. When no application can open it, raises EAutomationError as for
    // the program className missing (the file then goes with its object).
    void Show(QStringView className);

private:
    QString m_name;
    bool m_shown = false;
};

// What one part of a finished archive must hold: each marker as often as counted (e.g. "<c "
// as many times as cells were written), and its last bytes other than blanks must be ending
// (its closing tag).
struct TArchivePartCheck {
    const char* Part;
    std::vector<std::pair<QByteArray, qint64>> Markers;
    QByteArray Ending;
};

// Reads every part of the finished archive fileName back (the archive's checksums verified),
// so that a file whose writing failed unseen (a write error the writing library did not
// report) is never handed on as whole: each part of checks must hold what it says, and every
// other part must be whole XML. Raises EAutomationError with what was found wrong.
void CheckArchive(const QString& fileName, const std::vector<TArchivePartCheck>& checks);

// One cell as the automation calls leave it: a text, or a number where one was set.
struct TAutomationCell {
    QString Text;
    std::optional<double> Number;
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


// A workbook or document being built in its work file.
class TAutomationDocument {
public:
    // className names the program in the error for a missing one.
    TAutomationDocument(const QString& nameFormat, const QString& extension, QStringView className)
        : m_file(nameFormat, extension), m_className(className)
    {
    }
    virtual ~TAutomationDocument() = default;
    TAutomationDocument(const TAutomationDocument&) = delete;
    TAutomationDocument& operator=(const TAutomationDocument&) = delete;

    // Completes the file and copies it to fileName.
    void SaveAs(const QString& fileName);
    // Completes the file and opens it for the user.
    void Show();
    bool Saved() const { return m_saved; }

protected:
    const TAutomationWorkFile& File() const { return m_file; }
    // Writes what is left into the work file; from then on the document takes no more
    // changes. Does its work once, however often it is called.
    virtual void Finish() = 0;

private:
    TAutomationWorkFile m_file;
    QStringView m_className;
    bool m_saved = false;
};

// The open workbook or document of a program of this layer, which keeps one at a time.
// kind names it in errors ("workbook", "document").
template <typename TDocument>
class TActiveDocument {
public:
    explicit TActiveDocument(const char* kind) : m_kind(kind) {}

    void Add()
    {
        if (m_document) Raise("A %1 is open already.");
        m_document = std::make_unique<TDocument>();
    }
    TDocument& Get() const
    {
        if (!m_document) Raise("No %1 is open.");
        return *m_document;
    }
    // Closing with saveChanges needs the name a SaveAs gave.
    void Close(bool saveChanges)
    {
        if (saveChanges && !Get().Saved()) Raise("The %1 has no file name to be saved under.");
        m_document.reset();
    }
    // What was shown stays with the user's application; anything else is dropped.
    void Quit() { m_document.reset(); }
    void Show()
    {
        if (m_document) m_document->Show();
    }

private:
    [[noreturn]] void Raise(const char* text) const { throw EAutomationError(QString::fromLatin1(text).arg(QLatin1String(m_kind))); }

    const char* m_kind;
    std::unique_ptr<TDocument> m_document;
};
