#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Flags of a message box: one button set, one icon and one default button, or'ed together.
using TMsgBoxFlags = unsigned;
enum TMsgBoxFlag : TMsgBoxFlags {
    mbOK = 0x0,
    mbOKCancel = 0x1,
    mbAbortRetryIgnore = 0x2,
    mbYesNoCancel = 0x3,
    mbYesNo = 0x4,
    mbRetryCancel = 0x5,
    mbButtonsMask = 0xF,

    mbIconNone = 0x00,
    mbIconError = 0x10,
    mbIconQuestion = 0x20,
    mbIconWarning = 0x30,
    mbIconInformation = 0x40,
    mbIconMask = 0xF0,

    mbDefButton1 = 0x000,
    mbDefButton2 = 0x100,
    mbDefButton3 = 0x200,
    mbDefButtonMask = 0xF00,
};

// The button that closed a message box.
enum TMsgBoxResult { idNone = 0, idOK, idCancel, idAbort, idRetry, idIgnore, idYes, idNo };

// The shape of the screen cursor; crDefault means "no override: each window shows its own".
enum TCursor {
    crDefault,
    crNone,
    crArrow,
    crCross,
    crIBeam,
    crSizeNESW,
    crSizeNS,
    crSizeNWSE,
    crSizeWE,
    crSizeAll,
    crUpArrow,
    crHourGlass,
    crAppStart,
    crDrag,
    crNoDrop,
    crNo,
    crHSplit,
    crVSplit,
    crHelp,
    crHandPoint,
};

// Everything the non-visual code asks of the user interface. The program installs the Qt
// implementation at start-up; until then (and in headless runs) a default answers without
// showing or starting anything. Tests install fakes that record calls and script answers.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // Shows a modal message box over the active window, above all windows when topmost is set;
    // returns the button pressed (closing the box counts as Cancel, or as the only button).
    virtual TMsgBoxResult MessageBox(const QString& text, const QString& caption,
                                     TMsgBoxFlags flags, bool topmost) = 0;
    // Whether the active window stays on top of other windows.
    virtual bool ActiveWindowStaysOnTop() = 0;

    // The cursor shown over all windows of the program.
    virtual TCursor ScreenCursor() = 0;
    virtual void SetScreenCursor(TCursor cursor) = 0;

    // Hands a local file (file: URL) or an address to the desktop's default handler; false when
    // the handler could not be started.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts a program with an argument list (never through a shell), detached from ours.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Lets the user choose a program to open fileName with; empty when cancelled.
    virtual QString ChooseProgram(const QString& fileName) = 0;
    // The folder browser: caption as title, starting at folder (else at root when given);
    // true and the chosen folder (no trailing separator) when the user chose one.
    virtual bool BrowseForFolder(const QString& caption, const QString& root, QString& folder) = 0;

    // The system's default beep: a refused key or a search that found nothing.
    virtual void Beep() = 0;
};

// The interface in use: the installed one, else the headless default.
TUserInterface& UserInterface();
// Installs an interface (not owned; it must outlive its use); null goes back to the default.
void SetUserInterface(TUserInterface* userInterface);
