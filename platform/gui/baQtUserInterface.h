#pragma once

#include "cuUserInterface.h"

#include <QMessageBox>
#include <memory>

class QWidget;

// The user interface on Qt Widgets: message boxes, the application-wide override cursor,
// the desktop's handlers and the file dialogs. main() installs one for the program's life;
// destroying it takes back its cursor and, when installed, the default interface returns.
// The screen cursor and the arrow of modal windows are one state here, shown through exactly
// one override of ours on Qt's stack: a cursor set while a modal window is up (a control
// that lost the keyboard to the window puts its own back) changes what shows once the
// window closes, never the arrow of the window itself.
class TQtUserInterface : public TUserInterface {
public:
    ~TQtUserInterface() override;

    TMsgBoxResult MessageBox(const QString& text, const QString& caption, TMsgBoxFlags flags,
                             bool topmost) override;
    bool ActiveWindowStaysOnTop() override;
    TCursor ScreenCursor() override { return m_cursor; }
    void SetScreenCursor(TCursor cursor) override;
    bool OpenUrl(const QUrl& url) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    QString ChooseProgram(const QString& fileName) override;
    bool BrowseForFolder(const QString& caption, const QString& root, QString& folder) override;
    void Beep() override;

    // A modal window of ours opens and closes; while one is up a cursor of ours shows as the
    // arrow.
    void ModalShown();
    void ModalHidden();

private:
    void ShowCursor();

    TCursor m_cursor = crDefault;
    int m_modalWindows = 0;
    bool m_overridden = false; // our override is on Qt's stack
};

// A modal window of ours shows the arrow even while the busy cursor covers the program, as
// the system's own dialogs always did, and the busy cursor is back for the work after it:
// hold one while the window runs. Under another user interface (a test's) it does nothing.
class TArrowWhileModal {
public:
    TArrowWhileModal();
    ~TArrowWhileModal();
    TArrowWhileModal(const TArrowWhileModal&) = delete;
    TArrowWhileModal& operator=(const TArrowWhileModal&) = delete;

private:
    TQtUserInterface* m_ui;
};

// The text with a zero-width space after every character of each run that is wider than width
// pixels and has no place of its own to end a line (a long file name without blanks), so that
// a line may end anywhere in it. Without the zero-width spaces it is the text again.
QString WithLineBreakOpportunities(const QString& text, const QFontMetrics& metrics, int width);

// The box MessageBox shows (not yet shown): plain text, buttons, icon and default button from
// the flags, staying on top when topmost is set. A run of text too wide for the box (a long
// file name) wraps anywhere; text copied from the box is the text as given.
std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, const QString& caption,
                                              TMsgBoxFlags flags, bool topmost, QWidget* parent);
// The answer for the button that closed a box; idCancel when none did.
TMsgBoxResult MessageBoxResult(QMessageBox::StandardButton button);
// The Qt shape that shows a cursor; crDefault has none and gives the arrow.
Qt::CursorShape CursorShape(TCursor cursor);
