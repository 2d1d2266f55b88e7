/*
 * Checks how message boxes and the mouse cursor are carried out with Qt. Message-box flags become
 * buttons, a default and an icon, overlong runs in the text get zero-width spaces as places to
 * wrap, and a button is turned back into a result. The cursor goes through a TQtUserInterface
 * installed with SetUserInterface: waits nest, a modal window lays the arrow over them, and the
 * object's end takes its cursor away. Qt's override cursor is shared by the whole application, so
 * each cursor test leaves it unset for the next.
 */
#include "baQtUserInterface.h"

#include "cuUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One row: the flags to pass and what the box must then have. defaultButton is the expected button
// itself, not its position.
struct TBoxCase {
    TMsgBoxFlags flags;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
};

// The default flags count in the order of the group's name: the third of mbYesNoCancel is Cancel,
// the second of mbAbortRetryIgnore is Retry. Without such a flag the first button is the default.
// A position the group does not have also falls back to the first: mbRetryCancel with mbDefButton3
// gives Retry.
TEST(QtMessageBox, ButtonsIconAndDefaultFromTheFlags)
{
    const TBoxCase cases[] = {
        {mbOK, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        {mbOKCancel | mbIconWarning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Warning},
        {mbYesNo | mbIconQuestion | mbDefButton2, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         QMessageBox::Question},
        {mbYesNoCancel | mbIconWarning | mbDefButton3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Cancel, QMessageBox::Warning},
        {mbAbortRetryIgnore | mbIconError | mbDefButton2,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry, QMessageBox::Critical},
        {mbRetryCancel | mbIconInformation | mbDefButton3, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry, QMessageBox::Information},
    };
    for (const TBoxCase& c : cases) {
        const auto box = CreateMessageBox(QStringLiteral("Text."), QStringLiteral("Caption"), c.flags, false, nullptr);
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.flags;
        // defaultButton returns a push button, which standardButton turns into the enum value the
        // row holds.
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.flags;
        EXPECT_EQ(box->icon(), c.icon) << c.flags;
        // Creating a box does not show it; the caller decides when it appears.
        EXPECT_FALSE(box->isVisible());
    }
}

// With Qt's automatic text format the tags would be read as markup and vanish; as plain text they
// appear as written. The fourth argument sets the stay-on-top hint, and the second box shows that
// the hint is absent without it.
TEST(QtMessageBox, PlainTextCaptionAndStayOnTop)
{
    const auto box = CreateMessageBox(QStringLiteral("<b>x</b>"), QStringLiteral("Quillery"), mbOK, true, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quillery"));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const auto plain = CreateMessageBox(QStringLiteral("x"), QString(), mbOK, false, nullptr);
    EXPECT_FALSE(plain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// A run without a place to end a line gets one after each character where it is too wide; a
// path already has places after its folder separators, and short words stay whole.
TEST(QtMessageBox, LongRunsGetPlacesToBreak)
{
    const QFontMetrics metrics(QApplication::font());
    // Twenty x wide: the 44 characters of the name run past it, while the longest piece of the
    // path between two slashes, "documents/", has 10 characters and fits.
    const int width = metrics.horizontalAdvance(QStringLiteral("x")) * 20;
    // Builds the expected text with a bar between each two characters. The name is passed together
    // with the blank after it, so that a mark is also expected behind its last letter.
    const auto spaced = [](const QString& text) {
        QStringList characters;
        for (const QChar c : text) characters.append(c);
        return characters.join(u'|');
    };
    const QString name = QString(40, u'n') + QStringLiteral(".csv");
    const QString path = QStringLiteral("/home/anna/documents/tables/lists/");
    struct Case {
        QString text;
        QString expected; // '|' for the zero-width spaces
    };
    const Case cases[] = {
        {QStringLiteral("Short words stay as they are."), QStringLiteral("Short words stay as they are.")},
        {"Open " + path + "?", "Open " + path + "?"},
        {"Open " + name + " now", "Open " + spaced(name + QLatin1Char(' ')) + "now"},
    };
    for (const Case& c : cases) {
        const QString broken = WithLineBreakOpportunities(c.text, metrics, width);
        // replace and remove change the string they are called on, so each gets a copy. The first
        // check shows where the marks are, the second that nothing else in the text changed.
        EXPECT_EQ(QString(broken).replace(u'\u200B', u'|'), c.expected);
        EXPECT_EQ(QString(broken).remove(u'\u200B'), c.text);
    }
}

// A file name of 195 characters without blanks wraps inside the box, its end in sight.
TEST(QtMessageBox, ALongFileNameWrapsInsideTheBox)
{
    const QString name = QStringLiteral("/home/anna/") + QString(180, u'a') + QStringLiteral(".csv");
    const QString text = QStringLiteral("File not found: ") + name;
    const auto box = CreateMessageBox(text, QStringLiteral("Quillery"), mbOK | mbIconError, false, nullptr);
    box->show();
    // Lets the layout give the label its size before it is measured.
    QApplication::processEvents();
    // Qt's own object name for the label that holds the message text.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->geometry().right(), box->width());
    // Measures the text wrapped at the label's width, with 100000 as a height it does not reach. A
    // run that could not break would come out wider than the label; too many lines would come out
    // higher, with the end cut off.
    const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                             Qt::TextWordWrap, label->text());
    EXPECT_LE(wrapped.width(), label->width());
    EXPECT_LE(wrapped.height(), label->height());
}

// The places to wrap are for the eye only: a name copied from the box is the real name, and a
// zero-width space of the message itself stays.
TEST(QtMessageBox, TextCopiedFromTheBoxHasNoAddedBreakMarks)
{
    const QString name = QStringLiteral("/home/anna/") + QString(180, u'a') + QStringLiteral(".csv");
    const QString marked = QStringLiteral("x\u200By ") + name;
    struct Case {
        QString text;
        QString expected;
    };
    // The no-break space in the second row comes out of the clipboard as an ordinary blank. The
    // last row has a zero-width space of its own before the long name, so a copy that dropped
    // every such character would fail it.
    const Case cases[] = {
        {QStringLiteral("File not found: ") + name, QStringLiteral("File not found: ") + name},
        {QStringLiteral("Cannot open ") + name + QStringLiteral("\n1\u00A0000 records"),
         QStringLiteral("Cannot open ") + name + QStringLiteral("\n1 000 records")},
        {marked, marked},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        const auto box = CreateMessageBox(c.text, QStringLiteral("Quillery"), mbOK | mbIconError, false, nullptr);
        box->show();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Without added marks the copy would equal the message anyway and prove nothing. The row
        // with a mark of its own is left out of this check.
        if (!c.text.contains(u'\u200B')) ASSERT_NE(label->text(), c.text) << "no places to wrap were added";
        // Selects everything, added marks included, and copies with the keys a user presses, so
        // the label's handling of Ctrl+C is what gets tested.
        label->setSelection(0, int(label->text().size()));
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), c.expected);
    }
}

// NoButton, where no button was chosen, counts as Cancel.
TEST(QtMessageBox, ResultOfEachButton)
{
    const std::pair<QMessageBox::StandardButton, TMsgBoxResult> cases[] = {
        {QMessageBox::Ok, idOK},       {QMessageBox::Cancel, idCancel}, {QMessageBox::Abort, idAbort},
        {QMessageBox::Retry, idRetry}, {QMessageBox::Ignore, idIgnore}, {QMessageBox::Yes, idYes},
        {QMessageBox::No, idNo},       {QMessageBox::NoButton, idCancel},
    };
    for (const auto& [button, result] : cases) EXPECT_EQ(MessageBoxResult(button), result) << button;
}

// CustomCursor stands for no override at all. The tests set no custom cursor, so the two cannot be
// confused.
Qt::CursorShape OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::CustomCursor;
}

TEST(QtUserInterface, BusyCursorIsOneApplicationOverride)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    TQtUserInterface ui;
    SetUserInterface(&ui);
    SetScreenCursor(crIBeam);
    EXPECT_EQ(OverrideShape(), Qt::IBeamCursor);
    // Waits are counted: the first EndWait leaves one open and the wait cursor stays, the second
    // brings back the I-beam set before them.
    BeginWait();
    BeginWait();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    EndWait();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    EndWait();
    EXPECT_EQ(OverrideShape(), Qt::IBeamCursor);
    SetScreenCursor(crDefault);
    // Qt keeps override cursors on a stack, so an entry pushed for each change and not popped
    // would still show here.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SetUserInterface(nullptr);
}

// A modal window shows the arrow over a cursor of ours; a cursor set while it is up (a
// control that lost the keyboard to it puts back its own, also past the wait) shows once it
// closes, and the window's arrow stays meanwhile.
TEST(QtUserInterface, AModalWindowShowsTheArrowWhateverIsSetMeanwhile)
{
    // After is the cursor expected once the modal scope ends, with the wait still open;
    // CustomCursor means none, as OverrideShape reports it. The first row sets the hourglass,
    // which is what the wait shows already, so nothing changes.
    const struct {
        const char* Name;
        TCursor SetMeanwhile;
        Qt::CursorShape After;
    } cases[] = {
        {"nothing set", crHourGlass, Qt::WaitCursor},
        {"the default", crDefault, Qt::CustomCursor},
        {"another cursor", crIBeam, Qt::IBeamCursor},
    };
    for (const auto& c : cases) {
        TQtUserInterface ui;
        SetUserInterface(&ui);
        BeginWait();
        {
            // Its lifetime plays the part of the modal window: the arrow comes with construction,
            // and the end of the block lets the cursor underneath through.
            const TArrowWhileModal modal;
            EXPECT_EQ(OverrideShape(), Qt::ArrowCursor) << c.Name;
            ui.SetScreenCursor(c.SetMeanwhile);
            // The arrow, or no cursor of ours: the window's own arrow.
            EXPECT_TRUE(OverrideShape() == Qt::ArrowCursor || OverrideShape() == Qt::CustomCursor) << c.Name;
        }
        EXPECT_EQ(OverrideShape(), c.After) << c.Name;
        // Ends the wait begun above and clears what is left, so that the next row starts without
        // an override.
        EndWait();
        ui.SetScreenCursor(crDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.Name;
        SetUserInterface(nullptr);
    }
}

// The object goes while it is still installed. After that UserInterface has to answer without it:
// with the default cursor, and with false from OpenUrl.
TEST(QtUserInterface, DestructionRestoresTheCursorAndUninstalls)
{
    {
        TQtUserInterface ui;
        SetUserInterface(&ui);
        ui.SetScreenCursor(crHandPoint);
        EXPECT_EQ(OverrideShape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(UserInterface().ScreenCursor(), crDefault);
    EXPECT_FALSE(UserInterface().OpenUrl(QUrl(QStringLiteral("https://example.com"))));
}

TEST(QtUserInterface, TopmostFollowsTheActiveWindow)
{
    TQtUserInterface ui;
    QWidget window(nullptr, Qt::WindowStaysOnTopHint);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(ui.ActiveWindowStaysOnTop());
    // Changing a window flag hides the window in Qt, so it is shown and made active again before
    // the second question.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_FALSE(ui.ActiveWindowStaysOnTop());
}

} // namespace
