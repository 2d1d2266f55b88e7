#include "unAutomationFiles.h"

#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuUtils.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// ---- The program's own temporary folder ----

namespace {

constexpr char kFolderPattern[] = "quillery-XXXXXX";
constexpr char kFolderNames[] = "quillery-??????";
// The file inside the folder that the program which made it holds locked while it runs.
constexpr char kFolderLock[] = ".lock";
// A cleaner that takes a folder being made makes its maker try another name; never for long.
constexpr int kFolderAttempts = 16;

// The folder and its lock file, open for the program's whole life; removed with everything
// in it when the program ends.
class TProgramFolder {
public:
    TProgramFolder()
    {
        for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
            auto folder = std::make_unique<QTemporaryDir>(GetTempDir() + QLatin1StringView(kFolderPattern));
            if (!folder->isValid())
                throw EFileError(QStringLiteral("Cannot create a temporary folder. %1").arg(folder->errorString()));
            const QString lock = folder->filePath(QLatin1StringView(kFolderLock));
            const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0 && HoldCreatedFile(fd, lock)) {
                m_folder = std::move(folder);
                m_lock = std::make_unique<TFileStream>(fd, lock);
                return;
            }
            if (fd >= 0) ::close(fd);
        }
        throw EFileError(QStringLiteral("Cannot create a temporary folder in \"%1\".").arg(GetTempDir()));
    }
    ~TProgramFolder()
    {
        // The lock goes last: until the folder is gone, no cleaner takes it.
        if (m_folder) m_folder->remove();
    }
    QString Path() const { return m_folder->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TFileStream> m_lock;
};

} // namespace

QString ProgramTempFolder()
{
    static const TProgramFolder folder;
    return folder.Path();
}

void RemoveStaleProgramFolders()
{
    const QDir temporary(GetTempDir());
    for (const QFileInfo& entry :
         temporary.entryInfoList({QLatin1String(kFolderNames)}, QDir::Dirs | QDir::NoSymLinks)) {
        if (entry.ownerId() != ::geteuid()) continue;
        // A folder whose lock file is missing was left between its making and its locking:
        // the lock file made here takes it, as a maker still starting would see.
        const QString lock = entry.absoluteFilePath() + u'/' + QLatin1StringView(kFolderLock);
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (TryLockForWriting(fd)) QDir(entry.absoluteFilePath()).removeRecursively();
        ::close(fd);
    }
}

// ---- Checking a finished archive ----

namespace {

constexpr qint64 kArchivePiece = qint64(1) << 16;

[[noreturn]] void RaiseBrokenArchive(const QString& fileName, const QString& reason)
{
    throw EAutomationError(QStringLiteral("The file \"%1\" was not written whole. %2").arg(fileName, reason));
}

// Counts the markers in a part read in pieces, also where one stands across two of them, and
// keeps the part's last bytes.
class TPartScan {
public:
    explicit TPartScan(const TArchivePartCheck* check)
    {
        if (!check) return;
        for (const auto& [marker, count] : check->Markers) {
            m_markers.push_back(marker);
            m_longest = std::max(m_longest, marker.size());
        }
        m_counts.assign(m_markers.size(), 0);
    }
    void Add(QByteArrayView piece)
    {
        m_carry.append(piece);
        for (size_t i = 0; i < m_markers.size(); ++i) {
            const QByteArray& marker = m_markers[i];
            // A marker that ended in the carried bytes was counted with the piece before.
            for (qsizetype at = m_carry.indexOf(marker, std::max<qsizetype>(m_carried - marker.size() + 1, 0)); at >= 0;
                 at = m_carry.indexOf(marker, at + marker.size()))
                ++m_counts[i];
        }
        m_carried = std::min(m_carry.size(), qMax<qsizetype>(m_longest - 1, 0));
        m_carry = m_carry.right(m_carried);
        m_tail.append(piece);
        m_tail = m_tail.right(kTailSize);
    }
    qint64 Count(size_t i) const { return m_counts[i]; }
    bool EndsWith(const QByteArray& ending) const { return m_tail.trimmed().endsWith(ending); }

private:
    static constexpr qsizetype kTailSize = 256;
    std::vector<QByteArray> m_markers;
    std::vector<qint64> m_counts;
    qsizetype m_longest = 0;
    QByteArray m_carry;
    qsizetype m_carried = 0; // bytes of m_carry that came from earlier pieces
    QByteArray m_tail;
};

// Reads a part whole; checks it against check when given, else as XML.
void CheckPart(const QString& fileName, zip_t* archive, zip_int64_t index, const TArchivePartCheck* check)
{
    const QString part = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(index), 0));
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) RaiseBrokenArchive(fileName, QString::fromUtf8(zip_strerror(archive)));
    TPartScan scan(check);
    QByteArray whole; // of a part without a check: the small parts around the content
    QByteArray piece(kArchivePiece, Qt::Uninitialized);
    zip_int64_t got = 0;
    while ((got = zip_fread(file, piece.data(), zip_uint64_t(piece.size()))) > 0) {
        const QByteArrayView bytes(piece.constData(), got);
        if (check) scan.Add(bytes);
        else whole.append(bytes);
    }
    const QString readError = got < 0 ? QString::fromUtf8(zip_file_strerror(file)) : QString();
    zip_fclose(file);
    if (got < 0) RaiseBrokenArchive(fileName, QStringLiteral("%1: %2").arg(part, readError));
    if (!check) {
        QXmlStreamReader xml(whole);
        while (!xml.atEnd()) xml.readNext();
        if (xml.hasError()) RaiseBrokenArchive(fileName, QStringLiteral("%1: %2").arg(part, xml.errorString()));
        return;
    }
    for (size_t i = 0; i < check->Markers.size(); ++i)
        if (scan.Count(i) != check->Markers[i].second)
            RaiseBrokenArchive(fileName, QStringLiteral("%1 holds %2 of %3 entries.")
                                             .arg(part)
                                             .arg(scan.Count(i))
                                             .arg(check->Markers[i].second));
    if (!scan.EndsWith(check->Ending)) RaiseBrokenArchive(fileName, QStringLiteral("%1 is cut off.").arg(part));
}

} // namespace

void CheckArchive(const QString& fileName, const std::vector<TArchivePartCheck>& checks)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        RaiseBrokenArchive(fileName, reason);
    }
    try {
        for (const TArchivePartCheck& check : checks)
            if (zip_name_locate(archive, check.Part, 0) < 0)
                RaiseBrokenArchive(fileName, QStringLiteral("%1 is missing.").arg(QLatin1StringView(check.Part)));
        const zip_int64_t parts = zip_get_num_entries(archive, 0);
        for (zip_int64_t index = 0; index < parts; ++index) {
            const char* name = zip_get_name(archive, zip_uint64_t(index), 0);
            const auto check = std::find_if(checks.begin(), checks.end(), [&](const TArchivePartCheck& c) {
                return name && qstrcmp(name, c.Part) == 0;
            });
            CheckPart(fileName, archive, index, check == checks.end() ? nullptr : &*check);
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    zip_discard(archive);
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
