/*
 * Checks the user interface that answers when no window system is attached: questions get a
 * harmless answer and a log line, and requests to open, start or choose something are declined.
 */
#include "cuUserInterface.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A Qt message handler is a plain function without a context argument of its own, so the captured
// texts go to a global list.
QStringList g_logged;

void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged.append(message);
}

TEST(HeadlessUserInterface, AnswersWithTheButtonThatChangesNothing)
{
    // Cancel wins where it is offered. The mbDefButton1 row shows that the default button doesn't
    // decide: the answer is still idNo.
    const std::pair<TMsgBoxFlags, TMsgBoxResult> cases[] = {
        {mbOK | mbIconError, idOK},
        {mbOKCancel, idCancel},
        {mbYesNoCancel | mbIconWarning, idCancel},
        {mbYesNo | mbDefButton1, idNo},
        {mbRetryCancel, idCancel},
        {mbAbortRetryIgnore, idAbort},
    };
    TUserInterface& ui = UserInterface();
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    for (const auto& [flags, answer] : cases)
        EXPECT_EQ(ui.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), flags, false), answer) << flags;
    qInstallMessageHandler(previous);
    // Nobody sees a headless box, so its text goes to the log.
    EXPECT_EQ(g_logged.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(g_logged.value(0), QStringLiteral("caption: text"));
}

TEST(HeadlessUserInterface, ShowsAndStartsNothing)
{
    TUserInterface& ui = UserInterface();
    EXPECT_FALSE(ui.ActiveWindowStaysOnTop());
    EXPECT_FALSE(ui.OpenUrl(QUrl(QStringLiteral("https://example.com"))));
    // "true" is a standard Unix command, so the false result doesn't come from a missing program.
    EXPECT_FALSE(ui.StartProgram(QStringLiteral("true"), {}));
    EXPECT_TRUE(ui.ChooseProgram(QStringLiteral("/tmp/x")).isEmpty());
    QString folder = QStringLiteral("/tmp");
    EXPECT_FALSE(ui.BrowseForFolder(QStringLiteral("Folder"), QString(), folder));
    EXPECT_EQ(folder, QStringLiteral("/tmp"));

    // The cursor is remembered even though nothing shows it.
    ui.SetScreenCursor(crHourGlass);
    EXPECT_EQ(ui.ScreenCursor(), crHourGlass);
    ui.SetScreenCursor(crDefault);
}

} // namespace
