#include "unCompanionFile.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuKnot.h"

#include <QFile>

#include <cerrno>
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

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TCompanionState LoadCompanionTree(const QString& fileName, TKnot& root)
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
        const bool whole = root.LoadFromStream(stream);
        return whole && root.Name() == u"Table" ? TCompanionState::Whole : TCompanionState::Damaged;
    } catch (const Exception&) {
        root.Clear();
        return TCompanionState::Damaged;
    }
}

QString KeepDamagedFile(const QString& fileName)
{
    const QByteArray source = QFile::encodeName(fileName);
    struct stat damaged {};
    if (::stat(source.constData(), &damaged) != 0) RaiseFileError("Cannot keep file", fileName, errno);
    for (int number = 1; number <= kMaxKeptFiles; ++number) {
        const QString name = KeptName(fileName, number);
        const QByteArray target = QFile::encodeName(name);
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST) RaiseFileError("Cannot keep file", name, errno);
        struct stat kept {};
        if (::stat(target.constData(), &kept) == 0 && SameFile(kept, damaged)) return name;
    }
    throw EFileError(QStringLiteral("Cannot keep file \"%1\". %2 damaged copies of it are kept already.")
                         .arg(fileName)
                         .arg(kMaxKeptFiles));
}
