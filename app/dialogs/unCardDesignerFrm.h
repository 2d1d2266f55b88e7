#pragma once

#include "baCanvas.h"
#include "baEvents.h"
#include "cuUserInterface.h"

#include <QDialog>
#include <QSize>

#include <memory>

class QPushButton;
class QRadioButton;
class QToolBar;
class TCardDesign;
class TCardDesignItem;
class TColumns;
class TRangeBox;

namespace Ui {
class CardDesignerForm;
}

// ---- The geometry of the designer, free of widgets. Items lie on a grid of 30-pixel cells;
// every pixel value is 64 bits wide, since a ".gg" may place an item anywhere. ----

inline constexpr int kCardCellSize = 30;

// Which part of an item a press grabbed.
enum TCardDesignZone {
    cdzMove = 0,
    cdzLeftEdge = 1,
    cdzRightEdge = 2,
    cdzBottomEdge = 3,
};

// An item's bounds in grid cells.
struct TCardItemBounds {
    qint64 Left = 0;
    qint64 Top = 0;
    qint64 Width = 0;
    qint64 Height = 0;
    bool operator==(const TCardItemBounds&) const = default;
};

// The item's rectangle in design-area pixels.
TRect CardItemRect(const TCardDesignItem& item);
// The topmost item under the point (the last in layout order) and the zone of it there: the
// left and right 10 pixels size the width, the bottom 10 pixels the height (not of a
// single-line item), the rest moves. No item: null and cdzMove.
TCardDesignZone CardHitTest(const TCardDesign& design, qint64 x, qint64 y, TCardDesignItem*& item);
// The design area: the furthest right and bottom item edges plus room to drag into.
QSize CardDesignExtent(const TCardDesign& design);

// Where a drag of the zone puts the item. orig and down are the item's Left and Top and the
// area point at the press, (x, y) the pointer now. Sizing follows the nearest grid line, a
// move the nearest vertical grid line and the grid row under the pointer.
TCardItemBounds CardDragBounds(TCardDesignZone zone, const TCardDesignItem& item, QPoint orig, QPoint down,
                               qint64 x, qint64 y);
// The bounds kept within what a layout can hold: the item on the area (its whole cells, in
// pixels; none given: no bound right and below), 3 to 160 cells wide and 1 to
// CardItemMaxHeight() tall, every value within int.
TCardItemBounds CardLimitBounds(const TCardItemBounds& bounds, QSize area = QSize());

// The cursor over the zone: sizing across for the side edges, up and down for the bottom edge,
// the move cursor inside an item and the default one beside the items.
TCursor CardZoneCursor(TCardDesignZone zone, bool overItem);

// The card designer: the default arrangement of the card's fields, or a custom one edited by
// dragging the fields' rectangles on the grid. The items of the layout given change in place
// while it is open (callers hand it a copy); whether the card uses the custom arrangement
// changes only on OK.
class TCardDesignerForm : public QDialog {
public:
    explicit TCardDesignerForm(QWidget* parent = nullptr);
    ~TCardDesignerForm() override;

    void Setup(TCardDesign* design, const TColumns* columns);

    TCardDesignItem* SelectedItem() const { return m_selectedItem; }
    TCardDesignZone SelectedZone() const { return m_selectedZone; }
    bool ItemDragging() const { return m_itemDragging; }

    QRadioButton* rb1() const;
    QRadioButton* rb2() const;
    QPushButton* btReset() const;
    TRangeBox* RangeBox() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void rbClick();
    void btResetClick();
    void UpdateExtent();
    // The area's cursor for what lies under the pointer.
    void UpdateCursor();
    void SetItemBounds(const TCardItemBounds& bounds);
    void EndDrag();

    void RangeBoxPaint(QObject* sender, TCanvas& canvas, const TRect& rect);
    void RangeBoxMouseDown(QObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void RangeBoxMouseMove(QObject* sender, TShiftState shift, int x, int y);
    void RangeBoxMouseUp(QObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void RangeBoxCancelMode(QObject* sender, QObject* cancelModeSender);

    std::unique_ptr<Ui::CardDesignerForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    TCardDesign* m_design = nullptr;
    const TColumns* m_columns = nullptr;
    TCardDesignItem* m_selectedItem = nullptr;
    TCardDesignZone m_selectedZone = cdzMove;
    QPoint m_down;
    QPoint m_orig;
    QSize m_dragArea; // the area a drag keeps its item on, as it was when the drag began
    QPoint m_pointer; // the last pointer position in area coordinates
    bool m_itemDragging = false;
};

// Edits the layout with the table's columns; on OK the layout uses the custom arrangement
// when it was chosen. True when the user confirmed.
bool ExecuteCardDesigner(TCardDesign& design, const TColumns& columns);
