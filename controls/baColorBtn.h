#pragma once

#include "baUserButtons.h"

#include <QFlags>

#include <QMenu>

// An owner-drawn button that picks a colour: its painter shows a swatch of the colour as the
// button's image, its caption can show the colour as text, a click opens the colour dialog,
// and a context menu shared by all colour buttons copies the colour to the clipboard and
// pastes one from it.

enum TColorButtonOption : unsigned {
    cboCaptionShowsColor = 0x01, // the caption is the colour as text
    cboNiceValues = 0x02,        // ... as its name when it has one
    cboSharpValue = 0x04,        // ... with a leading '#' when in digits
    cboOwnPopupMenu = 0x08,      // without a popup menu of its own, the shared Copy/Paste menu
};
Q_DECLARE_FLAGS(TColorButtonOptions, TColorButtonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TColorButtonOptions)

// The client of a colour button: its image index is a colour.
class TColorButtonPainterClient : public TButtonPainterClient {
public:
    using TButtonPainterClient::TButtonPainterClient;

    TPainterImageKind GetImageKind() const override { return pikColor; }
};

class TColorButton : public TCustomUserWinButton {
public:
    explicit TColorButton(QWidget* parent = nullptr);

    // White at first.
    TColor Color() const { return TColor(Client().GetImageIndex()); }
    void SetColor(TColor color);
    TColorButtonOptions OptionsEx() const { return m_optionsEx; }
    void SetOptionsEx(TColorButtonOptions options);
    // The button's own context menu; not owned, forgotten when destroyed.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // The menu a right click shows: the button's own, else with cboOwnPopupMenu the shared
    // one (made at the first request), else none.
    QMenu* ContextMenu();
    // The shared menu's commands, on this button.
    void CopyColor();
    void PasteColor();

    void Click() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateCaption();

    TColorButtonOptions m_optionsEx;
    QPointer<QMenu> m_popupMenu;
};
