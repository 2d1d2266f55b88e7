/*
 * Turns a line edit into a number field with two spin buttons at its end. The base class handles
 * buttons, keys, mouse and painting and steps through Increase and Decrease; TIntegerEdit does the
 * arithmetic on 64-bit integers, with the text itself holding the number. PressButton captures the
 * mouse, starts the repeat timer and steps once, and ReleaseButton ends all that on mouse up, loss
 * of focus, a cancelled mode or a switch of the buttons. The text margins follow the button
 * rectangles, so whatever moves the buttons has to call UpdateMargin.
 */
#include "baNumEdit.h"

#include "baThemes.h"
#include "cuUserInterface.h"

#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaxInt64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMinInt64 = std::numeric_limits<qint64>::min();

// 64-bit steps saturate at the ends of the range instead of wrapping around.
qint64 SaturatedAdd(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_add_overflow(a, b, &result)) return result;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? kMaxInt64 : kMinInt64;
}

qint64 SaturatedSub(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    // Subtracting a negative b can only overflow upwards, so the test is the reverse of the one
    // for a sum.
    return b < 0 ? kMaxInt64 : kMinInt64;
}

qint64 SaturatedMul(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    return (a < 0) != (b < 0) ? kMinInt64 : kMaxInt64;
}

// Enter that reaches the edit presses the default button of its dialog, when there is one:
// then it is no character typed into the edit.
bool WindowTakesEnter(const QWidget* edit)
{
    const auto* dialog = qobject_cast<const QDialog*>(edit->window());
    if (!dialog) return false;
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const QPushButton* button) { return button->isDefault() && button->isVisible(); });
}

} // namespace

// Equal limits mean no limit: with 0 and 0 the value 500 comes back as it is, with 1 and 10 it
// becomes 10.
qint64 ClampInt64(qint64 value, qint64 min, qint64 max)
{
    if (min == max) return value;
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

// ---- TCustomNumberEdit ----

TCustomNumberEdit::TCustomNumberEdit(QWidget* parent) : TCustomEdit(parent)
{
    setText(QStringLiteral("0"));
    connect(&m_repeat, &QTimer::timeout, this, Guarded([this] { RepeatSpin(); }));
    UpdateMargin();
}

TCustomNumberEdit::~TCustomNumberEdit() = default;

void TCustomNumberEdit::SetOptions(TNumberEditOptions options)
{
    if (m_options == options) return;
    const bool buttonsFlip = (m_options ^ options) & eoNoButtons;
    m_options = options;
    if (!buttonsFlip) return;
    // A button held at this moment would otherwise leave the timer running and the mouse captured.
    ReleaseButton();
    UpdateMargin();
    update();
}

// ---- Spin buttons ----

QRect TCustomNumberEdit::ButtonArea() const
{
    if (!HasButtons()) return {};
    // With themes the area is the union of the two button rectangles; without them the buttons are
    // halves of the area. ButtonArea and SpinButtonRect call each other on opposite sides of this
    // test, so changing it in one alone could make them recurse without end.
    if (ThemesEnabled()) return SpinButtonRect(sbUp) | SpinButtonRect(sbDown);
    // The buttons sit at the end of the line: on the left in a right-to-left edit, as the
    // style places them.
    const QRect client = ClientRect();
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QStyle::visualRect(layoutDirection(), client,
                              QRect(client.right() + 1 - width, client.top(), width, client.height()));
}

QRect TCustomNumberEdit::SpinButtonRect(TSpinButton button) const
{
    if (!HasButtons() || button == sbNone) return {};
    if (ThemesEnabled()) {
        QStyleOptionSpinBox option;
        option.initFrom(this);
        option.frame = hasFrame();
        return style()->subControlRect(QStyle::CC_SpinBox, &option,
                                       button == sbUp ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, this);
    }
    const QRect area = ButtonArea();
    const int upHeight = area.height() / 2;
    return button == sbUp ? QRect(area.left(), area.top(), area.width(), upHeight)
                          : QRect(area.left(), area.top() + upHeight, area.width(), area.height() - upHeight);
}

TSpinButton TCustomNumberEdit::SpinButtonAt(QPoint point) const
{
    if (SpinButtonRect(sbUp).contains(point)) return sbUp;
    if (SpinButtonRect(sbDown).contains(point)) return sbDown;
    return sbNone;
}

// The text keeps clear of the buttons on whichever side they are; the margins are the
// line edit's left and right ones, not mirrored.
void TCustomNumberEdit::UpdateMargin()
{
    // With a client from 0 to 99 and buttons from 84 to 99, the right margin is 99 + 1 - 84 = 16;
    // QRect's right edge is inclusive, hence the + 1.
    const QRect area = ButtonArea();
    const QRect client = ClientRect();
    if (area.isEmpty())
        setTextMargins(0, 0, 0, 0);
    else if (area.center().x() < client.center().x())
        setTextMargins(area.right() + 1 - client.left(), 0, 0, 0);
    else
        setTextMargins(0, 0, client.right() + 1 - area.left(), 0);
}

bool TCustomNumberEdit::PressButton(QPoint point)
{
    const TSpinButton button = SpinButtonAt(point);
    if (button == sbNone) return false;
    // The press counts as handled even when the buttons do not work, so the click does not go on
    // to the text.
    if (!ButtonsWork()) return true;
    // Must be set before Spin, which takes anything but sbUp for a step down.
    m_pressed = button;
    m_pressedHot = true;
    SetMouseCapture(true);
    update(ButtonArea());
    // The first wait is the style's delay before repeating; RepeatSpin then switches to the repeat
    // rate.
    m_repeat.start(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, this));
    Spin();
    return true;
}

void TCustomNumberEdit::ReleaseButton()
{
    m_repeat.stop();
    if (m_pressed == sbNone) return;
    m_pressed = sbNone;
    m_pressedHot = false;
    SetMouseCapture(false);
    update(ButtonArea());
}

void TCustomNumberEdit::Spin()
{
    if (m_pressed == sbUp)
        Increase(1);
    else
        Decrease(1);
    if (isEnabled() && isVisible() && (focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

// A held button steps again while the pointer stays over it.
void TCustomNumberEdit::RepeatSpin()
{
    m_repeat.setInterval(style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, this));
    // The timer keeps running while the pointer is off the held button, so stepping resumes when
    // it returns.
    if (m_pressed != sbNone && m_pressedHot) Spin();
}

// ---- Keys ----

bool TCustomNumberEdit::RefuseTypedText(int key, const QString& text)
{
    // Enter types a carriage return, whatever text the event carries.
    const QString typedText = key == Qt::Key_Return ? QStringLiteral("\r") : text;
    for (const QChar c : typedText) {
        // Keys without a printable character (Backspace, Delete, Ctrl+V) are no typing.
        const bool typed = c.isPrint() || c == u'\r';
        if (!typed || IsValidChar(c)) continue;
        // An Enter that the edit does not accept passes without a beep when a default button is
        // there to take it.
        if (c == u'\r' && WindowTakesEnter(this)) return false;
        UserInterface().Beep();
        return true;
    }
    return false;
}

void TCustomNumberEdit::KeyDown(int& key, TShiftState shift)
{
    // A key set to 0 is used up and does not reach the base class.
    switch (key) {
    case Qt::Key_PageUp: Increase(10); key = 0; break;
    case Qt::Key_PageDown: Decrease(10); key = 0; break;
    case Qt::Key_Up: Increase(1); key = 0; break;
    case Qt::Key_Down: Decrease(1); key = 0; break;
    default:
        // The key code does not tell which character was typed, so the text comes from the Qt
        // event; without one, nothing is refused.
        if (const QKeyEvent* event = CurrentEvent<QKeyEvent>(); event && RefuseTypedText(key, event->text())) key = 0;
        break;
    }
    if (key != 0) TCustomEdit::KeyDown(key, shift);
}

bool TCustomNumberEdit::WantSpecialKey(int key, TShiftState shift)
{
    return key == Qt::Key_Up || key == Qt::Key_Down;
}

// ---- Mouse and focus ----

void TCustomNumberEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && PressButton(QPoint(x, y))) return;
    TCustomEdit::MouseDown(button, shift, x, y);
}

// The second press of a quick double click is a press like the first.
void TCustomNumberEdit::MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && PressButton(QPoint(x, y))) return;
    TCustomEdit::MouseDoubleClick(button, shift, x, y);
}

void TCustomNumberEdit::MouseMove(TShiftState shift, int x, int y)
{
    const QPoint point(x, y);
    // While a button is held, moves only decide whether it looks pushed and keeps repeating; the
    // base class does not see them.
    if (m_pressed != sbNone) {
        const bool hot = SpinButtonAt(point) == m_pressed;
        if (hot != m_pressedHot) {
            m_pressedHot = hot;
            update(ButtonArea());
        }
        return;
    }
    setCursor(ButtonArea().contains(point) ? Qt::ArrowCursor : Qt::IBeamCursor);
    TCustomEdit::MouseMove(shift, x, y);
}

void TCustomNumberEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The step was made at the press, so the release just ends the hold, wherever the pointer is.
    if (button == mbLeft && m_pressed != sbNone) {
        ReleaseButton();
        return;
    }
    TCustomEdit::MouseUp(button, shift, x, y);
}

void TCustomNumberEdit::CancelMode(QWidget* sender)
{
    if (sender != this) ReleaseButton();
}

void TCustomNumberEdit::DoExit()
{
    // Both calls come before the base class's exit, so that it runs with the button released and
    // the value checked.
    ReleaseButton();
    CheckValue();
    TCustomEdit::DoExit();
}

void TCustomNumberEdit::changeEvent(QEvent* event)
{
    // The base class goes first, so the margin is measured after it has dealt with the change.
    TCustomEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::LayoutDirectionChange)
        Guard([this] { UpdateMargin(); });
}

void TCustomNumberEdit::resizeEvent(QResizeEvent* event)
{
    TCustomEdit::resizeEvent(event);
    Guard([this] { UpdateMargin(); });
}

// ---- Painting ----

void TCustomNumberEdit::Paint()
{
    TCustomEdit::Paint();
    if (!HasButtons()) return;
    QPainter painter(this);
    PaintButtons(painter);
}

void TCustomNumberEdit::PaintButtons(QPainter& painter)
{
    const bool upPushed = m_pressed == sbUp && m_pressedHot;
    const bool downPushed = m_pressed == sbDown && m_pressedHot;
    if (!ThemesEnabled()) {
        DrawClassicArrowButton(painter, SpinButtonRect(sbUp), adUp, upPushed);
        DrawClassicArrowButton(painter, SpinButtonRect(sbDown), adDown, downPushed);
        return;
    }
    QStyleOptionSpinBox option;
    option.initFrom(this);
    option.frame = hasFrame();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = isEnabled() && ButtonsWork()
                             ? QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled
                             : QAbstractSpinBox::StepNone;
    if (upPushed || downPushed) {
        option.activeSubControls = upPushed ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
        option.state |= QStyle::State_Sunken;
    }
    // The style draws a whole spin box; only its buttons are wanted beside the edit's text.
    painter.setClipRect(ButtonArea());
    style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, this);
}

// ---- TIntegerEdit ----

TIntegerEdit::TIntegerEdit(QWidget* parent) : TCustomNumberEdit(parent) {}

qint64 TIntegerEdit::Value()
{
    bool parsed = false;
    const qint64 number = text().toLongLong(&parsed);
    // Text that is no number, such as an empty one or a lone minus, counts as 0 before the limits
    // apply: with limits 1 to 10 it gives 1.
    const qint64 value = ClampInt64(parsed ? number : 0, m_minValue, m_maxValue);
    // The text is corrected only without the focus, so a user typing 50 where the minimum is 10
    // does not lose the 5. Reading the value can therefore change the text.
    if ((!parsed || value != number) && !hasFocus()) SetValue(value);
    return value;
}

void TIntegerEdit::SetValue(qint64 value)
{
    setText(QString::number(ClampInt64(value, m_minValue, m_maxValue)));
}

bool TIntegerEdit::IsValidChar(QChar c) const
{
    if (c == u'+' || c == u'-' || (c >= u'0' && c <= u'9')) return true;
    return c.unicode() < 32 && c != u'\r';
}

// Without an increment there is no multiple to round to; every number is a multiple of -1
// (and the smallest one divided by it would overflow).
qint64 TIntegerEdit::Rounded(qint64 value) const
{
    if (!(Options() & eoButtonsRound) || m_increment == 0 || m_increment == -1) return value;
    // Integer division drops the remainder towards zero: with increment 10, stepping up from 57
    // gives 67 and then 60.
    return value / m_increment * m_increment;
}

void TIntegerEdit::Increase(int n)
{
    const qint64 step = SaturatedMul(n, m_increment);
    // Compares with the maximum less the step, since value plus step could overflow. With limits 0
    // to 23 and increment 1, 22 goes to 23 and 23 rolls over to 0; without eoRoller SetValue holds
    // it at 23.
    if ((Options() & eoRoller) && Value() > SaturatedSub(m_maxValue, step)) {
        SetValue(m_minValue);
        return;
    }
    SetValue(Rounded(SaturatedAdd(Value(), step)));
}

void TIntegerEdit::Decrease(int n)
{
    const qint64 step = SaturatedMul(n, m_increment);
    // With the same limits, 0 is below 0 + 1 and rolls over to 23.
    if ((Options() & eoRoller) && Value() < SaturatedAdd(m_minValue, step)) {
        SetValue(m_maxValue);
        return;
    }
    SetValue(Rounded(SaturatedSub(Value(), step)));
}
