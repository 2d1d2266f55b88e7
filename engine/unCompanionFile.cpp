#include "unCompanionFile.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuKnot.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Beyond this many kept files something keeps damaging the file: the kept ones tell what it
// is, and keeping more would only fill the folder.
constexpr int kMaxKeptFiles = 100;

QString KeptName(const QString& fileName, int number)
{
    const QString name = fileName + QStringLiteral(".damaged");
    return number == 1 ? name : name + u'-' + QString::number(number);
}

// Whether two open files hold the same bytes, read from their starts.
bool SameContent(TFileStream& a, TFileStream& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    a.Seek(0, TSeekOrigin::Beginning);
    b.Seek(0, TSeekOrigin::Beginning);
    constexpr qint64 kPiece = 1 << 16;
    QByteArray one(kPiece, Qt::Uninitialized);
    QByteArray other(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = a.Read(one.data(), kPiece);
        if (got <= 0) return true;
        b.ReadBuffer(other.data(), got);
        if (std::memcmp(one.constData(), other.constData(), size_t(got)) != 0) return false;
    }
}

} // namespace

TCompanionState LoadCompanionTree(const QString& fileName, TKnot& root)
{
    const TCompanionState state = LoadTreeFile(fileName, root);
    return state == TCompanionState::Whole && root.Name() != u"Table" ? TCompanionState::Damaged : state;
}

TCompanionState LoadTreeFile(const QString& fileName, TKnot& root)
{
    root.Clear();
    struct stat status {};
    // Only what the lookup says of the name is taken as a fact; a lookup that failed tells
    // nothing about the file, and defaults taken from it would replace the real ".gg".
    switch (const int error = StatFile(fileName, status)) {
    case 0: break;
    case ENOENT: return TCompanionState::Missing;
    case ELOOP:
    case ENOTDIR: return TCompanionState::NotAFile;
    default: RaiseFileError("Cannot open file", fileName, error);
    }
    if (!S_ISREG(status.st_mode)) return TCompanionState::NotAFile;
    if (status.st_size > kKnotMaxFileSize) return TCompanionState::Damaged;
    QByteArray bytes = ReadWholeFile(fileName, kKnotMaxFileSize);
    try {
        TMemoryStream stream(std::move(bytes));
        return root.LoadFromStream(stream) ? TCompanionState::Whole : TCompanionState::Damaged;
    } catch (const Exception&) {
        root.Clear();
        return TCompanionState::Damaged;
    }
}

QString KeepDamagedFile(const QString& fileName)
{
    TFileStream damaged(fileName, TFileMode::OpenRead);
    struct stat status {};
    if (::fstat(damaged.Handle(), &status) != 0) RaiseFileError("Cannot keep file", fileName, errno);
    for (int number = 1; number <= kMaxKeptFiles; ++number) {
        const QString name = KeptName(fileName, number);
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) RaiseFileError("Cannot keep file", name, errno);
        if (fd < 0) {
            TFileStream kept(name, TFileMode::OpenRead);
            if (SameContent(kept, damaged)) return name;
            continue;
        }
        TFileStream kept(fd, name);
        try {
            kept.CopyFrom(damaged, 0);
            if (::fchmod(fd, status.st_mode & 0777) != 0) RaiseFileError("Cannot keep file", name, errno);
            kept.Sync();
        } catch (...) {
            ::unlink(QFile::encodeName(name).constData());
            throw;
        }
        return name;
    }
    throw EFileError(QStringLiteral("Cannot keep file \"%1\". %2 damaged copies of it are kept already.")
                         .arg(fileName)
                         .arg(kMaxKeptFiles));
}
