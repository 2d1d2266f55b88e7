#pragma once

#include "cuColors.h"
#include "cuKnotTypes.h"
#include "cuNode.h"

#include <QFlags>
#include <QString>
#include <QStringList>

class TKnot;

enum TPropertyOption : quint8 {
    poAlwaysStore = 0x01, // a one-value property is stored even at its default
    poAsAttribute = 0x02, // a one-value property is stored as an attribute of its parent's element
    poPath = 0x04,        // string: a trailing path delimiter is added when missing
    poTrimLeft = 0x08,    // string: leading blanks removed
    poTrimRight = 0x10,   // string: trailing blanks removed
    poPrinterFont = 0x20, // font: the editor offers printer fonts
    poCommaText = 0x40,   // string list: stored as comma text instead of lines
};
Q_DECLARE_FLAGS(TPropertyOptions, TPropertyOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPropertyOptions)

// A named node of a settings tree: leaves hold one typed value with a default, inner nodes
// group leaves. A tree loads itself from an element tree and saves itself into one (each
// node as the child element of its name), storing only values that differ from their
// defaults. A handler subscribed on any node hears (that node, 1, 0, 0) once for every change
// of a value below it, except inside that node's update bracket, and once when the bracket
// closes.
class TProperty : public TNode {
public:
    // Appends the node as the last child of parent; without a parent it is a root.
    TProperty(TProperty* parent, QString name);

    const QString& Name() const { return m_name; }
    TPropertyOptions Options() const { return m_options; }
    void SetOptions(TPropertyOptions options) { m_options = options; }
    int UpdateCount() const { return m_updateCount; }

    TProperty* FirstProperty() const { return static_cast<TProperty*>(FirstChild()); }
    TProperty* NextProperty() const { return static_cast<TProperty*>(NextSibling()); }

    void BeginUpdate() { ++m_updateCount; }
    // Closes a bracket; the outermost one notifies once, whether anything changed or not.
    void EndUpdate();
    // Reports a change of this node's value to it and every ancestor.
    void ValueChanged();
    // Reaches the handlers only outside an update bracket.
    void Notify(NativeInt notify, NativeInt param1, NativeInt param2) override;

    // Loads from the child element named like the property; resets to the default when the
    // element is missing.
    virtual void LoadFromParentKnot(const TKnot& parent);
    // Saves into the child element named like the property (made when missing).
    virtual void SaveToParentKnot(TKnot& parent);
    // Takes the values of a tree of the same shape, child by child, in one bracket.
    virtual void Assign(const TProperty& source);
    // Loads every child from the element, in one bracket.
    virtual void LoadFromKnot(const TKnot& knot);
    virtual void SaveToKnot(TKnot& knot);
    // Every child to its default, without notification.
    virtual void ResetToDefault();

protected:
    // A change anywhere below reaches this node's handlers.
    bool Changed(NativeInt notify, TItfObject* sender, NativeInt param) override;

private:
    QString m_name;
    TPropertyOptions m_options;
    int m_updateCount = 0;
};

// A property holding one value, stored as the attribute "value" of its own element, or with
// poAsAttribute as the attribute of its name on the parent's element.
class TOneValueProperty : public TProperty {
public:
    using TProperty::TProperty;

    void LoadFromParentKnot(const TKnot& parent) override;
    // Writes nothing at all for a default value (unless poAlwaysStore), so a value already in
    // the tree stays: callers clear a tree they loaded before saving into it.
    void SaveToParentKnot(TKnot& parent) override;
    void LoadFromKnot(const TKnot& knot) override;
    void SaveToKnot(TKnot& knot) override;

    virtual bool IsDefault() const = 0;

protected:
    // Sets the value from the attribute without notification (a string list notifies when
    // its lines change); anything unreadable gives the default.
    virtual void ReadValue(const TKnot& knot, const QString& name) = 0;
    virtual void WriteValue(TKnot& knot, const QString& name) const = 0;
};

// A one-value property of a value type: the value, its default, and the setter that stores
// a changed value and reports it. Subclasses limit or normalise values in Adjusted.
template <typename T>
class TTypedProperty : public TOneValueProperty {
public:
    const T& Value() const { return m_value; }
    void SetValue(const T& value)
    {
        const T adjusted = Adjusted(value);
        if (adjusted == m_value) return;
        m_value = adjusted;
        ValueChanged();
    }
    const T& Default() const { return m_default; }

    void Assign(const TProperty& source) override { SetValue(dynamic_cast<const TTypedProperty&>(source).m_value); }
    void ResetToDefault() override { m_value = m_default; }
    bool IsDefault() const override { return m_value == m_default; }

    // The value starts at the default, which is kept as given (not adjusted).
    TTypedProperty(TProperty* parent, QString name, const T& defaultValue)
        : TOneValueProperty(parent, std::move(name)), m_default(defaultValue), m_value(defaultValue)
    {
    }

protected:
    virtual T Adjusted(const T& value) const { return value; }

    T m_default;
    T m_value;
};

class TBooleanProperty : public TTypedProperty<bool> {
public:
    using TTypedProperty::TTypedProperty;

protected:
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;
};

class TIntegerProperty : public TTypedProperty<int> {
public:
    // min equal to max means no range.
    TIntegerProperty(TProperty* parent, QString name, int defaultValue, int min, int max)
        : TTypedProperty(parent, std::move(name), defaultValue), m_min(min), m_max(max)
    {
    }

    int Min() const { return m_min; }
    int Max() const { return m_max; }

protected:
    // Limited to min..max.
    int Adjusted(const int& value) const override;
    // A stored number outside the range gives the default, not the nearest bound.
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;

private:
    int m_min;
    int m_max;
};

class TStringProperty : public TTypedProperty<QString> {
public:
    using TTypedProperty::TTypedProperty;

protected:
    // Normalised by the trim and path options.
    QString Adjusted(const QString& value) const override;
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;
};

class TColorProperty : public TTypedProperty<TColor> {
public:
    using TTypedProperty::TTypedProperty;

protected:
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;
};

// A list of strings with a default list, initially empty, that its owner fills. Every
// change of the lines notifies, also by loading or resetting. Stored as lines each followed
// by CR LF, or with poCommaText as comma text.
class TStringListProperty : public TTypedProperty<QStringList> {
public:
    // initialText is split into lines.
    TStringListProperty(TProperty* parent, QString name, const QString& initialText);

    QStringList& DefaultList() { return m_default; }
    const QStringList& DefaultList() const { return m_default; }

    void ResetToDefault() override { SetValue(m_default); }

protected:
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;
};

// An index into a list of names, stored as the name. The default is the first empty name, so
// the default is stored by leaving the key out.
class TEnumProperty : public TTypedProperty<int> {
public:
    TEnumProperty(TProperty* parent, QString name, const QStringList& names);

    const QStringList& Names() const { return m_names; }

    bool IsDefault() const override { return m_names.value(m_value).isEmpty(); }

protected:
    // Limited to 0..last name.
    int Adjusted(const int& value) const override;
    // The first name equal to the stored text in ASCII letters of any case; an empty or
    // unknown text gives the default.
    void ReadValue(const TKnot& knot, const QString& name) override;
    void WriteValue(TKnot& knot, const QString& name) const override;

private:
    QStringList m_names;
};

// A font with its default, always stored (as the font attributes of its own element).
class TFontProperty : public TProperty {
public:
    TFontProperty(TProperty* parent, QString name, const QString& fontName, int size, TFontSpec::Styles style,
                  TColor color);

    const TFontSpec& Font() const { return m_font; }
    void SetFont(const TFontSpec& font);
    const TFontSpec& DefaultFont() const { return m_default; }

    void Assign(const TProperty& source) override;
    void LoadFromKnot(const TKnot& knot) override;
    void SaveToKnot(TKnot& knot) override;
    void ResetToDefault() override { SetFont(m_default); }

private:
    TFontSpec m_default;
    TFontSpec m_font;
};

// The lines of a text: each ends with CR LF, CR or LF; a final line break adds no empty line.
QStringList TextToLines(QStringView text);

// Comma text (strict form): items joined by ','; an item holding ',' or '"' stands between
// double quotes with inner ones doubled; a list of one empty item is "\"\"".
QString StringsToCommaText(const QStringList& list);
QStringList CommaTextToStrings(QStringView text);
