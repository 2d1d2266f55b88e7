#include "baPrinterPdfFile.h"

#include "baSafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a document's end holds after its cross-reference table's offset, with room to spare.
constexpr qint64 kTailBytes = 64;

} // namespace

bool IsWholePdfFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(0, size - kTailBytes))) return false;
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch match = end.match(QString::fromLatin1(file.read(kTailBytes)));
    if (!match.hasMatch()) return false;
    const qint64 table = match.captured(1).toLongLong();
    return table < size && file.seek(table) && file.read(4) == "xref";
}

TPrinterPdfFile::TPrinterPdfFile(QPrinter& printer) : m_printer(printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat) return;
    m_target = printer.outputFileName();
    if (!m_target.isEmpty()) m_path = ResolveTargetQuietly(m_target);
}

TPrinterPdfFile::~TPrinterPdfFile()
{
    if (m_target.isEmpty()) return;
    m_printer.setOutputFileName(m_target);
    if (!m_temporary.isEmpty()) QFile::remove(m_temporary);
}

bool TPrinterPdfFile::Open()
{
    if (m_target.isEmpty()) return true;
    // Hidden beside the file, so that the rename stays on its file system.
    // A name near the folder's limit is cut to leave room for the random part.
    const QString random = QStringLiteral("XXXXXX");
    QTemporaryFile file(QFileInfo(m_path).absolutePath() + u'/' + OwnName(m_path, QStringLiteral("."), random.size()) +
                        random);
    file.setAutoRemove(false);
    if (!file.open()) {
        m_error = file.errorString();
        return false;
    }
    m_temporary = file.fileName();
    m_printer.setOutputFileName(m_temporary);
    return true;
}

bool TPrinterPdfFile::Commit()
{
    if (m_target.isEmpty()) return true;
    if (!IsWholePdfFile(m_temporary)) {
        m_error = WhyShort();
        return false;
    }
    // The temporary file is private to its owner while it is written; the PDF takes the bits
    // of the file it replaces, or those of any new file.
    struct stat target {};
    const bool replaces = ::stat(QFile::encodeName(m_path).constData(), &target) == 0 && S_ISREG(target.st_mode);
    const mode_t mode = replaces ? target.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::chmod(QFile::encodeName(m_temporary).constData(), mode) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    m_temporary.clear();
    return true;
}

QString TPrinterPdfFile::WhyShort() const
{
    const int fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const char byte = '\n';
        if (::write(fd, &byte, 1) != 1) error = errno;
        ::close(fd);
    }
    // The room came back meanwhile: the write was lost all the same.
    return qt_error_string(error != 0 ? error : EIO);
}
