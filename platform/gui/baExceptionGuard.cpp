#include "baExceptionGuard.h"

#include "baException.h"
#include "cuUtils.h"

#include <QtGlobal>

namespace {

TExceptionHandler& InstalledHandler()
{
    static TExceptionHandler handler;
    return handler;
}

} // namespace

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
    try {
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
