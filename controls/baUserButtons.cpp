/*
 * Runs a painted button by keeping its state in a painter client and letting everything else only
 * feed that client. Mouse, focus, key and action events set pressed, hot, default, focused or
 * checked there; the client answers through Changed, which resizes, repaints or sets transparency
 * and cursor, and Paint hands the drawing to the client. A mouse click, Return, Escape, Space and
 * the caption's accelerator all end in Click. Group members find each other through their common
 * parent widget, with no list to maintain. At the end of a button's life the action link goes
 * first and the client second, while the widget itself still exists.
 */
#include "baUserButtons.h"

#include "baButtonAction.h"
#include "baQtUserInterface.h"
#include "baThemes.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPaintEvent>

#include <limits>
#include <utility>

namespace {

constexpr int kUnlimited = std::numeric_limits<int>::max();

// Adding and removing both build the handler here from the same method and client, so the two
// always name the same subscription.
TNotifierHandler PainterHandler(TButtonPainterClient* client)
{
    return TNotifierHandler::Make<&TButtonPainterClient::PainterNotify>(client);
}

// The widget's own flags, whatever its parent's are.
bool OwnEnabled(const QWidget* widget)
{
    // isEnabled() would also be false under a disabled parent, and the button's value would then
    // seem to differ from the action's.
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

bool OwnVisible(const QWidget* widget)
{
    // isVisible() would also be false while an ancestor is hidden.
    return !widget->isHidden();
}

// A value of the button follows a change of the action while it still equals the action's
// previous value.
template <typename T, typename Set>
void Follow(const T& buttonValue, const T& previous, const T& now, Set set)
{
    // With the action going from "Open" to "Load", a button showing "Open" becomes "Load", while
    // one the program named "Browse" keeps its text.
    if (now != previous && buttonValue == previous) set(now);
}

} // namespace

QChar CaptionAccelerator(const QString& caption)
{
    // The loop stops one short of the end, so a trailing '&' counts for nothing. "Save && &Exit"
    // gives 'E'; "R&&D" gives null.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1];
        // Steps over the second '&' of a pair; otherwise "&&F" would yield 'F'.
        ++i;
    }
    return QChar();
}

// ---- TButtonPainterClient ----

TButtonPainterClient::TButtonPainterClient(TCustomUserWinButton* button) : m_button(button) {}

TButtonPainterClient::~TButtonPainterClient()
{
    // Takes the handler off the painter's notifier, which would otherwise keep calling a client
    // that is gone.
    SetPainter(nullptr);
}

TColor TButtonPainterClient::GetColor() const
{
    return m_button->BackgroundColor();
}

void TButtonPainterClient::SetPainter(TPainter* painter)
{
    if (painter == m_painter) return;
    if (m_painter) m_painter->Notifier().RemoveHandler(PainterHandler(this));
    m_painter = painter;
    if (m_painter) m_painter->Notifier().AddHandler(PainterHandler(this));
    // A new painter may differ in size, look, transparency and cursor, so all of them are worked
    // out again, also when the painter is taken away.
    Changed(kAllPainterChanges);
}

void TButtonPainterClient::PainterNotify(TNotifier* sender, TNotify* notify)
{
    if (!notify) {
        // The painter is being destroyed: its notifier says goodbye.
        sender->RemoveHandler(PainterHandler(this));
        // Cleared directly because SetPainter would go back to the dying painter for its notifier.
        m_painter = nullptr;
        Changed(kAllPainterChanges);
        return;
    }
    // Notifications come as a chain; those that carry no flags are passed over.
    for (; notify; notify = notify->Next())
        if (auto* flags = dynamic_cast<TFlagsNotify*>(notify)) Changed(TPainterChanges(flags->Flags()));
}

void TButtonPainterClient::Changed(TPainterChanges flags)
{
    if (flags & pcResize) AdjustSize();
    if (flags & pcRepaint) m_button->viewport()->update();
    // Both must agree: the option alone does not make a button with an opaque painter, or with
    // none, transparent.
    if (flags & pcTransparency)
        m_button->SetTransparent((m_options & boTransparent) && m_painter && m_painter->IsTransparent());
    if (flags & pcCursor) {
        // Without a cursor of its own the viewport shows the one of its parent, which is what
        // unsetCursor() restores.
        const TCursor cursor = m_painter ? m_painter->GetCursor() : crDefault;
        if (cursor == crDefault)
            m_button->viewport()->unsetCursor();
        else
            m_button->viewport()->setCursor(CursorShape(cursor));
    }
}

void TButtonPainterClient::AdjustSize()
{
    // Without a parent nothing is measured; event() calls this again when the parent changes.
    if (m_button->m_destroying || !m_button->parentWidget()) return;
    int width = m_button->width();
    int height = m_button->height();
    // A one-pixel image is enough to measure text with the button's font, and it works outside a
    // paint event.
    QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&measure);
    canvas.Font().Font = m_button->font();
    // Qt's "no maximum" value is turned into the largest int, so that it does not act as a real
    // limit.
    const int maxWidth = m_button->maximumWidth() >= QWIDGETSIZE_MAX ? kUnlimited : m_button->maximumWidth();
    CalcAutoSize(canvas, m_options & boAutoWidth, m_options & boAutoHeight, m_button->minimumWidth(), maxWidth,
                 width, height);
    if (width != m_button->width() || height != m_button->height()) m_button->resize(width, height);
}

void TButtonPainterClient::SetOptions(TButtonOptions options)
{
    if (options == m_options) return;
    // Only options that differ cause work. Going from 0x09 (auto width, transparent) to 0x0C (all
    // up, transparent) leaves 0x05: measure again and tell the group, but leave transparency
    // alone.
    const TButtonOptions changed = options ^ m_options;
    m_options = options;
    if (changed & (boAutoWidth | boAutoHeight)) AdjustSize();
    if (changed & boAllowAllUp) NotifyGroup();
    if (changed & boTransparent) Changed(pcTransparency);
}

void TButtonPainterClient::SetGroupIndex(int index)
{
    if (index == m_groupIndex) return;
    m_groupIndex = index;
    // A button that joins a group while down raises the one that was down there, and its
    // boAllowAllUp is passed on to the whole group.
    NotifyGroup();
}

void TButtonPainterClient::SetIsDefault(bool value)
{
    if (value == m_isDefault) return;
    m_isDefault = value;
    Changed(pcRepaint);
}

void TButtonPainterClient::SetDown(bool value)
{
    if (m_groupIndex == 0) value = false;
    if (value == Down()) return;
    // Reached only when a down button is to be raised, which needs boAllowAllUp.
    if (Down() && !(m_options & boAllowAllUp)) return;
    SetChecked(value);
    // Comes after SetChecked because the receivers ask this button whether it is down.
    if (value) NotifyGroup();
}

void TButtonPainterClient::SetSignAt(TSignPlace place, TSignAt sign)
{
    if (m_signs[place] == sign) return;
    m_signs[place] = sign;
    Changed(pcRepaint | pcResize);
}

void TButtonPainterClient::NotifyGroup()
{
    // Only direct children of the same parent are reached. The sender gets its own message too and
    // ignores it in GroupMessage.
    QWidget* parent = m_button->parentWidget();
    if (m_groupIndex == 0 || !parent) return;
    for (QObject* child : parent->children())
        if (auto* button = dynamic_cast<TCustomUserWinButton*>(child))
            button->Client().GroupMessage(m_groupIndex, m_button);
}

void TButtonPainterClient::GroupMessage(int groupIndex, TCustomUserWinButton* sender)
{
    if (groupIndex != m_groupIndex || sender == m_button) return;
    // The message also comes when only the option or the group index changed, so the sender need
    // not be down.
    if (sender->Down() && Down()) {
        // SetDown would refuse to raise the button without boAllowAllUp. The button comes up
        // before its action is unchecked, so ActionChanged finds Down already different from the
        // previous state and does nothing.
        SetChecked(false);
        if (QAction* action = m_button->Action()) action->setChecked(false);
    }
    // Written straight into the field, since SetOptions would send the group another round of
    // messages.
    m_options.setFlag(boAllowAllUp, sender->Options().testFlag(boAllowAllUp));
}

// ---- TUserWinButtonActionLink ----

TUserWinButtonActionLink::TUserWinButtonActionLink(TCustomUserWinButton* button, QAction* action)
    : m_button(button), m_action(action), m_previous(StateOf(action))
{
    button->SetText(m_previous.text);
    button->setEnabled(m_previous.enabled);
    if (OwnVisible(button) != m_previous.visible) button->setVisible(m_previous.visible);
    button->setToolTip(m_previous.hint);
    button->SetImageIndex(m_previous.imageIndex);
    if (button->GroupIndex() == 0) button->SetGroupIndex(m_previous.groupIndex);
    // Connected last, once the starting values are in place. The button is the context object, so
    // Qt also drops the connection when the button goes.
    m_changed = QObject::connect(action, &QAction::changed, button, Guarded([this] { ActionChanged(); }));
}

TUserWinButtonActionLink::~TUserWinButtonActionLink()
{
    QObject::disconnect(m_changed);
}

TUserWinButtonActionLink::TState TUserWinButtonActionLink::StateOf(const QAction* action)
{
    // Qt's toolTip() falls back on the action's text when no tip was set, so a new text alone can
    // change the hint as well.
    return {.text = action->text(),
            .enabled = action->isEnabled(),
            .visible = action->isVisible(),
            .hint = action->toolTip(),
            .imageIndex = ActionImageIndex(action),
            .groupIndex = ActionGroupIndex(action),
            .checked = action->isChecked()};
}

void TUserWinButtonActionLink::Execute()
{
    if (m_action) m_action->trigger();
}

void TUserWinButtonActionLink::ActionChanged()
{
    // Taken first: a setter below may change the action again (the group pops a button up).
    const TState previous = std::exchange(m_previous, StateOf(m_action));
    // A copy, because a nested call replaces m_previous while the lines below still need this
    // state.
    const TState now = m_previous;
    TCustomUserWinButton* button = m_button;
    Follow(button->Text(), previous.text, now.text, [button](const QString& text) { button->SetText(text); });
    Follow(OwnEnabled(button), previous.enabled, now.enabled, [button](bool value) { button->setEnabled(value); });
    Follow(OwnVisible(button), previous.visible, now.visible, [button](bool value) { button->setVisible(value); });
    Follow(button->toolTip(), previous.hint, now.hint, [button](const QString& hint) { button->setToolTip(hint); });
    Follow(button->ImageIndex(), previous.imageIndex, now.imageIndex,
           [button](int index) { button->SetImageIndex(index); });
    Follow(button->GroupIndex(), previous.groupIndex, now.groupIndex,
           [button](int index) { button->SetGroupIndex(index); });
    // Asked after the group has been followed above, so a group index just taken over already
    // counts.
    if (button->GroupIndex() != 0 && (button->Options() & boAllowAllUp))
        Follow(button->Down(), previous.checked, now.checked, [button](bool value) { button->SetDown(value); });
}

// ---- TCustomUserWinButton ----

TCustomUserWinButton::TCustomUserWinButton(QWidget* parent)
    : TCustomUserWinButton(parent, [](TCustomUserWinButton* button) {
          return std::make_unique<TButtonPainterClient>(button);
      })
{
}

// The factory runs before m_client is set, so a client's constructor may keep the button pointer
// but must not call button methods that use the client.
TCustomUserWinButton::TCustomUserWinButton(QWidget* parent, const TClientFactory& createPainterClient)
    : TTransparencyControl(parent), m_client(createPainterClient(this))
{
    resize(73, 25);
    // A tab stop; a click focuses the button itself, marking the focus as given by the mouse.
    setFocusPolicy(Qt::TabFocus);
    InstallDialogKeyRouting();
    // Listens to the whole application, because the default mark also depends on focus moving
    // between other widgets.
    connect(qApp, &QApplication::focusChanged, this, Guarded([this](QWidget*, QWidget* now) { FocusChanged(now); }));
}

TCustomUserWinButton::~TCustomUserWinButton()
{
    // Set first: AdjustSize, MouseUp and FocusChanged check it and stay out of the client from
    // here on.
    m_destroying = true;
    m_actionLink.reset();
    m_client.reset();
}

void TCustomUserWinButton::SetText(const QString& text)
{
    m_text = text;
    m_client->SetCaption(text);
}

void TCustomUserWinButton::SetAction(QAction* action)
{
    if (action == Action()) return;
    // The old link ends before the new one copies its values. A group index taken from the old
    // action stays, since linking sets the group only when it is 0.
    m_actionLink.reset();
    if (action) m_actionLink = std::make_unique<TUserWinButtonActionLink>(this, action);
}

void TCustomUserWinButton::SetDefault(bool value)
{
    m_default = value;
    // While one of these buttons has the focus, that one carries the default mark; FocusChanged
    // applies m_default once the focus moves elsewhere.
    if (!dynamic_cast<TCustomUserWinButton*>(QApplication::focusWidget())) m_client->SetIsDefault(value);
}

TColor TCustomUserWinButton::BackgroundColor() const
{
    return QColorToColor(viewport()->palette().color(viewport()->backgroundRole()));
}

bool TCustomUserWinButton::CanFocus() const
{
    return isVisible() && isEnabled();
}

void TCustomUserWinButton::Click()
{
    // Toggled before the handler runs, so OnClick sees the new state. A checkable action triggered
    // below then catches up with Down, and ActionChanged does not toggle it a second time.
    if (GroupIndex() != 0) SetDown(!Down());
    // A menu takes precedence: a button that has one does not end its dialog, whatever its modal
    // result.
    if (m_dropDownMenu)
        DropDown();
    else if (auto* dialog = qobject_cast<QDialog*>(window()); dialog && m_modalResult != mrNone)
        dialog->done(m_modalResult);
    try {
        if (m_onClick)
            m_onClick(this);
        else if (m_actionLink)
            m_actionLink->Execute();
    } catch (...) {
        m_client->ClearPressed();
        HandleException(std::current_exception());
    }
}

void TCustomUserWinButton::DropDown()
{
    // An arrow to the right opens the menu beside the button, otherwise it opens below. For a 73
    // by 25 button that is (73, 0) or (0, 25), and (73, 25) for a right-to-left menu.
    const TSignAt right = SignAt(spRight);
    const TSignAt centre = SignAt(spCenter);
    QPoint pos;
    if (right == saArrowRight || centre == saArrowRight)
        pos = mapToGlobal(QPoint(width(), 0));
    else
        pos = mapToGlobal(QPoint(m_dropDownMenu->layoutDirection() == Qt::RightToLeft ? width() : 0, height()));
    // popup() returns at once, so the rest of Click runs while the menu is open.
    m_dropDownMenu->popup(pos);
}

// ---- Keys ----

bool TCustomUserWinButton::DialogKey(int key, TShiftState shift)
{
    // Asks for the current mark rather than m_default, so Return goes to the focused button before
    // the window's default one.
    const bool mine = (key == Qt::Key_Return && m_client->IsDefault()) || (key == Qt::Key_Escape && m_cancel);
    if (!mine || (shift & kKeyShiftMask) || !CanFocus()) return false;
    Click();
    return true;
}

bool TCustomUserWinButton::DialogChar(QChar c, TShiftState shift)
{
    const QChar accelerator = CaptionAccelerator(m_text);
    // Compared without regard to case; a hidden or disabled button leaves the character to others.
    if (accelerator.isNull() || accelerator.toUpper() != c.toUpper() || !CanFocus()) return false;
    Click();
    return true;
}

void TCustomUserWinButton::KeyDown(int& key, TShiftState shift)
{
    TTransparencyControl::KeyDown(key, shift);
    // Checked after the base class has had the key, which it may have changed through the
    // reference.
    if (key == Qt::Key_Return || key == Qt::Key_Space) {
        key = 0;
        Click();
    }
}

// ---- Mouse and focus ----

void TCustomUserWinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && (focusPolicy() & Qt::TabFocus) && !hasFocus()) {
        // setFocus() leads to FocusChanged before it returns; the flag keeps the button from being
        // drawn as focused after a mouse click.
        m_focusingByMouse = true;
        setFocus(Qt::MouseFocusReason);
        m_focusingByMouse = false;
        // If the focus was refused or moved on at once, the press is dropped and no click can
        // follow.
        if (!hasFocus()) return;
    }
    TTransparencyControl::MouseDown(button, shift, x, y);
    if (button == mbLeft) m_client->SetPressed();
}

// Without double clicks: the second press of a quick double click is a press like the first.
void TCustomUserWinButton::MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    MouseDown(button, shift, x, y);
}

void TCustomUserWinButton::MouseMove(TShiftState shift, int x, int y)
{
    TTransparencyControl::MouseMove(shift, x, y);
    // Qt keeps sending moves to the pressed widget when the pointer is outside it, so the position
    // has to be tested.
    m_client->SetHot(ClientRect().contains(x, y));
}

void TCustomUserWinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TTransparencyControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || m_destroying) return;
    // Decided before Click, which may clear the pressed state. Releasing outside the button
    // cancels the click.
    const bool clicked = (m_client->GetState() & pcsPressed) && ClientRect().contains(x, y);
    // The click may delete the button, and the client with it.
    const QPointer<TCustomUserWinButton> alive(this);
    if (clicked) Click();
    if (alive) m_client->ReleasePressed();
}

void TCustomUserWinButton::MouseEnter()
{
    TTransparencyControl::MouseEnter();
    m_client->SetHot(true);
}

void TCustomUserWinButton::MouseLeave()
{
    TTransparencyControl::MouseLeave();
    m_client->SetHot(false);
}

void TCustomUserWinButton::CancelMode(QWidget* sender)
{
    if (sender != this) m_client->ClearPressed();
}

void TCustomUserWinButton::FocusChanged(QWidget* now)
{
    if (m_destroying) return;
    // With OK as the default, focusing Help marks Help and unmarks OK; moving on to an edit field
    // unmarks Help and gives OK its mark back.
    if (now == this)
        m_client->SetIsDefault(true);
    else
        m_client->SetIsDefault(dynamic_cast<TCustomUserWinButton*>(now) ? false : m_default);
    m_client->SetFocused(now == this && !m_focusingByMouse);
}

// ---- Painting and changes ----

void TCustomUserWinButton::Paint()
{
    const QPaintEvent* event = CurrentEvent<QPaintEvent>();
    TCanvas canvas(viewport(), event ? event->region() : QRegion());
    canvas.Font().Font = font();
    const TRect client(ClientRect());
    // A transparent painter leaves parts unpainted. With boTransparent off, the button's own
    // background has to fill them first.
    if (!(Options() & boTransparent) && Painter() && Painter()->IsTransparent()) {
        canvas.Brush().Color = BackgroundColor();
        canvas.Brush().Style = bsSolid;
        canvas.FillRect(client);
    }
    m_client->Paint(canvas, client);
}

void TCustomUserWinButton::changeEvent(QEvent* event)
{
    TTransparencyControl::changeEvent(event);
    Guard([&] {
        // isEnabled() includes the parents here, so the button also looks disabled inside a
        // disabled parent.
        if (event->type() == QEvent::EnabledChange) m_client->SetEnabled(isEnabled());
        if (event->type() == QEvent::FontChange) m_client->AdjustSize();
        if (event->type() == QEvent::PaletteChange) viewport()->update();
    });
}

bool TCustomUserWinButton::event(QEvent* event)
{
    const bool result = TTransparencyControl::event(event);
    // Makes up for measurements AdjustSize skipped while the button had no parent.
    if (event->type() == QEvent::ParentChange) Guard([this] { m_client->AdjustSize(); });
    return result;
}
