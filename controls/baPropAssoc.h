#pragma once

#include "cuDelegate.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TBooleanProperty;
class TColorButton;
class TColorProperty;
class TEnumProperty;
class TFontButton;
class TFontProperty;
class TIntegerEdit;
class TIntegerProperty;
class TProperty;
class TRadioGroup;
class TStringListProperty;
class TStringProperty;

// Binds typed properties to the controls of a dialog that edit them. Each binding shows the
// property's value in its control when it is made; ApplyAll writes every control's value back,
// in the order the bindings were made; ResetToDefaults shows the defaults in the controls
// inside one container without touching any property.

// The binding of one property; neither it nor its control is owned.
class TPropertyAssoc {
public:
    explicit TPropertyAssoc(TProperty* property) : m_property(property) {}
    virtual ~TPropertyAssoc() = default;
    TPropertyAssoc(const TPropertyAssoc&) = delete;
    TPropertyAssoc& operator=(const TPropertyAssoc&) = delete;

    TProperty* Property() const { return m_property; }

    // Writes the control's value into the property.
    virtual void Apply() = 0;
    // Whether the binding's control is control or lies inside it.
    virtual bool IsIn(const QWidget* control) const = 0;
    // Shows the property's default in the control.
    virtual void ShowDefault() = 0;

private:
    TProperty* m_property;
};

// Whether editor is container or lies inside it.
bool EditorIsIn(const QWidget* editor, const QWidget* container);

// A binding to one editor control.
class TPropertyAssocSingleEditor : public TPropertyAssoc {
public:
    TPropertyAssocSingleEditor(TProperty* property, QWidget* editor) : TPropertyAssoc(property), m_editor(editor) {}

    QWidget* Editor() const { return m_editor; }
    bool IsIn(const QWidget* control) const override { return EditorIsIn(m_editor, control); }

private:
    QWidget* m_editor;
};

class TPropertyAssocEvents;
using TPropertyAssocEvent = TDelegate<TPropertyAssocEvents* /*sender*/, TProperty*>;

// A binding whose conversions the dialog does itself, in its handlers.
class TPropertyAssocEvents : public TPropertyAssoc {
public:
    TPropertyAssocEvents(TProperty* property, QWidget* control, const TPropertyAssocEvent& onApply,
                         const TPropertyAssocEvent& onShowDefault)
        : TPropertyAssoc(property), m_control(control), m_onApply(onApply), m_onShowDefault(onShowDefault)
    {
    }

    QWidget* Control() const { return m_control; }
    void Apply() override;
    // Never without a control.
    bool IsIn(const QWidget* control) const override { return m_control && EditorIsIn(m_control, control); }
    void ShowDefault() override;

private:
    QWidget* m_control;
    TPropertyAssocEvent m_onApply;
    TPropertyAssocEvent m_onShowDefault;
};

class TPropertyAssociator : public QObject {
public:
    explicit TPropertyAssociator(QObject* owner = nullptr);
    ~TPropertyAssociator() override;

    // Each binding shows the value, sets the control's caption or its label's (the label may be
    // null) and is appended. Items texts hold one display name per line, in the order of the
    // property's names.
    void AddBoolean(TBooleanProperty* property, QCheckBox* checkBox, const QString& caption);
    void AddColor(TColorProperty* property, TColorButton* button, const QString& caption, QLabel* label);
    void AddEnumComboBox(TEnumProperty* property, QComboBox* comboBox, const QString& itemsText,
                         const QString& caption, QLabel* label);
    void AddEnumRadioGroup(TEnumProperty* property, TRadioGroup* radioGroup, const QString& itemsText,
                           const QString& caption);
    // A font with poPrinterFont makes the button offer printer fonts.
    void AddFont(TFontProperty* property, TFontButton* button, const QString& noteText);
    // The edit takes the property's range.
    void AddInteger(TIntegerProperty* property, TIntegerEdit* edit, const QString& caption, QLabel* label);
    void AddString(TStringProperty* property, QLineEdit* edit, const QString& caption, QLabel* label);
    void AddStringList(TStringListProperty* property, QPlainTextEdit* memo, const QString& caption, QLabel* label);
    // Shows nothing: the dialog fills the control itself.
    void AddEvents(TProperty* property, QWidget* control, const TPropertyAssocEvent& onApply,
                   const TPropertyAssocEvent& onShowDefault);

    int Count() const { return int(m_bindings.size()); }
    TPropertyAssoc* Binding(int index) const { return m_bindings.at(std::size_t(index)).get(); }

    // Every control's value into its property, first binding first.
    void ApplyAll();
    // The defaults into the controls inside container; no property changes.
    void ResetToDefaults(const QWidget* container);

private:
    void Add(std::unique_ptr<TPropertyAssoc> binding);

    std::vector<std::unique_ptr<TPropertyAssoc>> m_bindings;
};

// Makes the check box as wide as its caption in its window's font, plus its height and 8.
void AutoWidthCheckBox(QCheckBox* checkBox);
