/*
 * Tests a line edit with an optional side button and a drop-down list, in two layers. The first
 * group calls free functions and a button state object directly, with plain values, and pins down
 * matching, row counts, list placement and button states. The second group puts the real edit into
 * a shown dialog next to another field and a label, sends it keys and mouse events, and reads back
 * text, focus, list and event counts. The fixture wires the edit's events to a counting object and
 * collects messages of exceptions, so a test can check that an event ran and in which state. The
 * list exists while it is dropped down, so tests open it before they ask for its rows.
 */
#include "baComEdit.h"

#include "baException.h"
#include "cuSystemColors.h"
#include "testinput.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace TestInput;

// ---- The logic beneath the edit ----

TEST(ComEditLogic, ItemsBeginWithTheTextFoldingOnlyTheLettersAToZ)
{
    struct TCase {
        const char* item;
        const char* text;
        bool begins;
    };
    // Case is folded for A to Z alone: "STRA" matches "Straße", but "äp" does not match "Äpfel"
    // while "Äp" does. An empty text begins every item, which is what makes an empty edit show the
    // whole list.
    const TCase cases[] = {
        {"Apple", "ap", true},    {"apple", "APPLE", true}, {"ap", "apple", false},
        {"Pear", "", true},       {"Äpfel", "äp", false},   {"Äpfel", "Äp", true},
        {"Straße", "STRA", true}, {"x-ray", "X-", true},    {"Berlin", "Bern", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ItemBeginsWith(QString::fromUtf8(c.item), QString::fromUtf8(c.text)), c.begins)
            << c.item << " / " << c.text;
}

TEST(ComEditLogic, FilterKeepsTheOrderAndEverythingForAnEmptyText)
{
    const QStringList items{"Berlin", "Hamburg", "bern", "Bremen"};
    EXPECT_EQ(FilterItems(items, QString()), items);
    EXPECT_EQ(FilterItems(items, QStringLiteral("BER")), (QStringList{"Berlin", "bern"}));
    EXPECT_TRUE(FilterItems(items, QStringLiteral("Z")).isEmpty());
}

TEST(ComEditLogic, TypingLeavesNothingToChooseOnlyForNoItemOrTheExactText)
{
    // The first argument is the list after filtering. One remaining item counts as nothing to
    // choose only when it equals the text exactly: with "berlin" typed, accepting "Berlin" would
    // still change the case, so the list has a use.
    EXPECT_TRUE(FilterLeavesNothingToChoose({}, QStringLiteral("a")));
    EXPECT_TRUE(FilterLeavesNothingToChoose({"Berlin"}, QStringLiteral("Berlin")));
    EXPECT_FALSE(FilterLeavesNothingToChoose({"Berlin"}, QStringLiteral("berlin")));
    EXPECT_FALSE(FilterLeavesNothingToChoose({"Berlin", "Bern"}, QStringLiteral("Ber")));
}

TEST(ComEditLogic, TheListSelectsTheTextsItemElseTheFirst)
{
    // The match here is for the whole item and ignores case, so "two" finds "Two" at row 1.
    // Unknown and empty texts fall back to row 0, and -1 is the answer when there is no row at
    // all.
    const QStringList items{"one", "Two", "three"};
    EXPECT_EQ(DropDownSelection(items, QStringLiteral("two")), 1);
    EXPECT_EQ(DropDownSelection(items, QStringLiteral("four")), 0);
    EXPECT_EQ(DropDownSelection(items, QString()), 0);
    EXPECT_EQ(DropDownSelection({}, QStringLiteral("x")), -1);
}

TEST(ComEditLogic, RowsFollowTheItemsOnlyWithAutoHeight)
{
    // With auto height the row count is the item count held between 1 and 12: 0 gives 1, so an
    // empty list still has a visible row, and 20 gives 12. Without it the list has 12 rows even
    // for 3 items.
    EXPECT_EQ(DropDownRows(3, true), 3);
    EXPECT_EQ(DropDownRows(0, true), 1);
    EXPECT_EQ(DropDownRows(20, true), 12);
    EXPECT_EQ(DropDownRows(3, false), 12);
}

TEST(ComEditLogic, TheListOpensBelowTheEditOrAboveItAtTheScreensEnd)
{
    // The arguments are the edit's top and height, the list's height and the screen's end. Below
    // means top + height - 1, so the list covers the edit's last pixel row: 100 + 20 - 1 = 119.
    EXPECT_EQ(DropDownTop(100, 20, 200, 600), 119);
    EXPECT_EQ(DropDownTop(380, 20, 200, 600), 399); // 399 + 200 = 599 still fits
    // Below would start at 409 and end at 609, past 600, so the list goes above the edit: 390 -
    // 200 = 190.
    EXPECT_EQ(DropDownTop(390, 20, 200, 600), 190);
}

TEST(ComEditLogic, ArrowsStepThroughTheItemsWithinTheirEnds)
{
    // The last argument is true for down. A text that is no item leads to row 0 in both
    // directions; a known one is found without regard to case and moves one row, stopping at the
    // ends: "C" is the last row, so down stays at 2.
    const QStringList items{"a", "B", "c"};
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("x"), false), 0);
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("x"), true), 0);
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("b"), false), 0);
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("b"), true), 2);
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("C"), true), 2);
    EXPECT_EQ(ArrowSelection(items, QStringLiteral("a"), false), 0);
    EXPECT_EQ(ArrowSelection({}, QStringLiteral("a"), true), -1);
}

TEST(ComEditLogic, TheButtonShowsByKindOptionFocusAndPointer)
{
    // A simple edit has no button whatever the flags say. The other kinds show it unless
    // eoHideButton is set, and then either of the two flags, focus or pointer, is enough.
    EXPECT_FALSE(SideButtonVisible(ekSimple, {}, true, true));
    EXPECT_TRUE(SideButtonVisible(ekEllipsis, {}, false, false));
    EXPECT_FALSE(SideButtonVisible(ekDropDown, eoHideButton, false, false));
    EXPECT_TRUE(SideButtonVisible(ekDropDown, eoHideButton, true, false));
    EXPECT_TRUE(SideButtonVisible(ekCustom, eoHideButton, false, true));
}

TEST(ComEditLogic, EllipsisDotsSitInTheMiddleAndMoveWhenPushed)
{
    // The three dots are 2 pixels wide and 4 apart, 10 pixels in all. In a width of 16 that leaves
    // 3 on the left, so they start at 10 + 3 = 13; vertically (20 - 2) / 2 = 9. Pushing moves each
    // by one pixel right and down, and a 5 by 5 button gets dots of a single pixel.
    const QRect rect(10, 0, 16, 20);
    EXPECT_EQ(EllipsisDots(rect, false), (QList<QRect>{QRect(13, 9, 2, 2), QRect(17, 9, 2, 2), QRect(21, 9, 2, 2)}));
    EXPECT_EQ(EllipsisDots(rect, true)[1], QRect(18, 10, 2, 2));
    EXPECT_EQ(EllipsisDots(QRect(0, 0, 5, 5), false)[0].size(), QSize(1, 1));
}

TEST(ComEditLogic, SideButtonPressTrackAndRelease)
{
    const QRect rect(80, 0, 16, 20);
    // The button object keeps no rectangle of its own: each call gets it together with the point.
    // SetVisible and Move return whether something changed, which tells the caller when a repaint
    // is needed.
    TSideButton button;
    EXPECT_FALSE(button.Press(rect, QPoint(85, 5))); // not visible
    ASSERT_TRUE(button.SetVisible(true));
    EXPECT_FALSE(button.SetVisible(true));
    EXPECT_FALSE(button.Press(rect, QPoint(10, 5)));
    // The point lies over the button, but no press was accepted before, so the release must not
    // count as a click.
    EXPECT_EQ(button.Release(rect, QPoint(85, 5)), TSideButton::brNotPressed);

    EXPECT_TRUE(button.Press(rect, QPoint(85, 5)));
    EXPECT_TRUE(button.Pushed());
    EXPECT_EQ(button.ThemedState(true, true), tsPressed);
    // Leaving the button while it is held changes its pushed state, so Move returns true. The next
    // point is outside as well and changes nothing. The button stays pressed but not pushed, which
    // is why its themed state falls back to hot or normal.
    EXPECT_TRUE(button.Move(rect, QPoint(10, 5)));
    EXPECT_FALSE(button.Move(rect, QPoint(12, 5)));
    EXPECT_FALSE(button.Pushed());
    EXPECT_EQ(button.ThemedState(true, true), tsHot);
    EXPECT_EQ(button.ThemedState(true, false), tsNormal);
    // Released outside: the press ends without a click. The caller can tell this from
    // brNotPressed, where the press never belonged to the button.
    EXPECT_EQ(button.Release(rect, QPoint(10, 5)), TSideButton::brReleased);
    EXPECT_FALSE(button.Pressed());

    button.Press(rect, QPoint(85, 5));
    // Disabled outranks pushed, even while the press is still held.
    EXPECT_EQ(button.ThemedState(false, true), tsDisabled);
    EXPECT_EQ(button.Release(rect, QPoint(90, 10)), TSideButton::brClicked);
}

TEST(ComEditLogic, EachKindHasItsThemedPart)
{
    EXPECT_EQ(ThemedPartOf(ekDropDown), tbComboDropDown);
    EXPECT_EQ(ThemedPartOf(ekDropRight), tbScrollArrowRight);
    EXPECT_EQ(ThemedPartOf(ekEllipsis), tbPushButton);
    EXPECT_EQ(ThemedPartOf(ekCustom), tbPushButton);
}

// ---- The edit ----

struct TEvents {
    int buttonClicks = 0;
    int closeUps = 0;
    int dropDowns = 0;
    // Copied inside the event, so a test can see whether the accepted item was already in the edit
    // when OnCloseUp ran.
    QString textAtCloseUp;
    bool raiseOnClick = false;

    void ButtonClick(QObject*)
    {
        ++buttonClicks;
        // The count goes up before the throw, so a click that fails is still counted.
        if (raiseOnClick) throw Exception(QStringLiteral("click failed"));
    }
    void CloseUp(QObject* sender)
    {
        ++closeUps;
        // The cast relies on the sender being the edit; the fixture connects this handler to
        // nothing else.
        textAtCloseUp = static_cast<TComEdit*>(sender)->text();
    }
    void DropDown(QObject*) { ++dropDowns; }
};

// Shows a dialog with the edit focused and five items loaded, three of which begin with "B" and
// two with "H". The member order matters: events is declared before window and so outlives the
// edit that calls it, and m_handler comes last, so errors exists for as long as the handler may
// write to it.
class ComEditTest : public testing::Test {
protected:
    ComEditTest() : m_handler([this](std::exception_ptr e) { errors << ExceptionMessage(e); })
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TComEdit(&window);
        other = new QLineEdit(&window);
        label = new QLabel(QStringLiteral("label"), &window);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(label);
        edit->SetOnButtonClick(TNotifyEvent::Make<&TEvents::ButtonClick>(&events));
        edit->SetOnCloseUp(TNotifyEvent::Make<&TEvents::CloseUp>(&events));
        edit->SetOnDropDown(TNotifyEvent::Make<&TEvents::DropDown>(&events));
        edit->SetItems({"Berlin", "Bern", "Bremen", "Hamburg", "Hannover"});
        window.resize(300, 200);
        window.move(50, 50);
        window.show();
        // The edit can take the focus at once only in the active window, and many tests depend on
        // it having the focus from the start.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    // A closed list is deleted through the event loop. Running those deletions here frees it while
    // the window and the edit still exist, and leaves nothing pending for the next test.
    ~ComEditTest() override { DeleteLaterNow(); }

    QPoint ButtonCentre() const { return edit->ButtonRect().center(); }
    // The point is in the coordinates of the list's viewport, so mouse events using it must go to
    // the viewport. The list has to be down.
    QPoint ItemCentre(int row) const
    {
        return edit->List()->visualItemRect(edit->List()->item(row)).center();
    }
    QStringList ListItems() const
    {
        QStringList items;
        for (int i = 0; i < edit->List()->count(); ++i) items << edit->List()->item(i)->text();
        return items;
    }

    QStringList errors;
    TEvents events;
    QDialog window;
    TComEdit* edit;
    QLineEdit* other;
    QLabel* label;

private:
    TScopedExceptionHandler m_handler;
};

TEST_F(ComEditTest, AHiddenButtonShowsWithTheFocusOrThePointerAndReservesItsMargin)
{
    edit->SetEditKind(ekEllipsis);
    edit->SetOptions(eoHideButton);
    EXPECT_TRUE(edit->Button().Visible()); // focused
    // The margin keeps the text from running under the button, and it has to go back to 0 when the
    // button hides.
    EXPECT_EQ(edit->textMargins().right(), edit->ButtonRect().width());
    other->setFocus();
    EXPECT_FALSE(edit->Button().Visible());
    EXPECT_EQ(edit->textMargins().right(), 0);
    MouseEnter(edit);
    EXPECT_TRUE(edit->Button().Visible());
    MouseLeave(edit);
    EXPECT_FALSE(edit->Button().Visible());
    // The focus is still on the other field and the pointer has left, so without eoHideButton the
    // button shows for no other reason than its kind.
    edit->SetOptions({});
    EXPECT_TRUE(edit->Button().Visible());
    edit->SetEditKind(ekSimple);
    EXPECT_FALSE(edit->Button().Visible());
}

TEST_F(ComEditTest, TheButtonIsAsWideAsAScrollBarAtTheRightEdge)
{
    edit->SetEditKind(ekDropDown);
    const QRect button = edit->ButtonRect();
    EXPECT_EQ(button.width(), edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(button.right(), edit->ClientRect().right());
    EXPECT_EQ(button.height(), edit->ClientRect().height());
}

TEST_F(ComEditTest, TypingDropsTheFilteredListAndTheExactTextClosesIt)
{
    edit->SetOptions(eoAllowDropDown | eoDropDownByTyping);
    TypeText(edit, QStringLiteral("b"));
    ASSERT_TRUE(edit->DroppedDown());
    EXPECT_EQ(ListItems(), (QStringList{"Berlin", "Bern", "Bremen"}));
    EXPECT_EQ(edit->List()->currentRow(), 0);
    // The list must open without taking focus or activation; otherwise the next typed letter would
    // not reach the edit.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &window);
    TypeText(edit, QStringLiteral("re"));
    EXPECT_EQ(ListItems(), QStringList{"Bremen"});
    TypeText(edit, QStringLiteral("men"));
    EXPECT_TRUE(edit->DroppedDown()); // a different case is no exact match
    EXPECT_EQ(ListItems(), QStringList{"Bremen"});
    TypeText(edit, QStringLiteral("x"));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->text(), QStringLiteral("bremenx"));
    // The list was filtered three times while it stayed open, and this single close comes from
    // "bremenx", which no item begins with.
    EXPECT_EQ(events.closeUps, 1);
}

TEST_F(ComEditTest, TypingAUniqueItemsExactTextClosesTheList)
{
    edit->SetOptions(eoAllowDropDown | eoDropDownByTyping);
    // "H" leaves Hamburg and Hannover. Once the whole word is typed one item is left and equals
    // the text, case included, so the list closes by itself.
    TypeText(edit, QStringLiteral("H"));
    ASSERT_TRUE(edit->DroppedDown());
    TypeText(edit, QStringLiteral("amburg"));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(events.closeUps, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("Hamburg"));
}

TEST_F(ComEditTest, TypingWhatNoItemBeginsWithDropsNothing)
{
    edit->SetOptions(eoAllowDropDown | eoDropDownByTyping);
    TypeText(edit, QStringLiteral("x"));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(events.dropDowns, 1); // asked, then nothing matched
}

TEST_F(ComEditTest, NothingDropsWithoutAllowDropDown)
{
    // Neither the button kind, the direct call nor F4 gets past the missing eoAllowDropDown, and
    // OnDropDown is not even raised.
    edit->SetEditKind(ekDropDown);
    edit->DropDown(false);
    KeyClick(edit, Qt::Key_F4);
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(events.dropDowns, 0);
}

TEST_F(ComEditTest, AutoHeightShowsTheItemsUpToTwelveRows)
{
    edit->SetOptions(eoAllowDropDown | eoDropDownAutoHeight);
    struct TCase {
        int items;
        int rows;
    };
    for (const TCase c : {TCase{3, 3}, TCase{0, 1}, TCase{20, 12}}) {
        QStringList items;
        for (int i = 0; i < c.items; ++i) items << QStringLiteral("item %1").arg(i);
        edit->SetItems(items);
        // Each case closes the list at its end, so the height is worked out afresh for the new
        // items at every opening.
        edit->SetDroppedDown(true);
        ASSERT_TRUE(edit->DroppedDown());
        TPopupList* list = edit->List();
        // Measured on the viewport, since the list's own height would include its frame.
        EXPECT_EQ(list->viewport()->height(), c.rows * list->ItemHeight()) << c.items;
        EXPECT_EQ(list->width(), edit->width());
        edit->SetDroppedDown(false);
    }
    edit->SetOptions(eoAllowDropDown);
    edit->SetItems({"a", "b", "c"});
    edit->SetDroppedDown(true);
    EXPECT_EQ(edit->List()->viewport()->height(), 12 * edit->List()->ItemHeight());
}

TEST_F(ComEditTest, TheListOpensBelowTheEditOrAboveItNearTheScreensBottom)
{
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    const QPoint editTop = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(edit->List()->pos(), QPoint(editTop.x(), editTop.y() + edit->height() - 1));
    edit->SetDroppedDown(false);

    const QRect screen = edit->screen()->geometry();
    // The window now starts about 60 pixels above the screen's bottom, too little for the list
    // below the edit. The list was closed before the move, so the second opening has to choose its
    // place anew.
    window.move(50, screen.bottom() - 60);
    edit->SetDroppedDown(true);
    const QPoint lowTop = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(edit->List()->y(), lowTop.y() - edit->List()->height());
}

TEST_F(ComEditTest, EnterAcceptsTheSelectedItemAndSelectsAllText)
{
    edit->SetOptions(eoAllowDropDown);
    // "bern" finds Bern at row 1 despite its case. Down then goes to row 2, Bremen, while the text
    // stays as typed until Enter takes the item over.
    edit->setText(QStringLiteral("bern"));
    edit->SetDroppedDown(true);
    EXPECT_EQ(edit->List()->currentRow(), 1);
    KeyClick(edit, Qt::Key_Down); // moves the list's selection, not the caret
    EXPECT_EQ(edit->List()->currentRow(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("bern"));
    KeyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->text(), QStringLiteral("Bremen"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Bremen"));
    // The text is set before OnCloseUp runs, so a handler can read the accepted item from the
    // edit.
    EXPECT_EQ(events.textAtCloseUp, QStringLiteral("Bremen"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ComEditTest, EnterOnAReadOnlyEditClosesWithoutTakingTheItem)
{
    edit->SetOptions(eoAllowDropDown);
    edit->setText(QStringLiteral("Hamburg"));
    edit->setReadOnly(true);
    // The list opens on Hamburg and Down moves to Hannover, so an item wrongly accepted would show
    // in the text.
    edit->SetDroppedDown(true);
    KeyClick(edit, Qt::Key_Down);
    KeyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->text(), QStringLiteral("Hamburg"));
    EXPECT_EQ(events.closeUps, 1);
}

TEST_F(ComEditTest, EscapeAndTabCloseTheListAndStayWithTheEdit)
{
    edit->SetOptions(eoAllowDropDown);
    // The list opens with row 0 selected, so an empty text afterwards proves that nothing was
    // accepted. Without the list taking the key, Escape would close the dialog and Tab would move
    // the focus.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Tab)}) {
        edit->SetDroppedDown(true);
        KeyClick(edit, key);
        EXPECT_FALSE(edit->DroppedDown());
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(edit->hasFocus());
    }
    EXPECT_EQ(events.closeUps, 2);
    KeyClick(edit, Qt::Key_Tab); // without the list, Tab moves on
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(ComEditTest, AltArrowsAndF4ToggleTheList)
{
    edit->SetOptions(eoAllowDropDown);
    KeyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(edit->DroppedDown());
    KeyClick(edit, Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(edit->DroppedDown());
    KeyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(edit->DroppedDown());
    KeyClick(edit, Qt::Key_F4);
    EXPECT_FALSE(edit->DroppedDown());
    // Alt+F4 is left alone: the list toggles on F4 without Alt.
    KeyClick(edit, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(ComEditTest, EllipsisButtonAnswersF4AndCtrlEnter)
{
    // With this kind F4 clicks the button instead of dropping the list, although eoAllowDropDown
    // is set. Ctrl+Enter does the same, but with Shift added it no longer counts, so the total
    // stays at 2.
    edit->SetEditKind(ekEllipsis);
    edit->SetOptions(eoAllowDropDown);
    KeyClick(edit, Qt::Key_F4);
    KeyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(events.buttonClicks, 2);
    EXPECT_FALSE(edit->DroppedDown());
    KeyClick(edit, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(events.buttonClicks, 2);
}

TEST_F(ComEditTest, ArrowsSelectItemsWhenAskedFromTheFirstForAnUnknownText)
{
    edit->SetOptions(eoSelectByArrows);
    for (const int key : {int(Qt::Key_Up), int(Qt::Key_Down)}) {
        // "Paris" is no item, so both keys lead to the first one, Berlin. From there a further
        // Down steps to Bern. The list is not involved: the arrows write into the text directly.
        edit->setText(QStringLiteral("Paris"));
        KeyClick(edit, key);
        EXPECT_EQ(edit->text(), QStringLiteral("Berlin"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("Berlin"));
    }
    KeyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("Bern"));
}

TEST_F(ComEditTest, PressingTheDropDownButtonTogglesTheListAndReleasingOverItClicks)
{
    edit->SetEditKind(ekDropDown);
    edit->SetOptions(eoAllowDropDown);
    edit->setText(QStringLiteral("some text"));
    edit->deselect();
    // The list toggles on the press, while the click event waits for a release over the button.
    // That is why the list is already down here and the click count is checked after the release.
    MousePress(edit, ButtonCentre());
    EXPECT_TRUE(edit->DroppedDown());
    EXPECT_TRUE(edit->Button().Pushed());
    EXPECT_EQ(edit->selectedText(), edit->text()); // the press selected all, the edit saw none
    MouseRelease(edit, ButtonCentre());
    EXPECT_EQ(events.buttonClicks, 1);
    EXPECT_FALSE(edit->Button().Pressed());
    EXPECT_TRUE(edit->DroppedDown());

    MousePress(edit, ButtonCentre());
    EXPECT_FALSE(edit->DroppedDown());
    // The pointer leaves with the button held, so the release gives no click and the count stays
    // at 1. The list had already closed on the press.
    MouseMove(edit, QPoint(5, 5), Qt::LeftButton);
    EXPECT_FALSE(edit->Button().Pushed());
    MouseRelease(edit, QPoint(5, 5));
    EXPECT_EQ(events.buttonClicks, 1);
    EXPECT_EQ(edit->selectedText(), edit->text()); // no drag selection either
}

TEST_F(ComEditTest, NoSelectAllKeepsTheSelectionOnAPress)
{
    edit->SetEditKind(ekDropRight);
    // Without eoAllowDropDown this button opens nothing, yet its click event still runs.
    edit->SetOptions(eoNoSelectAll);
    edit->setText(QStringLiteral("text"));
    edit->deselect();
    MouseClick(edit, ButtonCentre());
    EXPECT_TRUE(edit->selectedText().isEmpty());
    EXPECT_EQ(events.buttonClicks, 1);
    EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(ComEditTest, APressOnTheTextClosesTheList)
{
    edit->SetEditKind(ekDropDown);
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    MouseClick(edit, QPoint(5, 5));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(events.closeUps, 1);
}

TEST_F(ComEditTest, DoubleClickDropsTheListOnlyWithoutAVisibleButton)
{
    edit->SetOptions(eoAllowDropDown | eoDropDownByDoubleClick);
    // The edit has no visible button here. With a custom button shown, the same double click on
    // the text leaves the list closed.
    MouseDoubleClick(edit, QPoint(5, 5));
    EXPECT_TRUE(edit->DroppedDown());
    edit->SetDroppedDown(false);

    edit->SetEditKind(ekCustom);
    MouseDoubleClick(edit, QPoint(5, 5));
    EXPECT_FALSE(edit->DroppedDown());
    // Qt reports the second press as a double-click event, so the button has to treat that event
    // as a press too, or one click would be lost.
    MouseDoubleClick(edit, ButtonCentre()); // two presses on the button, two clicks
    EXPECT_EQ(events.buttonClicks, 2);
}

TEST_F(ComEditTest, TheCursorIsAnArrowOverTheButtonColumns)
{
    edit->SetEditKind(ekEllipsis);
    MouseMove(edit, QPoint(edit->ButtonRect().left(), 1));
    EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
    MouseMove(edit, QPoint(5, 5));
    EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(ComEditTest, TheListTracksThePointerAndAReleaseInsideAcceptsIt)
{
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    // A QPointer turns null when its object is deleted, so it can be asked about the list after
    // the edit has closed it.
    QPointer<TPopupList> list = edit->List();
    // The selection follows the pointer with no mouse button held. The later release is what
    // accepts a row.
    MouseMove(list->viewport(), ItemCentre(3));
    EXPECT_EQ(list->currentRow(), 3);
    MousePress(list->viewport(), ItemCentre(4));
    MouseRelease(list->viewport(), ItemCentre(4));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->text(), QStringLiteral("Hannover"));
    EXPECT_FALSE(list.isNull()); // freed from the event loop, not inside its own handler
    EXPECT_FALSE(list->isVisible());
    DeleteLaterNow();
    EXPECT_TRUE(list.isNull());
}

TEST_F(ComEditTest, AReleaseOutsideTheListClosesItWithoutAccepting)
{
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    QWidget* viewport = edit->List()->viewport();
    MousePress(viewport, ItemCentre(2));
    // The press was on row 2, but the place of the release decides: 5 pixels past the right edge
    // nothing is accepted.
    MouseRelease(viewport, QPoint(viewport->width() + 5, 3));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(ComEditTest, LosingTheFocusOrAPressElsewhereClosesTheList)
{
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    // The argument is the widget that was pressed. A press on the list or on the edit itself must
    // not close the list, or choosing an item with the mouse would fail.
    SendCancelMode(edit->List()->viewport()); // a press on the list itself
    SendCancelMode(edit);
    EXPECT_TRUE(edit->DroppedDown());
    // The edit keeps the focus here, so this close comes from the press elsewhere alone; the loss
    // of focus is tried separately below.
    SendCancelMode(label);
    EXPECT_FALSE(edit->DroppedDown());

    edit->SetDroppedDown(true);
    other->setFocus();
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(events.closeUps, 2);
}

TEST_F(ComEditTest, TheListClaimsTheDialogKeysOnlyWhileItIsDown)
{
    edit->SetOptions(eoAllowDropDown);
    edit->SetDroppedDown(true);
    // The first Escape goes to the list and closes it. The second finds no list, reaches the
    // dialog and closes that.
    KeyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    KeyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ComEditTest, AnExceptionOfAnEventGoesToTheApplicationsHandler)
{
    edit->SetEditKind(ekCustom);
    events.raiseOnClick = true;
    // The handler throws during the release. The exception must be caught inside the edit, since
    // Qt does not support exceptions passing through its event delivery, and the mouse capture
    // must end all the same.
    MouseClick(edit, ButtonCentre());
    EXPECT_EQ(errors, QStringList{QStringLiteral("click failed")});
    EXPECT_FALSE(edit->MouseCapture());
}

TEST_F(ComEditTest, TheButtonIsPaintedThemedOrClassic)
{
    edit->SetEditKind(ekCustom);
    const QRect button = edit->ButtonRect();
    // The theme switch is global, so it is turned back on right after the grab, before any check.
    SetThemesEnabled(false);
    const QImage classic = edit->grab().toImage();
    SetThemesEnabled(true);
    // The classic button has a raised edge, light at the top left and dark at the bottom right.
    EXPECT_EQ(classic.pixelColor(button.topLeft()), ColorToQColor(cl3DLight));
    EXPECT_EQ(classic.pixelColor(button.bottomRight()), ColorToQColor(cl3DDkShadow));
    const QImage themed = edit->grab().toImage();
    // Themed colours depend on the theme, so the test asks only that the button's centre differs
    // from the edit 4 pixels to its left.
    EXPECT_NE(themed.pixelColor(button.center()), themed.pixelColor(QPoint(button.left() - 4, button.center().y())));

    edit->SetEditKind(ekEllipsis);
    SetThemesEnabled(false);
    const QImage dots = edit->grab().toImage();
    SetThemesEnabled(true);
    const QRect middle = EllipsisDots(button, false)[1];
    EXPECT_EQ(dots.pixelColor(middle.topLeft()), QColor(Qt::black));
}

} // namespace
