#include "cuUtils.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuEdition.h"
#include "cuLocalization.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string_view>

namespace {

constexpr QChar kPathDelimiter = QLatin1Char('/');

// ---- Files ----

// The position of the extension's dot in fileName, or -1 when the name part has none.
qsizetype ExtensionDot(const QString& fileName)
{
    const qsizetype nameStart = fileName.lastIndexOf(kPathDelimiter) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? dot : -1;
}

QString UniqueFileName(const QString& folder, const QString& nameFormat, const QString& extension, int n)
{
    QString name = folder + QString(nameFormat).replace(QLatin1String("%d"), QString::number(n));
    if (!extension.isEmpty())
        name += extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    return name;
}

// Creates the file only when no entry of that name exists: -1 with errno set otherwise.
int CreateExclusively(const QString& fileName, bool ownerOnly)
{
    return ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                  ownerOnly ? 0600 : 0666);
}

// ---- Addresses ----

// Only these schemes are opened directly; anything else could start a program or read a
// local resource in a way that the address's author, not the user, chose.
bool IsOpenableAddress(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("ftp"), QStringLiteral("mailto")};
    return url.isValid() && schemes.contains(url.scheme());
}

// What the desktop's handler receives for ShellOpen's target: an allowed address, or an
// existing file or folder; empty when it is neither.
QUrl DocumentUrl(const QString& file)
{
    const QUrl address(file);
    if (IsOpenableAddress(address)) return address;
    const QFileInfo info(file);
    return info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl();
}

// ---- Texts ----

bool IsEmailChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_';
}

bool IsEmailPart(QStringView part)
{
    if (part.isEmpty() || part.front() == QLatin1Char('-') || part.front() == QLatin1Char('.')) return false;
    return std::all_of(part.begin(), part.end(), IsEmailChar);
}

// Whether a text ending in the character ends a sentence: the full stops, question and
// exclamation marks of the program's languages, those of Chinese, Japanese and Arabic among
// them, and of Devanagari.
bool EndsSentence(QChar c)
{
    static constexpr std::u16string_view kEnds = u".?!\u3002\uFF0E\uFF1F\uFF01\u061F\u06D4\u0964\u0965";
    return kEnds.find(c.unicode()) != std::u16string_view::npos;
}

// A full stop ends a text whose last character is above '!' and does not end a sentence
// already (so a text ending in '!', a blank or a line break is left alone).
QString WithFullStop(const QString& text)
{
    if (text.isEmpty()) return text;
    const QChar last = text.back();
    if (last.unicode() > '!' && !EndsSentence(last)) return text + QLatin1Char('.');
    return text;
}

// ---- Busy cursor ----

std::atomic<int> g_waitCount{0};
TCursor g_rememberedCursor = crDefault;

// ---- Version ----

// The portable edition names itself in the product name and in the version text.
QString WithEditionSuffix(const QString& text)
{
    return Edition() == TEdition::Portable ? text + QStringLiteral(" Portable") : text;
}

bool IsRunningProgramFile(const QString& fileName)
{
    const QString running = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !running.isEmpty() && QFileInfo(fileName).canonicalFilePath() == running;
}

} // namespace

// ---- Folders and files ----

QString GetAppPath()
{
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
}

QString GetDefaultWorkDir()
{
    if (Edition() == TEdition::Portable) return GetAppPath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool exists = !documents.isEmpty() && QFileInfo(documents).isDir();
    return IncludeTrailingPathDelimiter(exists ? documents : QDir::homePath());
}

QString GetTempDir()
{
    return IncludeTrailingPathDelimiter(QDir::tempPath());
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.isEmpty() || EndsWithPathDelimiter(path) ? path : path + kPathDelimiter;
}

bool EndsWithPathDelimiter(const QString& path)
{
    return path.endsWith(kPathDelimiter);
}

QString AbsoluteFileName(const QString& fileName, const QString& folder)
{
    if (fileName.startsWith(QLatin1Char('/'))) return QDir::cleanPath(fileName);
    return QDir::cleanPath(IncludeTrailingPathDelimiter(folder) + fileName);
}

std::unique_ptr<TStream> CreateUniqueFile(const QString& nameFormat, const QString& extension,
                                          QString& fileName, const QString& folder, bool ownerOnly)
{
    const QString base = IncludeTrailingPathDelimiter(folder.isEmpty() ? GetTempDir() : folder);
    // A format without "%d" names one file only; trying it again would never end.
    const bool numbered = nameFormat.contains(QLatin1String("%d"));
    for (int n = 1;; ++n) {
        const QString name = UniqueFileName(base, nameFormat, extension, n);
        const int fd = CreateExclusively(name, ownerOnly);
        if (fd >= 0) {
            fileName = name;
            return std::make_unique<TFileStream>(fd, name);
        }
        if (errno != EEXIST || !numbered || n == std::numeric_limits<int>::max())
            RaiseFileError("Cannot create file", name, errno);
    }
}

QString ExtractFileExtNoDot(const QString& fileName)
{
    const qsizetype dot = ExtensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString ExtractFileNameNoExt(const QString& fileName)
{
    const qsizetype nameStart = fileName.lastIndexOf(kPathDelimiter) + 1;
    const qsizetype dot = ExtensionDot(fileName);
    return fileName.mid(nameStart, dot < 0 ? -1 : dot - nameStart);
}

bool SameFileNames(const QString& a, const QString& b)
{
    return a == b;
}

void ListFiles(const QString& folder, const QString& mask, QStringList& list, bool withExtension,
               bool withFolder)
{
    const QString prefix = withFolder ? IncludeTrailingPathDelimiter(folder) : QString();
    // "*.*" matches names without a dot too, as the masks of the original platform do.
    const QString filter = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    const QStringList names = QDir(folder).entryList(
        {filter}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        list.append(prefix + (withExtension ? name : ExtractFileNameNoExt(name)));
}

QDateTime GetFileDateTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.lastModified() : QDateTime();
}

bool SelectFolder(const QString& caption, const QString& root, QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
    QString chosen = folder;
    if (!UserInterface().BrowseForFolder(caption, root, chosen)) return false;
    folder = chosen;
    return true;
}

// ---- Numbers and texts ----

QString IntToStrGrouped(qint64 value)
{
    // The magnitude as unsigned, so that the smallest 64-bit number has one too.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString result;
    result.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) result += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) result += QChar(u'\u00A0');
        result += digits[i];
    }
    return result;
}

QString IntToStrZeroPad(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

bool SplitNameValue(const QString& text, QString& name, QString& value)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        name = text;
        value.clear();
        return false;
    }
    name = text.left(equals);
    value = text.mid(equals + 1);
    if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
        value = value.mid(1, value.size() - 2);
    return true;
}

bool IsEmailAddress(const QString& text)
{
    if (text.size() < 6) return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 1) return false;
    const QStringView local = QStringView(text).left(at);
    const QStringView domain = QStringView(text).mid(at + 1);
    return domain.indexOf(QLatin1Char('.')) >= 1 && IsEmailPart(local) && IsEmailPart(domain);
}

// ---- Opening files and addresses ----

bool ShellOpen(const QString& file, const QStringList& parameters, const QString& verb)
{
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) return false;
    bool opened = false;
    {
        TBusyCursor busy;
        if (!parameters.isEmpty()) return UserInterface().StartProgram(file, parameters);
        const QUrl url = DocumentUrl(file);
        if (url.isEmpty()) return false;
        opened = UserInterface().OpenUrl(url);
    }
    // The program chooser is a dialog of its own, so it comes after the busy cursor ended.
    return opened || ShellOpenWith(file, parameters);
}

bool ShellOpenWith(const QString& file, const QStringList& parameters)
{
    const QString program = UserInterface().ChooseProgram(file);
    if (program.isEmpty()) return false;
    TBusyCursor busy;
    return UserInterface().StartProgram(program, QStringList{file} + parameters);
}

bool OpenURL(const QString& address)
{
    const QUrl url(address);
    if (!IsOpenableAddress(url)) return false;
    TBusyCursor busy;
    return UserInterface().OpenUrl(url);
}

// ---- Message box ----

TMsgBoxResult ShowMessageBox(const QString& text, const QString& caption, TMsgBoxFlags flags)
{
    TUserInterface& ui = UserInterface();
    return ui.MessageBox(WithFullStop(text), caption.isEmpty() ? TitleText() : caption, flags,
                         ui.ActiveWindowStaysOnTop());
}

// ---- Busy cursor ----

void BeginWait()
{
    if (g_waitCount.load() == 0) {
        g_rememberedCursor = UserInterface().ScreenCursor();
        UserInterface().SetScreenCursor(crHourGlass);
    }
    ++g_waitCount;
}

void EndWait()
{
    if (g_waitCount.load() <= 0) return;
    if (--g_waitCount == 0) UserInterface().SetScreenCursor(g_rememberedCursor);
}

bool IsWaiting()
{
    return g_waitCount.load() > 0;
}

void SetScreenCursor(TCursor cursor)
{
    if (g_waitCount.load() > 0) g_rememberedCursor = cursor;
    else UserInterface().SetScreenCursor(cursor);
}

// ---- Version information ----

bool GetVersionStrings(const QString& fileName, QString& company, QString& product, QString& version)
{
    company.clear();
    product.clear();
    version.clear();
    if (IsRunningProgramFile(fileName)) {
        company = QStringLiteral(QUILLERY_COMPANY_NAME);
        product = WithEditionSuffix(QStringLiteral(QUILLERY_PRODUCT_NAME));
        version = QStringLiteral(QUILLERY_PRODUCT_VERSION);
    }
    return true;
}

QString GetAppVersion()
{
    return WithEditionSuffix(QStringLiteral(QUILLERY_PRODUCT_VERSION));
}

// ---- Resources ----

std::unique_ptr<TStream> CreateResourceStream(const QString& resourceName)
{
    QFile resource(resourceName);
    if (!resourceName.startsWith(QLatin1Char(':')) || !resource.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(resourceName));
    return std::make_unique<TMemoryStream>(resource.readAll());
}
