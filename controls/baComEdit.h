#pragma once

#include "baEdit.h"
#include "baThemes.h"

#include <QFlags>
#include <QList>
#include <QListWidget>
#include <QRect>
#include <QStringList>

// A single-line edit with an optional button inside its right edge and an optional drop-down
// list of its items that filters itself by what the user types. The list is a top-most
// window that never takes the focus from the edit; it lives only while it is dropped down.

enum TComEditKind {
    ekSimple,    // no button
    ekEllipsis,  // a push button with three dots
    ekDropDown,  // a combo box's drop-down button
    ekDropRight, // a right-arrow button
    ekCustom,    // a plain push button
};

enum TComEditOption : unsigned {
    eoAllowDropDown = 0x01,
    eoDropDownByDoubleClick = 0x02,
    eoDropDownByTyping = 0x04,
    eoHideButton = 0x08,
    eoNoSelectAll = 0x10,
    eoDropDownAutoHeight = 0x20,
    eoSelectByArrows = 0x40,
};
Q_DECLARE_FLAGS(TComEditOptions, TComEditOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComEditOptions)

// ---- The logic beneath the edit, free of widgets. ----

// The rows a dropped-down list shows at most.
constexpr int kDropDownRows = 12;

// Whether item begins with text, the letters A-Z compared without regard to case.
bool ItemBeginsWith(const QString& item, const QString& text);
// The items the filter leaves: all of them for an empty text, else those beginning with it.
QStringList FilterItems(const QStringList& items, const QString& text);
// Whether typing left nothing to choose: no item at all, or only the text itself (exactly).
bool FilterLeavesNothingToChoose(const QStringList& filtered, const QString& text);
// The row the list selects: the item equal to text without regard to case, else the first;
// -1 for an empty list.
int DropDownSelection(const QStringList& listItems, const QString& text);
// The rows of the list: 12, or with autoHeight the item count when fewer, at least 1.
int DropDownRows(int itemCount, bool autoHeight);
// The list's top in screen coordinates: below the edit overlapping its bottom pixel, or
// above it when the screen ends before the list would.
int DropDownTop(int editTop, int editHeight, int listHeight, int screenBottom);
// The item Up or Down shows: one step from the text's item (found without regard to case;
// not found counts as -1), kept within the list; -1 when there are no items.
int ArrowSelection(const QStringList& items, const QString& text, bool down);

// Whether the button shows: the kind has one and it is not hidden, or the edit has the focus
// or the pointer.
bool SideButtonVisible(TComEditKind kind, TComEditOptions options, bool focused, bool mouseInside);
// The three d x d dots of the ellipsis button drawn in rect (d = width / 8, at least 1),
// one pixel down and right while pushed.
QList<QRect> EllipsisDots(const QRect& rect, bool pushed);
// The themed part that draws the button of a kind.
TThemedButton ThemedPartOf(TComEditKind kind);

// The state of the side button: shown, pressed (the left button went down on it and the
// mouse is captured), hot (the pointer is over it).
class TSideButton {
public:
    enum TRelease { brNotPressed, brReleased, brClicked };

    bool Visible() const { return m_visible; }
    bool Pressed() const { return m_pressed; }
    bool Hot() const { return m_hot; }
    // Drawn pushed: pressed with the pointer over it.
    bool Pushed() const { return m_pressed && m_hot; }

    // True when the visibility changed.
    bool SetVisible(bool visible);
    // A press of the left button: true (pressed and hot) when it is on the visible button.
    bool Press(const QRect& rect, QPoint point);
    // A move of the pointer: true when it changed the hot state.
    bool Move(const QRect& rect, QPoint point);
    // A release of the left button: a click when it was pressed and is released over it.
    TRelease Release(const QRect& rect, QPoint point);
    // Disabled with the edit; pressed while pushed; hot while the pointer is in the edit.
    TThemedState ThemedState(bool enabled, bool mouseInEdit) const;

private:
    bool m_visible = false;
    bool m_pressed = false;
    bool m_hot = false;
};

// ---- The controls. ----

class TPopupList;

class TComEdit : public TCustomEdit {
public:
    explicit TComEdit(QWidget* parent = nullptr);
    ~TComEdit() override;

    TComEditKind EditKind() const { return m_editKind; }
    void SetEditKind(TComEditKind kind);
    TComEditOptions Options() const { return m_options; }
    void SetOptions(TComEditOptions options);
    const QStringList& Items() const { return m_items; }
    QStringList& Items() { return m_items; }
    void SetItems(const QStringList& items) { m_items = items; }

    const TNotifyEvent& OnButtonClick() const { return m_onButtonClick; }
    void SetOnButtonClick(const TNotifyEvent& handler) { m_onButtonClick = handler; }
    const TNotifyEvent& OnCloseUp() const { return m_onCloseUp; }
    void SetOnCloseUp(const TNotifyEvent& handler) { m_onCloseUp = handler; }
    const TNotifyEvent& OnDropDown() const { return m_onDropDown; }
    void SetOnDropDown(const TNotifyEvent& handler) { m_onDropDown = handler; }

    bool DroppedDown() const { return m_list != nullptr; }
    // True drops the list down (without the match condition), false closes it unaccepted.
    void SetDroppedDown(bool value);
    // Drops the list down when allowed; with onlyIfMatch only when an item begins with the
    // text, showing only such items.
    void DropDown(bool onlyIfMatch);
    // Closes the list; with accept the selected item becomes the text.
    void CloseUp(bool accept);
    // Shows or hides the button by the rules of SideButtonVisible.
    void UpdateButton();
    // Reserves the button's width as the right text margin while it shows.
    void UpdateMargin();

    // The list while it is dropped down.
    TPopupList* List() const { return m_list; }
    const TSideButton& Button() const { return m_button; }
    // The right end of the client area, as wide as the system's vertical scroll bar.
    QRect ButtonRect() const;

protected:
    // Copies the items into the list, filtered by the text when filter is set; may close it.
    void FillList(bool filter);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(int& key, TShiftState shift) override;
    void KeyUp(int& key, TShiftState shift) override;
    bool WantSpecialKey(int key, TShiftState shift) override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CancelMode(QWidget* sender) override;
    void Change() override;

private:
    int ButtonWidth();
    void PressButton();
    void ButtonClick();
    void SendKeyToList(int key);
    void PaintButton(QPainter& painter);
    void PaintDots(QPainter& painter, const QRect& rect);
    void ShowList();

    TComEditKind m_editKind = ekSimple;
    TComEditOptions m_options;
    QStringList m_items;
    TNotifyEvent m_onButtonClick;
    TNotifyEvent m_onCloseUp;
    TNotifyEvent m_onDropDown;
    int m_buttonWidth = 0; // taken from the style on first need
    TSideButton m_button;
    QCursor m_editCursor;
    bool m_keyTyped = false;        // a key other than Enter went down since the last change
    bool m_changedByTyping = false; // the last change came from such a key
    TPopupList* m_list = nullptr;   // owned through its Qt parent, the edit
};

// The drop-down list of a TComEdit: a bordered top-most window that never takes the focus
// yet shows its selection as focused, selects the item under the pointer and closes through
// the edit when the mouse button is released on it.
class TPopupList : public TControlBase<QListWidget> {
public:
    explicit TPopupList(TComEdit* edit);

    // The edit has let go of the list; it is hidden and waits to be freed.
    void Detach() { m_edit = nullptr; }
    // The height of one item.
    int ItemHeight() const;
    // Makes the client area exactly rows items high.
    void SetRows(int rows);

protected:
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TComEdit* m_edit;
};
