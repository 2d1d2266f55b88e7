/*
 * Drives a number edit through its setters and through synthetic keys and mouse events, then
 * compares the text it ends up with. A table of values runs on edits that are never shown, one
 * fresh edit per row. The fixture tests work on a shown, active window, with themes on and off,
 * because focus and mouse repeat need live widgets; the keyboard tests reuse that fixture with
 * themes on. Beeps are counted by a fake user interface, and messages of caught exceptions collect
 * in a list.
 */
#include "baNumEdit.h"

#include "baExceptionGuard.h"
#include "baThemes.h"
#include "fakeuserinterface.h"
#include "testinput.h"

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace TestInput;

constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();

// The upper limit is applied before the lower one, so with limits 20 and 10 the value 50 first
// drops to 10 and then rises to 20. Equal limits switch the clamping off, whatever number they
// share.
TEST(ClampInt64, LimitsWithMaxFirstAndEqualLimitsMeanNone)
{
    EXPECT_EQ(ClampInt64(50, 0, 10), 10);
    EXPECT_EQ(ClampInt64(-5, 0, 10), 0);
    EXPECT_EQ(ClampInt64(7, 0, 10), 7);
    EXPECT_EQ(ClampInt64(-123, 0, 0), -123);
    EXPECT_EQ(ClampInt64(kMin64, 5, 5), kMin64);
    // Min wins when the limits cross.
    EXPECT_EQ(ClampInt64(50, 20, 10), 20);
    EXPECT_EQ(ClampInt64(0, 20, 10), 20);
}

enum TStep { stNone, stUp, stDown, stPageUp, stPageDown };

// One row: limits, increment and options set up the edit, text is put in raw, step is performed
// and expected is the text afterwards. Setting min and max both to 0 lifts the limits.
struct TValueCase {
    const char* name;
    qint64 min, max, increment;
    TNumberEditOptions options;
    QString text;
    TStep step;
    QString expected;
};

// Steps as the keys give them, on an edit without the focus: the text is normalised too.
TEST(IntegerEdit, ValuesAndSteps)
{
    const QString max32 = QStringLiteral("2147483647");
    const QString min32 = QStringLiteral("-2147483648");
    // A step adds or subtracts first and rounds toward zero afterwards: with increment 5 the value
    // 7 goes up to 12 and then 10, down to 2 and then 0, and -7 goes down to -12 and then -10. A
    // roller wraps when a step would pass a limit, not when it lands on it: 95 goes to 100, and
    // the next step from 100 gives 0. A page step is ten increments, so 100 with increment 3
    // becomes 130.
    const TValueCase cases[] = {
        {"no number reads as 0", 0, 100, 1, {}, QStringLiteral("abc"), stNone, QStringLiteral("0")},
        {"no number reads as the clamped 0", 5, 100, 1, {}, QStringLiteral("abc"), stNone, QStringLiteral("5")},
        {"out of range is clamped", 0, 100, 1, {}, QStringLiteral("250"), stNone, QStringLiteral("100")},
        {"equal limits keep any number", 0, 0, 1, {}, QStringLiteral("-9000000000"), stNone,
         QStringLiteral("-9000000000")},
        {"a number too long for 64 bits reads as 0", 0, 0, 1, {}, QStringLiteral("99999999999999999999"), stNone,
         QStringLiteral("0")},
        {"up at the top stays", -2147483648LL, 2147483647LL, 1, {}, max32, stUp, max32},
        {"up at the top rolls", -2147483648LL, 2147483647LL, 1, eoRoller, max32, stUp, min32},
        {"down at the bottom rolls", -2147483648LL, 2147483647LL, 1, eoRoller, min32, stDown, max32},
        {"rounded up", 0, 100, 5, eoButtonsRound, QStringLiteral("7"), stUp, QStringLiteral("10")},
        {"rounded down", 0, 100, 5, eoButtonsRound, QStringLiteral("7"), stDown, QStringLiteral("0")},
        {"rounded toward zero", -100, 100, 5, eoButtonsRound, QStringLiteral("-7"), stDown, QStringLiteral("-10")},
        {"roller steps onto the top", 0, 100, 5, eoRoller, QStringLiteral("95"), stUp, QStringLiteral("100")},
        {"roller rolls from the top", 0, 100, 5, eoRoller, QStringLiteral("100"), stUp, QStringLiteral("0")},
        {"page keys step ten times", 0, 1000, 3, {}, QStringLiteral("100"), stPageUp, QStringLiteral("130")},
        {"page down", 0, 1000, 3, {}, QStringLiteral("100"), stPageDown, QStringLiteral("70")},
        {"page down clamps", 0, 1000, 3, {}, QStringLiteral("10"), stPageDown, QStringLiteral("0")},
        // Steps saturate at the ends of the 64-bit range instead of overflowing.
        {"up saturates", 0, 0, kMax64 / 2, {}, QString::number(kMax64 - 1), stPageUp, QString::number(kMax64)},
        {"down saturates", 0, 0, kMax64 / 2, {}, QString::number(kMin64 + 1), stPageDown, QString::number(kMin64)},
        {"the roller test saturates", kMin64, kMax64, kMax64, eoRoller, QStringLiteral("5"), stPageUp,
         QString::number(kMin64)},
        {"no increment does not divide", 0, 100, 0, eoButtonsRound, QStringLiteral("7"), stUp, QStringLiteral("7")},
    };
    for (const TValueCase& c : cases) {
        TIntegerEdit edit;
        edit.SetMinValue(c.min);
        edit.SetMaxValue(c.max);
        edit.SetIncrement(c.increment);
        edit.SetOptions(c.options);
        // Set through setText() because SetValue() takes a number and clamps it; the raw text
        // stays unparsed or out of range until the check or the step reads it.
        edit.setText(c.text);
        switch (c.step) {
        case stNone: edit.CheckValue(); break;
        case stUp: KeyClick(&edit, Qt::Key_Up); break;
        case stDown: KeyClick(&edit, Qt::Key_Down); break;
        case stPageUp: KeyClick(&edit, Qt::Key_PageUp); break;
        case stPageDown: KeyClick(&edit, Qt::Key_PageDown); break;
        }
        EXPECT_EQ(edit.text(), c.expected) << c.name;
    }
}

TEST(IntegerEdit, StartsAtZeroAndSetValueClamps)
{
    TIntegerEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_EQ(edit.Increment(), 1);
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 2147483647);
    edit.SetValue(-5);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.SetMinValue(-10);
    edit.SetValue(-5);
    EXPECT_EQ(edit.text(), QStringLiteral("-5"));
    EXPECT_EQ(edit.Value(), -5);
}

TEST(IntegerEdit, OnlyNumberCharactersAreValid)
{
    TIntegerEdit edit;
    for (const QChar c : QStringLiteral("+-0123456789\b\t\x1b")) EXPECT_TRUE(edit.IsValidChar(c)) << int(c.unicode());
    // The Arabic-Indic zero U+0660 is a digit in Unicode, so a test with QChar::isDigit() would
    // let it in. The decimal point and the exponent letters are refused because the edit holds
    // whole numbers.
    for (const QChar c : QStringLiteral("\r a.,eE\x7f\u00e9\u0660\u4e00")) EXPECT_FALSE(edit.IsValidChar(c)) << int(c.unicode());
}

class IntegerEditTest : public testing::TestWithParam<bool> {
protected:
    IntegerEditTest() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); })
    {
        // Themes are switched before the widgets exist, so that they are created in the mode under
        // test.
        SetThemesEnabled(GetParam());
        auto* layout = new QVBoxLayout(&window);
        edit = new TIntegerEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetMaxValue(100);
        edit->SetValue(50);
        window.resize(200, 100);
        window.show();
        // Qt gives keyboard focus just to widgets of the active window; without this setFocus()
        // and hasFocus() would not work as the tests need.
        QApplication::setActiveWindow(&window);
    }
    // The theme switch outlives the fixture, so the classic run has to turn it on again for the
    // tests that follow.
    ~IntegerEditTest() override { SetThemesEnabled(true); }

    QPoint Centre(TSpinButton button) const { return edit->SpinButtonRect(button).center(); }

    TFakeUserInterface ui;
    QStringList errors;
    QWidget window;
    TIntegerEdit* edit;
    QLineEdit* other;

private:
    // Last member, so it is destroyed first: its callback appends to errors and must not be left
    // when that list is gone.
    TScopedExceptionHandler m_handler;
};

TEST_P(IntegerEditTest, TheButtonsSitAtTheRightEdgeInTheTextsMargin)
{
    const QRect up = edit->SpinButtonRect(sbUp);
    const QRect down = edit->SpinButtonRect(sbDown);
    ASSERT_FALSE(up.isEmpty());
    ASSERT_FALSE(down.isEmpty());
    EXPECT_LE(up.bottom(), down.top());
    EXPECT_GT(up.left(), edit->width() / 2);
    EXPECT_LE(up.right(), edit->width() - 1);
    // The margin must cover the buttons, or a long number would run under them.
    EXPECT_GE(edit->textMargins().right(), up.width());
    EXPECT_EQ(edit->SpinButtonAt(up.center()), sbUp);
    EXPECT_EQ(edit->SpinButtonAt(down.center()), sbDown);
    EXPECT_EQ(edit->SpinButtonAt(QPoint(3, edit->height() / 2)), sbNone);

    edit->SetOptions(eoNoButtons);
    EXPECT_TRUE(edit->SpinButtonRect(sbUp).isEmpty());
    EXPECT_EQ(edit->textMargins().right(), 0);
    EXPECT_EQ(edit->SpinButtonAt(up.center()), sbNone);
}

// Right to left the buttons move to the left edge and the number stays in sight beside them.
TEST_P(IntegerEditTest, TheNumberShowsBesideTheButtonsInBothDirections)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget box;
        box.setLayoutDirection(direction);
        auto* number = new TIntegerEdit(&box);
        number->setGeometry(10, 10, 120, edit->height());
        box.show();
        const QRect buttons = number->SpinButtonRect(sbUp) | number->SpinButtonRect(sbDown);
        ASSERT_FALSE(buttons.isEmpty());
        EXPECT_EQ(buttons.center().x() < number->width() / 2, direction == Qt::RightToLeft) << direction;
        EXPECT_EQ(number->SpinButtonAt(number->SpinButtonRect(sbUp).center()), sbUp) << direction;
        // What the number adds to the picture lies beside the buttons.
        number->setText(QString());
        // An empty text leaves no digits, while SetValue() would at least draw a 0; the pixels
        // that differ in the second grab are therefore the number 88.
        const QImage blank = number->grab().toImage();
        number->SetValue(88);
        const QImage shown = number->grab().toImage();
        int textPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != blank.pixel(x, y)) {
                    EXPECT_FALSE(buttons.contains(x, y)) << direction << " " << x << "," << y;
                    ++textPixels;
                }
        // Without a minimum the loop would also pass when no number was drawn at all.
        EXPECT_GT(textPixels, 10) << direction;
    }
}

TEST_P(IntegerEditTest, ClicksStepAndTakeTheFocus)
{
    other->setFocus();
    MouseClick(edit, Centre(sbUp));
    EXPECT_EQ(edit->text(), QStringLiteral("51"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->PressedButton(), sbNone);
    MouseClick(edit, Centre(sbDown));
    MouseClick(edit, Centre(sbDown));
    EXPECT_EQ(edit->text(), QStringLiteral("49"));
    // The second press of a double click steps as well.
    MouseDoubleClick(edit, Centre(sbUp));
    EXPECT_EQ(edit->text(), QStringLiteral("51"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_P(IntegerEditTest, AHeldButtonRepeatsWhileThePointerStaysOnIt)
{
    MousePress(edit, Centre(sbUp));
    EXPECT_EQ(edit->PressedButton(), sbUp);
    // One press alone gives 51, so reaching 53 takes the repeat; the 3000 limits the wait if it
    // does not come.
    EXPECT_TRUE(WaitFor([&] { return edit->Value() >= 53; }, 3000));
    // Off the button the repeat pauses.
    MouseMove(edit, QPoint(2, 2), Qt::LeftButton);
    EXPECT_FALSE(edit->PressedButtonHot());
    const qint64 paused = edit->Value();
    Wait(300);
    EXPECT_EQ(edit->Value(), paused);
    MouseRelease(edit, QPoint(2, 2));
    EXPECT_EQ(edit->PressedButton(), sbNone);
}

TEST_P(IntegerEditTest, AReadOnlyEditIgnoresItsButtonsButNotItsKeys)
{
    edit->setReadOnly(true);
    MouseClick(edit, Centre(sbUp));
    EXPECT_EQ(edit->text(), QStringLiteral("50"));
    KeyClick(edit, Qt::Key_Up);
    KeyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(edit->text(), QStringLiteral("61"));
    edit->SetOptions(eoButtonsNotReadOnly);
    MouseClick(edit, Centre(sbUp));
    EXPECT_EQ(edit->text(), QStringLiteral("62"));
}

TEST_P(IntegerEditTest, ModifiersDoNotKeepTheKeysFromStepping)
{
    edit->setFocus();
    KeyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    KeyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    KeyClick(edit, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("40"));
}

INSTANTIATE_TEST_SUITE_P(ThemedAndClassic, IntegerEditTest, testing::Bool());

using IntegerEditKeys = IntegerEditTest;
// The alias gives the same fixture a second suite name, so these tests can be instantiated for the
// themed state alone.
INSTANTIATE_TEST_SUITE_P(Themed, IntegerEditKeys, testing::Values(true));

TEST_P(IntegerEditKeys, OnlyNumberCharactersCanBeTypedOthersBeep)
{
    edit->setFocus();
    edit->selectAll();
    TypeText(edit, QStringLiteral("-1a2 3"));
    EXPECT_EQ(edit->text(), QStringLiteral("-123"));
    // The letter and the space beep and are dropped; the minus sign is accepted although the
    // minimum is 0.
    EXPECT_EQ(ui.beeps, 2);
    // Backspace is no typing.
    KeyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("-12"));
    EXPECT_EQ(ui.beeps, 2);
    // Out of range while focused: the text stays until the focus leaves.
    EXPECT_EQ(edit->Value(), 0);
    // Value() clamps -12 to the minimum 0 in its result and does not rewrite the text, so typing
    // can pass through numbers that are out of range.
    EXPECT_EQ(edit->text(), QStringLiteral("-12"));
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}

TEST_P(IntegerEditKeys, EnterIsRefusedWithABeepUnlessADefaultButtonTakesIt)
{
    edit->setFocus();
    KeyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ui.beeps, 1);

    QDialog dialog;
    auto* inDialog = new TIntegerEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    ok->move(0, 40);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    dialog.show();
    inDialog->setFocus();
    KeyClick(inDialog, Qt::Key_Return);
    // The counter runs on from the first part: still 1 means the dialog's edit passed Return on
    // without a beep, and accepted shows that the OK button got it.
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(accepted, 1);
}

} // namespace
