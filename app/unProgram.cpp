#include "unProgram.h"

#include "baCodePage.h"
#include "baException.h"
#include "baExceptionGuard.h"
#include "baFormatSettings.h"
#include "baGuiUtils.h"
#include "baModalFocus.h"
#include "baProgressForm.h"
#include "baQtUserInterface.h"
#include "baSessionSignals.h"
#include "baWebTransport.h"
#include "cuEdition.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"
#include "cuUtils.h"
#include "umGDIPlus.h"
#include "unAutomationFiles.h"
#include "unGlobal.h"
#include "unExportHtml.h"
#include "unExportOffice.h"
#include "unMainFrm.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unSearchDialogs.h"
#include "unTableHost.h"
#include "unPrintFrm.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace {

constexpr int kTitleMessage = 3000;

// What the desktop gives the non-visual code, installed for the program's run: message
// boxes and the shell, system colours, the progress window, the locale's formats, the
// tables' grids and the web downloads; and the keyboard's return to the window that opened a
// modal one.
class TPlatformServices {
public:
    TPlatformServices()
    {
        SetUserInterface(&m_userInterface);
        SetSystemColorResolver(PaletteSystemColor);
        SetProgressWindowFactory(&m_progressWindows);
        TFormatSettings formats = TFormatSettings::FromLocale(QLocale::system());
        formats.AnsiCodePage = SystemAnsiCodePage();
        SetFormatSettings(formats);
        SetTableHost(&m_tableHost);
        SetWebTransport(&m_webTransport);
    }
    ~TPlatformServices()
    {
        SetWebTransport(nullptr);
        SetTableHost(nullptr);
        SetProgressWindowFactory(nullptr);
        SetSystemColorResolver(nullptr);
    }
    TPlatformServices(const TPlatformServices&) = delete;
    TPlatformServices& operator=(const TPlatformServices&) = delete;

    // The window that owns progress windows when no other window is active.
    void SetMainWindow(QWidget* window) { m_progressWindows.SetMainWindow(window); }

private:
    TQtUserInterface m_userInterface; // uninstalls itself
    TProgressFormFactory m_progressWindows;
    TProgramTableHost m_tableHost;
    TQtWebTransport m_webTransport;
    TModalFocusReturn m_modalFocus;
};

// The program's own modules, brought up in this order and taken down in the reverse one.
// The localisation, the message bus and the options are made here on first use and live
// until the process ends, so they too are freed in the reverse order: the options, the bus,
// the localisation.
class TProgramModules {
public:
    TProgramModules()
    {
        Localization();
        MsgSender();
        Options();
        GdipLoad();
        // The export formats beyond plain text live in their own units; the program
        // installs them so that the linker keeps them.
        InstallHtmlExportWriter();
        InstallOfficeExportWriters();
        SetTitleMessageId(kTitleMessage);
    }
    ~TProgramModules() { GdipUnload(); }
    TProgramModules(const TProgramModules&) = delete;
    TProgramModules& operator=(const TProgramModules&) = delete;
};

// What runs that were killed left that holds records goes at start-up: their print pages and
// their temporary folders. Best effort: a leftover never keeps the program from starting.
void RemoveLeftovers()
{
    try {
        RemoveStalePrintFiles();
        RemoveStaleProgramFolders();
    } catch (const Exception&) {
    }
}

// Qt's own dialogs keep their state (a file dialog's last folder and history, the custom
// colours) in a settings file of Qt's in the user's configuration folder. The portable
// edition writes nothing outside its folder: its copy of that file lies beside the program,
// as its own settings do.
void PlaceQtSettings()
{
    if (Edition() != TEdition::Portable) return;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, GetAppPath());
}

// A logout or a kill ends the program as a close does, settings and all, at every moment.
// Once the main window is up it closes as from the window; before, the start ends: the
// message of the start on screen and any that follow are cancelled, the main window never
// shows, and the program goes down as after a close.
class TSessionEnd {
public:
    TSessionEnd()
        : m_signals([this](int) { Signalled(); })
    {
        m_cancelMessages.setInterval(kCancelRetry);
        QObject::connect(&m_cancelMessages, &QTimer::timeout, Guarded([] { CancelActiveWindow(); }));
    }
    // From now on the window ends the session; false when the start was ended already.
    bool Started(TMainForm& form)
    {
        m_cancelMessages.stop();
        if (m_ended) return false;
        m_form = &form;
        return true;
    }

private:
    static constexpr int kCancelRetry = 50; // milliseconds

    void Signalled()
    {
        if (m_form) {
            m_form->EndSession();
            return;
        }
        m_ended = true;
        CancelActiveWindow();
        m_cancelMessages.start();
    }

    QTimer m_cancelMessages;
    TMainForm* m_form = nullptr;
    bool m_ended = false;
    TSessionSignals m_signals; // last: it calls the others
};

int RunWindows(TPlatformServices& platform, const QStringList& arguments, const QString& startFolder)
{
    auto sessionEnd = std::make_unique<TSessionEnd>();
    // The application has no title until the global data module gives it one.
    QCoreApplication::setApplicationName(QString());
    auto global = std::make_unique<TGlobal>(arguments, startFolder);
    RemoveLeftovers();
    TQtSearchDialogs searchDialogs; // uninstalls itself
    auto mainForm = std::make_unique<TMainForm>();
    platform.SetMainWindow(mainForm.get());
    int result = 0;
    if (sessionEnd->Started(*mainForm)) {
        mainForm->show();
        result = QApplication::exec();
    }
    sessionEnd.reset(); // before the window it calls goes
    mainForm.reset(); // writes its state and the options into the settings
    global.reset();   // saves the recent files and the settings
    DeletePrintTempFiles();
    return result;
}

} // namespace

int RunProgram(const QStringList& arguments, const QString& startFolder)
{
    PlaceQtSettings();
    TPlatformServices platform;
    TProgramModules modules;
    int result = 1;
    Guard([&] { result = RunWindows(platform, arguments, startFolder); });
    return result;
}
