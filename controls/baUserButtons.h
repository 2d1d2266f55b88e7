#pragma once

#include "baPainters.h"
#include "baUtils.h"

#include <QAction>
#include <QFlags>
#include <QPointer>

#include <functional>
#include <memory>

#include <QMenu>

// Owner-drawn buttons: TCustomUserWinButton is a focusable button whose whole look comes from
// a painter; its client TButtonPainterClient carries caption, image, state, default flag,
// group and signs to the painter and turns the painter's changes into repaints, new sizes,
// transparency and cursor changes. Buttons of one group (same GroupIndex, same parent) are
// down one at a time; a button can be the default and the cancel button of its window, drop
// down a menu, end its dialog with a modal result and be linked to an action.

enum TButtonOption : unsigned {
    boAutoWidth = 0x01,   // the painter sets the width
    boAutoHeight = 0x02,  // the painter sets the height
    boAllowAllUp = 0x04,  // the down button of a group can be raised again
    boTransparent = 0x08, // the parent shows where a transparent painter paints nothing
};
Q_DECLARE_FLAGS(TButtonOptions, TButtonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TButtonOptions)

class TCustomUserWinButton;

class TButtonPainterClient : public TControlPainterClient {
public:
    explicit TButtonPainterClient(TCustomUserWinButton* button);
    ~TButtonPainterClient() override;
    TButtonPainterClient(const TButtonPainterClient&) = delete;
    TButtonPainterClient& operator=(const TButtonPainterClient&) = delete;

    TCustomUserWinButton* Button() const { return m_button; }

    bool IsDefault() const override { return m_isDefault; }
    TPainter* GetPainter() const override { return m_painter; }
    // The button's background colour.
    TColor GetColor() const override;
    TSignAt GetSignAt(TSignPlace place) const override { return m_signs[place]; }

    // Not owned; the client lets go of a painter that is destroyed.
    void SetPainter(TPainter* painter);
    TButtonOptions Options() const { return m_options; }
    void SetOptions(TButtonOptions options);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    void SetIsDefault(bool value);
    bool Down() const { return IsChecked(); }
    // An ungrouped button is never down; the last down button of a group stays down unless
    // boAllowAllUp.
    void SetDown(bool value);
    // Repaints and measures the button again.
    void SetSignAt(TSignPlace place, TSignAt sign);

    // Tells the other buttons of the group that this one is down (and its boAllowAllUp).
    void NotifyGroup();
    // The painter's size for the automatic dimensions, within the button's width limits.
    void AdjustSize();
    // A button of the group went down: this one comes up and takes the sender's boAllowAllUp.
    void GroupMessage(int groupIndex, TCustomUserWinButton* sender);

    void PainterNotify(TNotifier* sender, TNotify* notify);

protected:
    void Changed(TPainterChanges flags) override;

private:
    TCustomUserWinButton* m_button;
    TPainter* m_painter = nullptr;
    bool m_isDefault = false;
    int m_groupIndex = 0;
    TButtonOptions m_options;
    TSignAt m_signs[spCenter + 1] = {saNone, saNone, saNone, saNone, saNone};
};

// Links a button to an action. On linking the button takes the action's caption, enabled and
// visible state, hint and picture, and its group when the button has none. Afterwards each of
// these follows a change of the action while the button's value still equals the action's
// previous one, so a value the program gave the button itself stays. The action's checked
// state moves Down only in a group whose buttons may all be up, and only while Down equals
// the action's previous checked state. A destroyed action is forgotten; the link's end leaves
// the action alone.
class TUserWinButtonActionLink {
public:
    TUserWinButtonActionLink(TCustomUserWinButton* button, QAction* action);
    ~TUserWinButtonActionLink();
    TUserWinButtonActionLink(const TUserWinButtonActionLink&) = delete;
    TUserWinButtonActionLink& operator=(const TUserWinButtonActionLink&) = delete;

    // Null once the action is destroyed.
    QAction* Action() const { return m_action; }
    // Runs the action; Qt leaves out a disabled one.
    void Execute();

private:
    // What the link last saw of the action.
    struct TState {
        QString text;
        bool enabled = true;
        bool visible = true;
        QString hint;
        int imageIndex = -1;
        int groupIndex = 0;
        bool checked = false;
    };
    static TState StateOf(const QAction* action);

    void ActionChanged();

    TCustomUserWinButton* m_button;
    QPointer<QAction> m_action;
    TState m_previous;
    QMetaObject::Connection m_changed;
};

class TCustomUserWinButton : public TTransparencyControl, public TDialogKeyTarget {
public:
    explicit TCustomUserWinButton(QWidget* parent = nullptr);
    ~TCustomUserWinButton() override;

    TButtonPainterClient& Client() const { return *m_client; }

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // Escape presses it.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    // Enter presses it while the focus is on no other button of ours.
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    // Ends the button's dialog with this result when clicked (mrNone: stays open).
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    // Drops down when clicked; not owned, forgotten when destroyed.
    QMenu* DropDownMenu() const { return m_dropDownMenu; }
    void SetDropDownMenu(QMenu* menu) { m_dropDownMenu = menu; }

    TButtonOptions Options() const { return m_client->Options(); }
    void SetOptions(TButtonOptions options) { m_client->SetOptions(options); }
    TPainter* Painter() const { return m_client->GetPainter(); }
    void SetPainter(TPainter* painter) { m_client->SetPainter(painter); }
    int GroupIndex() const { return m_client->GroupIndex(); }
    void SetGroupIndex(int index) { m_client->SetGroupIndex(index); }
    bool Down() const { return m_client->Down(); }
    void SetDown(bool value) { m_client->SetDown(value); }
    int ImageIndex() const { return m_client->GetImageIndex(); }
    void SetImageIndex(int index) { m_client->SetImageIndex(index); }
    TSignAt SignAt(TSignPlace place) const { return m_client->GetSignAt(place); }
    void SetSignAt(TSignPlace place, TSignAt sign) { m_client->SetSignAt(place, sign); }

    // Not owned; forgotten when destroyed. See TUserWinButtonActionLink.
    QAction* Action() const { return m_actionLink ? m_actionLink->Action() : nullptr; }
    void SetAction(QAction* action);

    const TNotifyEvent& OnClick() const { return m_onClick; }
    void SetOnClick(const TNotifyEvent& handler) { m_onClick = handler; }

    // The background colour behind the painting (the parent's while the button has no
    // colour of its own).
    TColor BackgroundColor() const;
    // The button's click: group toggle, drop-down menu or modal result, then OnClick, or the
    // action without one. An exception of either releases the pressed state and goes to the
    // application's handler.
    virtual void Click();

    bool DialogKey(int key, TShiftState shift) override;
    bool DialogChar(QChar c, TShiftState shift) override;

protected:
    using TClientFactory = std::function<std::unique_ptr<TButtonPainterClient>(TCustomUserWinButton*)>;
    // For buttons with a client of their own kind.
    TCustomUserWinButton(QWidget* parent, const TClientFactory& createPainterClient);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CancelMode(QWidget* sender) override;
    void KeyDown(int& key, TShiftState shift) override;
    void Paint() override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    QSize sizeHint() const override { return QSize(73, 25); }

private:
    friend class TButtonPainterClient;

    bool CanFocus() const;
    void DropDown();
    void FocusChanged(QWidget* now);

    std::unique_ptr<TButtonPainterClient> m_client;
    QString m_text;
    bool m_cancel = false;
    bool m_default = false;
    TModalResult m_modalResult = mrNone;
    QPointer<QMenu> m_dropDownMenu;
    TNotifyEvent m_onClick;
    std::unique_ptr<TUserWinButtonActionLink> m_actionLink;
    bool m_focusingByMouse = false;
    bool m_destroying = false;
};

// The character after the first single '&' of a caption ("&&" is a literal '&'); null when
// the caption has no accelerator.
QChar CaptionAccelerator(const QString& caption);
