/*
 * Decides what becomes of an exception that a guarded call has caught. HandleException drops
 * EAbort and passes anything else to the handler kept in InstalledHandler, or to ShowException
 * while that is empty. The exception's type is found by rethrowing it and catching it again, so
 * the pointer must not be null.
 */
#include "baExceptionGuard.h"

#include "cuUtils.h"

#include <QtGlobal>

namespace {

TExceptionHandler& InstalledHandler()
{
    static TExceptionHandler handler;
    return handler;
}

bool IsAbort(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void ShowException(std::exception_ptr error)
{
    ShowMessageBox(ExceptionMessage(error), QString(), mbOK | mbIconError);
}

void HandleException(std::exception_ptr error) noexcept
{
    // The handler and the message box may raise; in a noexcept function an exception that got out
    // would end the program.
    try {
        if (IsAbort(error)) return;
        const TExceptionHandler& handler = InstalledHandler();
        if (handler)
            handler(error);
        else
            ShowException(error);
    } catch (...) {
        qCritical("The application's exception handler failed; an exception was lost");
    }
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    return std::exchange(InstalledHandler(), std::move(handler));
}
