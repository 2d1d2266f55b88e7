/*
 * Checks the binding of properties to the controls of a settings dialog. Adding a binding fills
 * the control from the property's current value; edits then stay in the control until ApplyAll
 * writes them back. ResetToDefaults shows defaults in the controls below a given widget and leaves
 * the properties alone. The fixture binds eight properties over two pages, and a listener on the
 * root of the tree shows when a property really changed. Event bindings and the radio group have
 * tests of their own.
 */
#include "baPropAssoc.h"

#include "baColorBtn.h"
#include "baNumEdit.h"
#include "baRadioGroup.h"
#include "baSaper.h"
#include "cuProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Counts the notifications of a property tree.
struct TListener {
    int calls = 0;
    void Handle(TItfObject*, NativeInt notify, NativeInt, NativeInt)
    {
        // Other notification codes are ignored, so the expected counts refer to code 1 alone.
        if (notify == 1) ++calls;
    }
};

// Settings of every kind, bound to the controls of a dialog with two pages.
class PropertyBinding : public testing::Test {
protected:
    // The values are set before the bindings are made, because the controls are filled at binding
    // time. Each value differs from its default, so a reset is visible in every control.
    PropertyBinding()
    {
        page1 = new QWidget(&dialog);
        page2 = new QWidget(&dialog);
        flag->SetValue(false);
        number->SetValue(42);
        text->SetValue(QStringLiteral("current"));
        color->SetValue(0x123456);
        mode->SetValue(2);
        kind->SetValue(1);
        // Keeps the initial x, y, z as the default list before the next line replaces the value.
        // The reset test expects these three lines.
        lines->DefaultList() = lines->Value();
        lines->SetValue({QStringLiteral("a"), QStringLiteral("b")});
        TFontSpec current = font->Font();
        current.Size = 14;
        font->SetFont(current);

        // The parent page matters: it decides which ResetToDefaults call reaches the control.
        box = new QCheckBox(page1);
        edit = new TIntegerEdit(page1);
        line = new QLineEdit(page1);
        colorButton = new TColorButton(page1);
        combo = new QComboBox(page2);
        group = new TRadioGroup(page2);
        memo = new QPlainTextEdit(page2);
        fontButton = new TFontButton(page2);
        numberLabel = new QLabel(page1);

        assoc.AddBoolean(flag, box, QStringLiteral("&Flag"));
        assoc.AddInteger(number, edit, QStringLiteral("Number:"), numberLabel);
        assoc.AddString(text, line, QStringLiteral("Text:"), nullptr);
        assoc.AddColor(color, colorButton, QStringLiteral("Colour:"), nullptr);
        // The line order gives the enum values, so "Two" stands for 2. The line break at the end
        // adds no fourth entry.
        assoc.AddEnumComboBox(mode, combo, QStringLiteral("Zero\r\nOne\r\nTwo\r\n"), QStringLiteral("Mode"), nullptr);
        assoc.AddEnumRadioGroup(kind, group, QStringLiteral("First\nSecond\nThird"), QStringLiteral("Kind"));
        assoc.AddStringList(lines, memo, QStringLiteral("Lines"), nullptr);
        assoc.AddFont(font, fontButton, QStringLiteral("List"));
        // Attached last, so that the changes made above are not counted and each test starts from
        // zero calls.
        root->AddNotifyEvent(TItfNotifyEvent::Make<&TListener::Handle>(&listener));
    }

    // Must stay the first member, since the initialisers below pass root.get() as the parent.
    TNodePtr<TProperty> root = MakeNode<TProperty>(nullptr, QString());
    TBooleanProperty* flag = new TBooleanProperty(root.get(), "Flag", true);
    TIntegerProperty* number = new TIntegerProperty(root.get(), "Number", 10, 1, 100);
    TStringProperty* text = new TStringProperty(root.get(), "Text", "default");
    TColorProperty* color = new TColorProperty(root.get(), "Color", 0xFFFFFF);
    TEnumProperty* mode = new TEnumProperty(root.get(), "Mode", {"", "one", "two"});
    TEnumProperty* kind = new TEnumProperty(root.get(), "Kind", {"", "second", "third"});
    TStringListProperty* lines = new TStringListProperty(root.get(), "Lines", "x\r\ny\r\nz");
    TFontProperty* font = new TFontProperty(root.get(), "Font", "DejaVu Sans", 9, {}, 0);

    // Members are destroyed in reverse order: the associator goes before the dialog with its
    // controls, and the dialog before the property tree.
    QWidget dialog;
    QWidget* page1;
    QWidget* page2;
    QCheckBox* box;
    TIntegerEdit* edit;
    QLineEdit* line;
    TColorButton* colorButton;
    QComboBox* combo;
    TRadioGroup* group;
    QPlainTextEdit* memo;
    TFontButton* fontButton;
    QLabel* numberLabel;
    TPropertyAssociator assoc;
    TListener listener;
};

TEST_F(PropertyBinding, EachControlShowsItsValueAndCaption)
{
    EXPECT_EQ(assoc.Count(), 8);
    EXPECT_EQ(box->text(), QStringLiteral("&Flag"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(numberLabel->text(), QStringLiteral("Number:"));
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
    // The limits come from the property, which was created with the range 1 to 100.
    EXPECT_EQ(edit->MinValue(), 1);
    EXPECT_EQ(edit->MaxValue(), 100);
    EXPECT_EQ(line->text(), QStringLiteral("current"));
    EXPECT_EQ(colorButton->Color(), 0x123456);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Two"));
    EXPECT_EQ(group->title(), QStringLiteral("Kind"));
    EXPECT_EQ(group->Items(), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(fontButton->text(), QStringLiteral("List: DejaVu Sans, 14"));
    // A font property without poPrinterFont leaves the button's device as it was.
    EXPECT_EQ(fontButton->Device(), fdScreen);
}

TEST_F(PropertyBinding, ApplyAllWritesEveryKind)
{
    box->setChecked(true);
    edit->setText(QStringLiteral("77"));
    line->setText(QStringLiteral("typed"));
    colorButton->SetColor(0x0000FF);
    combo->setCurrentIndex(1);
    group->SetItemIndex(2);
    memo->setPlainText(QStringLiteral("one\ntwo\nthree"));
    TFontSpec chosen = fontButton->Selected();
    chosen.Name = QStringLiteral("DejaVu Serif");
    fontButton->SetSelected(chosen);
    // Editing the controls has not reached any property yet.
    EXPECT_EQ(listener.calls, 0);

    assoc.ApplyAll();
    EXPECT_TRUE(flag->Value());
    EXPECT_EQ(number->Value(), 77);
    EXPECT_EQ(text->Value(), QStringLiteral("typed"));
    EXPECT_EQ(color->Value(), 0x0000FF);
    EXPECT_EQ(mode->Value(), 1);
    EXPECT_EQ(kind->Value(), 2);
    EXPECT_EQ(lines->Value(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(font->Font().Name, QStringLiteral("DejaVu Serif"));
    // One notification for each of the eight changed properties.
    EXPECT_EQ(listener.calls, 8);
}

TEST_F(PropertyBinding, AnUntouchedApplyChangesNothingAndIsSilent)
{
    assoc.ApplyAll();
    // Applying a value equal to the current one raises no notification, so closing an unedited
    // dialog with Apply disturbs no listener.
    EXPECT_EQ(listener.calls, 0);
    EXPECT_FALSE(flag->Value());
    EXPECT_EQ(number->Value(), 42);
    EXPECT_EQ(mode->Value(), 2);
    EXPECT_EQ(lines->Value(), (QStringList{"a", "b"}));
}

TEST_F(PropertyBinding, DefaultsShowOnOnePageOnlyAndTouchNoProperty)
{
    assoc.ResetToDefaults(page1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(line->text(), QStringLiteral("default"));
    EXPECT_EQ(colorButton->Color(), 0xFFFFFF);
    // The other page keeps what it showed.
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(fontButton->Selected().Size, 14);
    EXPECT_EQ(listener.calls, 0);
    // The edit shows 10 by now, but the property still holds 42.
    EXPECT_EQ(number->Value(), 42);

    assoc.ResetToDefaults(page2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("x\ny\nz"));
    EXPECT_EQ(fontButton->Selected().Size, 9);
    EXPECT_EQ(listener.calls, 0);
    // Defaults reach the properties only through Apply.
    assoc.ApplyAll();
    EXPECT_TRUE(flag->Value());
    EXPECT_EQ(number->Value(), 10);
    EXPECT_EQ(lines->Value(), (QStringList{"x", "y", "z"}));
}

TEST_F(PropertyBinding, NoSelectionAppliesTheFirstNameAndTheEditKeepsToTheRange)
{
    // An index of -1 has no enum value of its own, so applying it stores 0.
    combo->setCurrentIndex(-1);
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    // The text is above the maximum of 100, so 100 is what arrives in the property.
    edit->setText(QStringLiteral("250"));
    assoc.ApplyAll();
    EXPECT_EQ(mode->Value(), 0);
    EXPECT_EQ(kind->Value(), 0);
    EXPECT_EQ(number->Value(), 100);
}

TEST_F(PropertyBinding, ACheckBoxIsAsWideAsItsCaptionPlusItsHeightAndEight)
{
    // Set on the dialog, not on the box: the box inherits it, so both measure with the same font.
    dialog.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    // The width of 300 is there to be replaced. The height of 20 enters the result, and the
    // ampersand is measured like any other character.
    box->resize(300, 20);
    AutoWidthCheckBox(box);
    EXPECT_EQ(box->width(), QFontMetrics(dialog.font()).horizontalAdvance(QStringLiteral("&Flag")) + 20 + 8);
}

TEST_F(PropertyBinding, APrinterFontOffersPrinterFonts)
{
    TFontProperty printerFont(nullptr, "Print", "DejaVu Serif", 10, {}, 0);
    printerFont.SetOptions(poPrinterFont);
    TFontButton button;
    // Neither fdPrinter nor the button's initial device, so both a change and the lack of one can
    // be seen.
    button.SetDevice(fdBoth);
    assoc.AddFont(&printerFont, &button, QString());
    EXPECT_EQ(button.Device(), fdPrinter);
    TFontButton other;
    other.SetDevice(fdBoth);
    assoc.AddFont(font, &other, QString());
    EXPECT_EQ(other.Device(), fdBoth);
}

// Plays the dialog's part and logs each call with the property's name, so that order and number
// can be compared in one list.
struct TEventsDialog {
    QStringList calls;
    void Apply(TPropertyAssocEvents*, TProperty* property) { calls << QStringLiteral("apply ") + property->Name(); }
    void ShowDefault(TPropertyAssocEvents*, TProperty* property)
    {
        calls << QStringLiteral("default ") + property->Name();
    }
};

TEST_F(PropertyBinding, EventBindingsLeaveTheWorkToTheDialog)
{
    TEventsDialog handlers;
    // A second binding for the same property is allowed: the fixture already ties it to the line
    // edit on page 1.
    auto* languages = new QComboBox(page2);
    assoc.AddEvents(text, languages, TPropertyAssocEvent::Make<&TEventsDialog::Apply>(&handlers),
                    TPropertyAssocEvent::Make<&TEventsDialog::ShowDefault>(&handlers));
    // With no control and no default handler this binding takes no part in resets, yet it is still
    // applied.
    assoc.AddEvents(mode, nullptr, TPropertyAssocEvent::Make<&TEventsDialog::Apply>(&handlers), {});
    // Nothing is logged for page 1. Page 2 and the whole dialog each log "default Text", because
    // the combo box lies below both.
    assoc.ResetToDefaults(page1);
    assoc.ResetToDefaults(page2);
    assoc.ResetToDefaults(&dialog);
    assoc.ApplyAll();
    EXPECT_EQ(handlers.calls, (QStringList{"default Text", "default Text", "apply Text", "apply Mode"}));
}

TEST(RadioGroup, ItemsInColumnsAndNoneChecked)
{
    TRadioGroup group;
    group.SetItems({"a", "b", "c", "d", "e"});
    group.SetColumns(2);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(3);
    EXPECT_EQ(group.ItemIndex(), 3);
    EXPECT_TRUE(group.Button(3)->isChecked());
    group.Button(1)->click();
    EXPECT_EQ(group.ItemIndex(), 1);
    // Past the last item, which is 4, so the selection is cleared instead of being moved to the
    // nearest item.
    group.SetItemIndex(7);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItems({"x", "y"});
    EXPECT_EQ(group.ItemIndex(), -1);
    // An index outside the items gives null, so callers must check the result.
    EXPECT_EQ(group.Button(2), nullptr);
}

} // namespace
