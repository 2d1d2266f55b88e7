/*
 * Moves values between typed properties and the widgets that edit them. The Add functions for
 * typed properties first fill the widget from the property and then append a binding to one list.
 * A shared template supplies the virtual methods of such a binding and forwards them to a small
 * struct of static functions that knows the conversion for one pair of property and widget.
 * ApplyAll and ResetToDefaults walk the list later through raw pointers, so properties and widgets
 * must still exist whenever either is called.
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

#include <algorithm>
#include <limits>

namespace {

// ---- The eight kinds of single-editor binding ----

// A binding of one kind: Kind::Apply writes the control's value into the property,
// Kind::ShowDefault the property's default into the control.
template <class PropertyType, class ControlType, class Kind>
class TPropertyAssocOf : public TPropertyAssocSingleEditor {
public:
    // The base keeps the same two pointers as plain TProperty and QWidget; the typed copies here
    // let Kind work without casts.
    TPropertyAssocOf(PropertyType* property, ControlType* control)
        : TPropertyAssocSingleEditor(property, control), m_property(property), m_control(control)
    {
    }
    // Kind is chosen at compile time, so an unsuitable pair of property and control fails to
    // compile instead of failing in the dialog.
    void Apply() override { Kind::Apply(*m_property, *m_control); }
    void ShowDefault() override { Kind::ShowDefault(*m_property, *m_control); }

private:
    PropertyType* m_property;
    ControlType* m_control;
};

struct TBoolInCheckBox {
    static void Apply(TBooleanProperty& property, QCheckBox& box) { property.SetValue(box.isChecked()); }
    static void ShowDefault(TBooleanProperty& property, QCheckBox& box) { box.setChecked(property.Default()); }
};

struct TColorInColorButton {
    static void Apply(TColorProperty& property, TColorButton& button) { property.SetValue(button.Color()); }
    static void ShowDefault(TColorProperty& property, TColorButton& button) { button.SetColor(property.Default()); }
};

struct TEnumInComboBox {
    // No selection (-1) becomes the first name by the property's limits.
    static void Apply(TEnumProperty& property, QComboBox& combo) { property.SetValue(combo.currentIndex()); }
    // The enum value doubles as the item index: value 2 selects the third item, and choosing that
    // item writes 2 back.
    static void ShowDefault(TEnumProperty& property, QComboBox& combo) { combo.setCurrentIndex(property.Default()); }
};

struct TEnumInRadioGroup {
    static void Apply(TEnumProperty& property, TRadioGroup& group) { property.SetValue(group.ItemIndex()); }
    static void ShowDefault(TEnumProperty& property, TRadioGroup& group) { group.SetItemIndex(property.Default()); }
};

struct TFontInFontButton {
    static void Apply(TFontProperty& property, TFontButton& button) { property.SetFont(button.Selected()); }
    static void ShowDefault(TFontProperty& property, TFontButton& button) { button.SetSelected(property.DefaultFont()); }
};

struct TIntInIntegerEdit {
    // An edit without limits may hold more than the property's integer.
    static void Apply(TIntegerProperty& property, TIntegerEdit& edit)
    {
        // The limits are qint64 because std::clamp needs its three arguments in one type. Clamping
        // comes before the cast to int: 3000000000 becomes 2147483647, where a bare cast would
        // typically wrap to -1294967296.
        constexpr qint64 min = std::numeric_limits<int>::min();
        constexpr qint64 max = std::numeric_limits<int>::max();
        property.SetValue(int(std::clamp(edit.Value(), min, max)));
    }
    static void ShowDefault(TIntegerProperty& property, TIntegerEdit& edit) { edit.SetValue(property.Default()); }
};

struct TStrInCustomEdit {
    static void Apply(TStringProperty& property, QLineEdit& edit) { property.SetValue(edit.text()); }
    static void ShowDefault(TStringProperty& property, QLineEdit& edit) { edit.setText(property.Default()); }
};

struct TStringListInMemo {
    static void Apply(TStringListProperty& property, QPlainTextEdit& memo)
    {
        property.SetValue(TextToLines(memo.toPlainText()));
    }
    static void ShowDefault(TStringListProperty& property, QPlainTextEdit& memo)
    {
        // One list entry becomes one line of the memo, matching Apply, which splits the text into
        // lines again. An empty list gives an empty memo.
        memo.setPlainText(property.DefaultList().join(u'\n'));
    }
};

using TPropertyAssocBoolInCheckBox = TPropertyAssocOf<TBooleanProperty, QCheckBox, TBoolInCheckBox>;
using TPropertyAssocColorInColorButton = TPropertyAssocOf<TColorProperty, TColorButton, TColorInColorButton>;
using TPropertyAssocEnumInComboBox = TPropertyAssocOf<TEnumProperty, QComboBox, TEnumInComboBox>;
using TPropertyAssocEnumInRadioGroup = TPropertyAssocOf<TEnumProperty, TRadioGroup, TEnumInRadioGroup>;
using TPropertyAssocFontInFontButton = TPropertyAssocOf<TFontProperty, TFontButton, TFontInFontButton>;
using TPropertyAssocIntInIntegerEdit = TPropertyAssocOf<TIntegerProperty, TIntegerEdit, TIntInIntegerEdit>;
using TPropertyAssocStrInCustomEdit = TPropertyAssocOf<TStringProperty, QLineEdit, TStrInCustomEdit>;
using TPropertyAssocStringListInMemo = TPropertyAssocOf<TStringListProperty, QPlainTextEdit, TStringListInMemo>;

void SetLabel(QLabel* label, const QString& caption)
{
    if (label) label->setText(caption);
}

} // namespace

bool EditorIsIn(const QWidget* editor, const QWidget* container)
{
    // isAncestorOf is false for the widget itself, hence the comparison first. It also stops at
    // window borders, so an editor in a separate child window doesn't count as inside. A null
    // container matches nothing but a null editor.
    return editor == container || (container && container->isAncestorOf(editor));
}

void AutoWidthCheckBox(QCheckBox* checkBox)
{
    // The text is measured as it stands now, so the caption must be set before the call. A caption
    // 60 pixels wide on a box 20 high gives 60 + 20 + 8 = 88; the height stays.
    const QFontMetrics metrics(checkBox->window()->font());
    checkBox->resize(metrics.horizontalAdvance(checkBox->text()) + checkBox->height() + 8, checkBox->height());
}

// ---- TPropertyAssocEvents ----

void TPropertyAssocEvents::Apply()
{
    // An unset handler leaves the property alone. The handler also gets the binding itself,
    // through which it can reach Control().
    if (m_onApply) m_onApply(this, Property());
}

void TPropertyAssocEvents::ShowDefault()
{
    if (m_onShowDefault) m_onShowDefault(this, Property());
}

// ---- TPropertyAssociator ----

TPropertyAssociator::TPropertyAssociator(QObject* owner) : QObject(owner) {}

// The bindings are deleted with the list, but the properties and controls they point to are not.
TPropertyAssociator::~TPropertyAssociator() = default;

void TPropertyAssociator::Add(std::unique_ptr<TPropertyAssoc> binding)
{
    // Appending at the end keeps the order of the Add calls, which ApplyAll relies on.
    m_bindings.push_back(std::move(binding));
}

void TPropertyAssociator::AddBoolean(TBooleanProperty* property, QCheckBox* checkBox, const QString& caption)
{
    checkBox->setText(caption);
    // Comes after setText because the width is computed from the new caption.
    AutoWidthCheckBox(checkBox);
    checkBox->setChecked(property->Value());
    Add(std::make_unique<TPropertyAssocBoolInCheckBox>(property, checkBox));
}

void TPropertyAssociator::AddColor(TColorProperty* property, TColorButton* button, const QString& caption,
                                   QLabel* label)
{
    SetLabel(label, caption);
    button->SetColor(property->Value());
    Add(std::make_unique<TPropertyAssocColorInColorButton>(property, button));
}

void TPropertyAssociator::AddEnumComboBox(TEnumProperty* property, QComboBox* comboBox, const QString& itemsText,
                                          const QString& caption, QLabel* label)
{
    SetLabel(label, caption);
    // Without clearing, items already in the combo box would stay in front and shift the indexes
    // away from the enum values.
    comboBox->clear();
    comboBox->addItems(TextToLines(itemsText));
    // The items must be in place first, since an index without an item selects nothing in a combo
    // box.
    comboBox->setCurrentIndex(property->Value());
    Add(std::make_unique<TPropertyAssocEnumInComboBox>(property, comboBox));
}

void TPropertyAssociator::AddEnumRadioGroup(TEnumProperty* property, TRadioGroup* radioGroup,
                                            const QString& itemsText, const QString& caption)
{
    radioGroup->setTitle(caption);
    radioGroup->SetItems(TextToLines(itemsText));
    // Set after the items, so that the index refers to the new list of names.
    radioGroup->SetItemIndex(property->Value());
    Add(std::make_unique<TPropertyAssocEnumInRadioGroup>(property, radioGroup));
}

void TPropertyAssociator::AddFont(TFontProperty* property, TFontButton* button, const QString& noteText)
{
    // Without the option the button keeps the device it already has.
    if (property->Options() & poPrinterFont) button->SetDevice(fdPrinter);
    button->SetNoteText(noteText);
    button->SetSelected(property->Font());
    Add(std::make_unique<TPropertyAssocFontInFontButton>(property, button));
}

void TPropertyAssociator::AddInteger(TIntegerProperty* property, TIntegerEdit* edit, const QString& caption,
                                     QLabel* label)
{
    SetLabel(label, caption);
    // The range goes in before the value, so the value reaches an edit that already has this
    // property's limits and not those of an earlier use.
    edit->SetMinValue(property->Min());
    edit->SetMaxValue(property->Max());
    edit->SetValue(property->Value());
    Add(std::make_unique<TPropertyAssocIntInIntegerEdit>(property, edit));
}

void TPropertyAssociator::AddString(TStringProperty* property, QLineEdit* edit, const QString& caption,
                                    QLabel* label)
{
    SetLabel(label, caption);
    edit->setText(property->Value());
    Add(std::make_unique<TPropertyAssocStrInCustomEdit>(property, edit));
}

void TPropertyAssociator::AddStringList(TStringListProperty* property, QPlainTextEdit* memo, const QString& caption,
                                        QLabel* label)
{
    SetLabel(label, caption);
    memo->setPlainText(property->Value().join(u'\n'));
    Add(std::make_unique<TPropertyAssocStringListInMemo>(property, memo));
}

void TPropertyAssociator::AddEvents(TProperty* property, QWidget* control, const TPropertyAssocEvent& onApply,
                                    const TPropertyAssocEvent& onShowDefault)
{
    // The control may be null: ApplyAll still calls such a binding, while ResetToDefaults passes
    // over it because its IsIn is false.
    Add(std::make_unique<TPropertyAssocEvents>(property, control, onApply, onShowDefault));
}

void TPropertyAssociator::ApplyAll()
{
    // When two bindings share a property, the later one has the last word. Handlers run inside
    // this loop and must not add bindings, since growing the vector would invalidate the
    // iteration.
    for (const auto& binding : m_bindings) binding->Apply();
}

void TPropertyAssociator::ResetToDefaults(const QWidget* container)
{
    // Passing one page of a dialog resets that page and leaves the editors on its sibling pages
    // alone. A null container resets nothing. The defaults reach the properties with the next
    // ApplyAll, so until then the properties keep their values. As in ApplyAll, handlers must not
    // add bindings here.
    for (const auto& binding : m_bindings)
        if (binding->IsIn(container)) binding->ShowDefault();
}
