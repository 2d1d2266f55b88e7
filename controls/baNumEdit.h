#pragma once

#include "baEdit.h"

#include <QFlags>
#include <QTimer>

// A single-line edit for numbers whose text is the value: Up and Down step it by one, Page Up
// and Page Down by ten, two spin buttons at its right edge step it while they are held, and
// only characters that can make up a number can be typed (pasted text is not filtered; the
// value reads it as well as it can).

enum TNumberEditOption : unsigned {
    eoRoller = 0x01,             // stepping past one end goes on from the other end
    eoNoButtons = 0x02,          // no spin buttons
    eoButtonsNotReadOnly = 0x04, // the spin buttons step a read-only edit too
    eoButtonsRound = 0x08,       // a step lands on a multiple of the increment
};
Q_DECLARE_FLAGS(TNumberEditOptions, TNumberEditOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNumberEditOptions)

// Value limited to min..max, max checked first so that min wins when min > max; min equal
// to max means no limits.
qint64 ClampInt64(qint64 value, qint64 min, qint64 max);

enum TSpinButton { sbNone, sbUp, sbDown };

class TCustomNumberEdit : public TCustomEdit {
public:
    explicit TCustomNumberEdit(QWidget* parent = nullptr);
    ~TCustomNumberEdit() override;

    TNumberEditOptions Options() const { return m_options; }
    void SetOptions(TNumberEditOptions options);

    // Whether c may be typed.
    virtual bool IsValidChar(QChar c) const = 0;
    // Rewrites the text as the value it stands for.
    virtual void CheckValue() = 0;
    virtual void Decrease(int n) = 0;
    virtual void Increase(int n) = 0;

    // The button at a point of the edit; sbNone without buttons.
    TSpinButton SpinButtonAt(QPoint point) const;
    QRect SpinButtonRect(TSpinButton button) const;
    // The button held down, and whether the pointer is still over it.
    TSpinButton PressedButton() const { return m_pressed; }
    bool PressedButtonHot() const { return m_pressedHot; }

protected:
    void KeyDown(int& key, TShiftState shift) override;
    bool WantSpecialKey(int key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    void CancelMode(QWidget* sender) override;
    void Paint() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool HasButtons() const { return !(m_options & eoNoButtons); }
    bool ButtonsWork() const { return !isReadOnly() || (m_options & eoButtonsNotReadOnly); }
    // Refuses a typed character the edit does not take; true when it did.
    bool RefuseTypedText(int key, const QString& text);
    bool PressButton(QPoint point);
    void ReleaseButton();
    void Spin();
    void RepeatSpin();
    void UpdateMargin();
    QRect ButtonArea() const;
    void PaintButtons(QPainter& painter);

    TNumberEditOptions m_options;
    TSpinButton m_pressed = sbNone;
    bool m_pressedHot = false;
    QTimer m_repeat;
};

// A number edit for a 64-bit integer Value within MinValue..MaxValue stepped by Increment.
// The value is read from the text; without the focus the text is rewritten as the value
// read, so a text that is no number, or one out of range, shows the number it stands for.
class TIntegerEdit : public TCustomNumberEdit {
public:
    explicit TIntegerEdit(QWidget* parent = nullptr);

    qint64 Increment() const { return m_increment; }
    void SetIncrement(qint64 increment) { m_increment = increment; }
    qint64 MinValue() const { return m_minValue; }
    void SetMinValue(qint64 minValue) { m_minValue = minValue; }
    qint64 MaxValue() const { return m_maxValue; }
    void SetMaxValue(qint64 maxValue) { m_maxValue = maxValue; }

    // The text as a clamped number (0 for text that is no number).
    qint64 Value();
    void SetValue(qint64 value);

    bool IsValidChar(QChar c) const override;
    void CheckValue() override { Value(); }
    void Increase(int n) override;
    void Decrease(int n) override;

private:
    qint64 Rounded(qint64 value) const;

    qint64 m_increment = 1;
    qint64 m_maxValue = 2147483647;
    qint64 m_minValue = 0;
};
