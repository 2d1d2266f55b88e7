/*
 * Throws exceptions of several kinds through Guard, Guarded and HandleException and checks where
 * each one ends up. By default the message lands in the message boxes recorded by
 * TFakeUserInterface; while a TScopedExceptionHandler lives, its lambda gets the exception
 * instead. Tests that look at boxes create the fake before the guarded call, and Guard's result
 * tells whether the call ran through.
 */
#include "baExceptionGuard.h"

#include "baException.h"
#include "fakeuserinterface.h"

#include <QObject>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The raise member is a plain function pointer, so only lambdas that capture nothing fit in the
// table.
struct TThrowCase {
    const char* name;
    void (*raise)();
    const char* shown;
};

// A message without an end mark gains a full stop, while "bad state!" stays as it is. A thrown int
// carries no text, so a fixed one is shown.
const TThrowCase kThrowCases[] = {
    {"our exception", [] { throw Exception(QStringLiteral("Disk is full")); }, "Disk is full."},
    {"standard exception", [] { throw std::runtime_error("bad state!"); }, "bad state!"},
    {"anything else", [] { throw 42; }, "Unknown exception."},
};

TEST(ExceptionGuard, DefaultHandlerShowsTheMessageWithTheErrorIcon)
{
    for (const TThrowCase& c : kThrowCases) {
        SCOPED_TRACE(c.name);
        // A new fake per case starts with no boxes, so index 0 is this case's box.
        TFakeUserInterface ui;
        EXPECT_FALSE(Guard(c.raise));
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.shown));
        EXPECT_EQ(ui.messageBoxes[0].flags, unsigned(mbOK | mbIconError));
    }
}

TEST(ExceptionGuard, RunsThroughWithoutAnException)
{
    TFakeUserInterface ui;
    int runs = 0;
    EXPECT_TRUE(Guard([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST(ExceptionGuard, ReplacedHandlerGetsTheExceptionAndTheDefaultReturns)
{
    TFakeUserInterface ui;
    {
        QStringList seen;
        TScopedExceptionHandler handler([&](std::exception_ptr e) { seen << ExceptionMessage(e); });
        Guard([] { throw EFileError(QStringLiteral("No access")); });
        EXPECT_EQ(seen, QStringList{QStringLiteral("No access")});
        EXPECT_TRUE(ui.messageBoxes.empty());
    }
    // The scoped handler has ended with its block, so this message has to arrive as the first box.
    Guard([] { throw Exception(QStringLiteral("Again")); });
    EXPECT_EQ(ui.messageBoxes.size(), 1u);
}

TEST(ExceptionGuard, AFailingHandlerDoesNotLetTheExceptionOut)
{
    // The handler itself throws, which neither entry point may pass on; Guard still reports the
    // failure as false.
    TScopedExceptionHandler handler([](std::exception_ptr) { throw std::logic_error("handler"); });
    EXPECT_NO_THROW(HandleException(std::make_exception_ptr(Exception(QStringLiteral("x")))));
    EXPECT_FALSE(Guard([] { throw Exception(QStringLiteral("y")); }));
}

TEST(ExceptionGuard, GuardedSlotsTakeTheArgumentsTheyWantAndKeepExceptionsInside)
{
    QStringList seen;
    TScopedExceptionHandler handler([&](std::exception_ptr e) { seen << ExceptionMessage(e); });
    QObject sender;
    QString received;
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     Guarded([&](const QString& name) { received = name; }));
    // This slot takes no argument although the signal carries the name, and its exception must not
    // leave the emitting setObjectName call.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     Guarded([] { throw Exception(QStringLiteral("slot failed")); }));
    sender.setObjectName(QStringLiteral("changed"));
    EXPECT_EQ(received, QStringLiteral("changed"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("slot failed")});
}

} // namespace

TEST(ExceptionGuard, ASilentAbortReachesNoHandler)
{
    TFakeUserInterface ui;
    QStringList seen;
    TScopedExceptionHandler handler([&](std::exception_ptr e) { seen << ExceptionMessage(e); });
    EXPECT_FALSE(Guard([] { throw EAbort(); }));
    EXPECT_TRUE(seen.isEmpty());
    // Takes the lambda out, so the second abort is checked against the message boxes too.
    SetExceptionHandler({});
    EXPECT_FALSE(Guard([] { throw EAbort(); }));
    EXPECT_TRUE(ui.messageBoxes.empty());
}
