#pragma once

#include "baException.h"

#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// No exception may cross Qt's event dispatch. Every event handler, slot and timer callback
// of ours runs inside Guard, which hands whatever it raises to the application's exception
// handler instead. The handler is replaceable, so that tests can record or re-raise.

// A silent abort: an event handler that raises it stops its work without a message, as when
// a page of a wizard keeps the user on it because nothing was entered yet.
class EAbort : public Exception {
public:
    EAbort();
};

// What the application does with an exception that reached the top of an event handler.
using TExceptionHandler = std::function<void(std::exception_ptr error)>;

// The text an exception shows: the message of our Exception, what() of another standard
// exception, a fixed text for anything else.
QString ExceptionMessage(std::exception_ptr error);
// The default handler: the exception's message in the program's message box with the error
// icon and the default caption.
void ShowException(std::exception_ptr error);

// Hands the exception to the installed handler; EAbort goes nowhere. Never raises: a handler that fails itself is
// reported on the log, since nothing else is left to report it.
void HandleException(std::exception_ptr error) noexcept;
// Installs a handler (an empty one brings ShowException back); returns the one it replaces.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Installs a handler for its lifetime and then puts the previous one back.
class TScopedExceptionHandler {
public:
    explicit TScopedExceptionHandler(TExceptionHandler handler)
        : m_previous(SetExceptionHandler(std::move(handler)))
    {
    }
    ~TScopedExceptionHandler() { SetExceptionHandler(std::move(m_previous)); }
    TScopedExceptionHandler(const TScopedExceptionHandler&) = delete;
    TScopedExceptionHandler& operator=(const TScopedExceptionHandler&) = delete;

private:
    TExceptionHandler m_previous;
};

// Runs action; an exception it raises goes to HandleException. True when it ran through.
template <typename Action>
bool Guard(Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

// Wraps a callable so that every call runs inside Guard; meant for QObject::connect:
//   connect(button, &QPushButton::clicked, this, Guarded([this] { Apply(); }));
template <typename Function>
auto Guarded(Function function)
{
    // Constrained, so that connect() finds how many of the signal's arguments it takes.
    return [function = std::move(function)](auto&&... args)
               requires std::invocable<const Function&, decltype(args)...>
    {
        Guard([&] { function(std::forward<decltype(args)>(args)...); });
    };
}
