/*
 * Gives non-visual code one global access point to the user interface. Calls go to the installed
 * object, or to a headless one that logs, declines and cancels, so callers need no null check.
 */
#include "cuUserInterface.h"

#include <QtDebug>

namespace {

// Without a user interface nothing is shown or started: a message box goes to the log and
// answers with the button that changes nothing, the dialogs are cancelled.
class THeadlessUserInterface : public TUserInterface {
public:
    TMsgBoxResult MessageBox(const QString& text, const QString& caption, TMsgBoxFlags flags,
                             bool topmost) override
    {
        qWarning().noquote() << caption + QStringLiteral(": ") + text;
        return CautiousAnswer(flags);
    }
    bool ActiveWindowStaysOnTop() override { return false; }
    TCursor ScreenCursor() override { return m_cursor; }
    // Kept although nothing is shown, so code that saves, sets and restores the cursor reads back
    // what it set.
    void SetScreenCursor(TCursor cursor) override { m_cursor = cursor; }
    bool OpenUrl(const QUrl& url) override { return false; }
    bool StartProgram(const QString& program, const QStringList& arguments) override { return false; }
    QString ChooseProgram(const QString& fileName) override { return {}; }
    bool BrowseForFolder(const QString& caption, const QString& root, QString& folder) override
    {
        return false;
    }
    void Beep() override {}

private:
    static TMsgBoxResult CautiousAnswer(TMsgBoxFlags flags)
    {
        // The mask strips icon and default button: mbYesNo | mbIconQuestion is 0x24, leaving 0x4,
        // so the answer is idNo.
        switch (flags & mbButtonsMask) {
        case mbOKCancel:
        case mbYesNoCancel:
        case mbRetryCancel: return idCancel;
        case mbYesNo: return idNo;
        case mbAbortRetryIgnore: return idAbort;
        default: return idOK;
        }
    }

    TCursor m_cursor = crDefault;
};

TUserInterface* g_userInterface = nullptr;

} // namespace

TUserInterface& UserInterface()
{
    static THeadlessUserInterface headless;
    return g_userInterface ? *g_userInterface : headless;
}

void SetUserInterface(TUserInterface* userInterface)
{
    // Only the pointer is stored; a reference fetched from UserInterface() earlier still means the
    // previous object.
    g_userInterface = userInterface;
}
