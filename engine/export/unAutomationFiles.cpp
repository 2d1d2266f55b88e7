#include "unAutomationFiles.h"

#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

QString ProgramTempFolder()
{
    static const QTemporaryDir folder(GetTempDir() + QStringLiteral("quillery-XXXXXX"));
    if (!folder.isValid())
        throw EFileError(QStringLiteral("Cannot create a temporary folder. %1").arg(folder.errorString()));
    return folder.path();
}

// ---- TAutomationWorkFile ----

TAutomationWorkFile::TAutomationWorkFile(const QString& nameFormat, const QString& extension)
{
    // Created here, exclusively, so that the name stays ours until the file is written.
    CreateUniqueFile(nameFormat, extension, m_name, ProgramTempFolder());
}

TAutomationWorkFile::~TAutomationWorkFile()
{
    if (!m_shown) QFile::remove(m_name);
}

void TAutomationWorkFile::SaveCopyAs(const QString& fileName) const
{
    TFileStream source(m_name, TFileMode::OpenRead);
    TSafeFileStream target(fileName);
    target.CopyFrom(source, 0);
    target.Commit();
}

void TAutomationWorkFile::Show(QStringView className)
{
    if (m_shown) return;
    if (!ShellOpen(m_name))
        throw EAutomationError(QStringLiteral("\"%1\" is not available: no application opens \"%2\".")
                                   .arg(className, QFileInfo(m_name).fileName()));
    m_shown = true;
}

// ---- TAutomationDocument ----

void TAutomationDocument::SaveAs(const QString& fileName)
{
    Finish();
    m_file.SaveCopyAs(fileName);
    m_saved = true;
}

void TAutomationDocument::Show()
{
    Finish();
    m_file.Show(m_className);
}

// ---- TAutomationRows ----

TAutomationRows::TAutomationRows(int maxRow, int maxColumn, TRowHandler onRow)
    : m_maxRow(maxRow), m_maxColumn(maxColumn), m_onRow(std::move(onRow))
{
}

TAutomationCell& TAutomationRows::Cell(int row, int column)
{
    if (m_finished) throw EAutomationError(QStringLiteral("The file was saved or shown: it takes no more cells."));
    if (row < 1 || row > m_maxRow || column < 1 || column > m_maxColumn)
        throw EAutomationError(QStringLiteral("There is no cell (%1, %2).").arg(row).arg(column));
    if (row < m_row)
        throw EAutomationError(
            QStringLiteral("Cells are filled row by row: row %1 came before row %2.").arg(row).arg(m_row));
    if (row > m_row) {
        HandOn();
        m_row = row;
    }
    if (size_t(column) > m_cells.size()) m_cells.resize(size_t(column));
    return m_cells[size_t(column - 1)];
}

void TAutomationRows::Finish()
{
    if (m_finished) return;
    m_finished = true;
    HandOn();
}

void TAutomationRows::HandOn()
{
    if (m_row > 0) m_onRow(m_row, m_cells);
    m_cells.clear();
}
