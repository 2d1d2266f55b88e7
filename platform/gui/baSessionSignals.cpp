/*
 * Carries Unix signals into Qt's event loop: the handler writes to a pipe, a socket notifier wakes
 * on its read end, and Drain() passes each byte to the callback. The pipe and the previous
 * handlers are globals because a signal handler receives no object. Signals blocked early in the
 * start stay pending until the constructor has everything in place.
 */
#include "baSessionSignals.h"

#include "baException.h"
#include "baExceptionGuard.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The mask, the installation and the restoring all walk this list; g_previous matches it by index.
constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe from the handler to the event loop: read end, write end. Set before any handler is
// installed and closed only after the handlers are gone.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

sigset_t SessionSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

void SignalHandler(int signal)
{
    // The handler may interrupt code that is about to read errno, and write() can change it.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a byte that wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSessionSignals::TSessionSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0) throw Exception(QStringLiteral("The session signals are already watched."));
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and Drain() can read
    // until nothing is left.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        throw Exception(QStringLiteral("Cannot watch the session signals: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, Guarded([this] { Drain(); }));
    struct sigaction action {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    // A signal held back since the start (HoldSessionSignals) reaches the handler now.
    const sigset_t held = SessionSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

TSessionSignals::~TSessionSignals()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // Deleted before the pipe is closed; as a child it would otherwise outlive this body and watch
    // a closed descriptor.
    delete m_notifier;
    for (int& end : g_pipe) {
        ::close(end);
        end = -1;
    }
}

// One wake-up may cover several signals: bytes 15 and 1 give onSignal(15), then onSignal(1).
void TSessionSignals::Drain()
{
    unsigned char received[16];
    ssize_t count;
    while ((count = ::read(g_pipe[0], received, sizeof received)) > 0)
        for (ssize_t i = 0; i < count; ++i) m_onSignal(received[i]);
}

void HoldSessionSignals()
{
    const sigset_t held = SessionSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

// True means that a window was asked, not that it closed: a dialog can override reject() to do
// nothing, as TProgressForm does.
bool CancelActiveWindow()
{
    QWidget* window = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                        : QApplication::activeModalWidget();
    if (!window) return false;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
    return true;
}
