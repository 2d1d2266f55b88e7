#pragma once

#include "cuUserInterface.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class TStream;

// ---- Folders and files. Folders end with '/', the path delimiter here. ----

// The folder of the running program file, with a trailing '/'.
QString GetAppPath();
// The working folder a user has before choosing any, with a trailing '/': the installed
// edition's program lies in a system folder the user cannot write, so its default is the
// user's documents folder (the home folder when there is none); the portable edition keeps
// its tables beside itself, in the program's folder.
QString GetDefaultWorkDir();
// The user's temporary folder, with a trailing '/'.
QString GetTempDir();
// path with a trailing '/' (unchanged when it has one or is empty).
QString IncludeTrailingPathDelimiter(const QString& path);
bool EndsWithPathDelimiter(const QString& path);
// The clean absolute name of fileName taken in folder (an absolute fileName stays where it is).
// Qt's own path functions take a name starting with ':' for a compiled-in resource and leave
// it as it is; a name that a user or a file gives is always a file in the folder.
QString AbsoluteFileName(const QString& fileName, const QString& folder);

// Creates the first file folder + nameFormat (its "%d" filled with 1, 2, 3 ...) + '.' +
// extension that does not exist yet, exclusively, so that no file is ever replaced even when
// another process races for the same name. An empty folder means the temporary folder; the
// extension may be given with or without its dot, or empty for none. With ownerOnly only
// the user may read and write the file, from the moment it exists. Returns the open,
// writable stream and sets fileName; raises EFileError when the file cannot be created.
std::unique_ptr<TStream> CreateUniqueFile(const QString& nameFormat, const QString& extension,
                                          QString& fileName, const QString& folder = QString(),
                                          bool ownerOnly = false);

// The extension after the last '.' of the name part, without the dot; a name that starts with
// its only dot (a hidden file such as ".profile") has none.
QString ExtractFileExtNoDot(const QString& fileName);
// The name part without its extension.
QString ExtractFileNameNoExt(const QString& fileName);
// Whether two file names are the same name; this file system tells letter cases apart.
bool SameFileNames(const QString& a, const QString& b);

// Appends the name of every entry of the folder (files, folders, hidden ones too; not "." and
// "..") that matches the mask ('*' and '?', letter case ignored, "*.*" matching every name),
// sorted by name; without the extension unless withExtension, prefixed with the folder (and
// a '/') when withFolder.
void ListFiles(const QString& folder, const QString& mask, QStringList& list, bool withExtension,
               bool withFolder);

// The local date and time of the file's last change; invalid when the file does not exist.
QDateTime GetFileDateTime(const QString& fileName);

// Clears a folder that does not exist, then shows the folder browser with the caption as
// title (starting at the folder, else at root); true and the chosen folder (without a
// trailing '/') in folder when the user chose one.
bool SelectFolder(const QString& caption, const QString& root, QString& folder);

// ---- Lists of owned objects. ----

// Destroys every item (owning pointers), from the last to the first, then empties the list.
template <typename List>
void FreeListObjects(List& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) it->reset();
    list.clear();
}

// The same for a list of (text, owned object) pairs: the objects go last to first.
template <typename List>
void FreeStringsObjects(List& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) it->second.reset();
    list.clear();
}

// ---- Numbers and texts. ----

// Decimal digits with a no-break space before every group of three counted from the right
// (1 234 567), so a message never wraps in it; a '-' goes in front of the grouped digits.
QString IntToStrGrouped(qint64 value);
// The decimal text padded on the left with '0' to width; meant for non-negative numbers.
QString IntToStrZeroPad(int value, int width);

// Splits "name=value" at the first '='; a value of two or more characters enclosed in double
// quotes loses them. Without '=' the name is the whole text, the value empty, the result false.
bool SplitNameValue(const QString& text, QString& name, QString& value);

// The shape check of an e-mail address: local@domain, at least 6 characters, both parts
// non-empty, of '-', '.', '_', digits and ASCII letters only, neither beginning with '-' or
// '.', and a '.' in the domain.
bool IsEmailAddress(const QString& text);

// ---- Opening files and addresses with the desktop, always through argument lists. ----

// Under the busy cursor: without parameters, hands the file (an existing file or folder, or an
// http, https, ftp or mailto address) to the desktop's default handler; with parameters, starts
// the file as a program with them as its arguments. When the handler cannot be started, offers
// the choice of a program (ShellOpenWith). Only the "open" verb (or none) exists here; any
// other verb gives false.
bool ShellOpen(const QString& file, const QStringList& parameters = QStringList(),
               const QString& verb = QString());
// Lets the user choose a program and starts it with the file and then the parameters as its
// arguments; false when the user cancelled or the program could not be started.
bool ShellOpenWith(const QString& file, const QStringList& parameters = QStringList());
// Opens an http, https, ftp or mailto address in the desktop's handler for it (the default
// browser or mail program); any other address is refused with false.
bool OpenURL(const QString& address);

// ---- The program's message box. ----

// Appends '.' to a text that ends in a character above '!' other than '.' and '?', gives an
// empty caption the title text, keeps the box above other windows when the active window
// stays on top, and returns the button pressed.
TMsgBoxResult ShowMessageBox(const QString& text, const QString& caption = QString(),
                             TMsgBoxFlags flags = mbOK);

// ---- The nesting busy cursor. ----

// The first of nested waits remembers the screen cursor and shows the hourglass.
void BeginWait();
// The last of nested waits shows the remembered cursor again; an unpaired call does nothing.
void EndWait();
// Whether a wait runs: work is under way that lets the event loop run meanwhile.
bool IsWaiting();
// During a wait only the remembered cursor changes (it shows when the wait ends); otherwise
// the screen cursor changes at once.
void SetScreenCursor(TCursor cursor);

// BeginWait for the lifetime of the object, EndWait in every case.
class TBusyCursor {
public:
    TBusyCursor() { BeginWait(); }
    ~TBusyCursor() { EndWait(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// ---- Version information. ----

// The company, product name and version of the running program file, as the build stamped
// them (the portable edition's product name ends with " Portable"); for any other file the
// three stay empty, since files here carry no version block. Always true.
bool GetVersionStrings(const QString& fileName, QString& company, QString& product,
                       QString& version);
// The running program's version; the portable edition appends " Portable".
QString GetAppVersion();
// The desktop always has what the newer system versions offered.
constexpr bool IsVistaOrLater() { return true; }

// ---- Resources. ----

// A read stream over a resource compiled into the program (":/folder/name"); raises Exception
// when there is none of that name.
std::unique_ptr<TStream> CreateResourceStream(const QString& resourceName);
