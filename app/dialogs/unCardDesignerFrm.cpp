/*
 * Lets the user arrange the fields of the record card on a grid of cells with the mouse. A press
 * picks an item and a zone with CardHitTest; each move of a drag passes through CardDragBounds and
 * CardLimitBounds, and SetItemBounds writes the outcome into the design, then updates the scroll
 * range and repaints. Items are kept in cells, while the mouse and the painting work in pixels.
 * Setup has to run before the form is shown. Drags and Reset change the given design directly;
 * only the choice between default and custom arrangement waits for OK.
 */
#include "unCardDesignerFrm.h"

#include "ui_unCardDesignerFrm.h"

#include "baExceptionGuard.h"
#include "baQtUserInterface.h"
#include "baSaper.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"
#include "cuUtils.h"
#include "unCardDesign.h"
#include "unForms.h"
#include "unGlobal.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyleHints>
#include <QToolBar>

#include <algorithm>
#include <limits>

namespace {

// Message numbers that FormCreate passes to LoadMessage for the title and the captions.
constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgReset = 2027;
constexpr int msgCaption = 3060;
constexpr int msgDefaultArrangement = 3061;
constexpr int msgCustomArrangement = 3062;
constexpr int kFormIcon = 17;

constexpr int kEdgeGrip = 10;      // pixels of an item's edge that size it
constexpr int kExtraWidth = 180;   // room right of the items to drag them into
constexpr int kExtraHeight = 50;   // ... and below them
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clGray = 0x808080;

// Kept as a 64-bit value so that it can be compared with the 64-bit pixel and cell sums without a
// cast.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

int ClampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), kIntMax));
}

// Integer division truncating toward zero, as the grid rounding is defined.
qint64 Cells(qint64 pixels)
{
    // If a cell were 10 pixels, 19 would give 1 and -19 would give -1. Callers that want the
    // nearest grid line add half a cell first.
    return pixels / kCardCellSize;
}

} // namespace

TRect CardItemRect(const TCardDesignItem& item)
{
    // Widening left and top first makes the sums and products below 64-bit, so a far-off item
    // cannot overflow int.
    const qint64 left = item.Left;
    const qint64 top = item.Top;
    return TRect(left * kCardCellSize, top * kCardCellSize, (left + item.Width) * kCardCellSize,
                 (top + item.Height) * kCardCellSize);
}

// Searches from the last item to the first, the reverse of the painting order, so that of
// overlapping items the one drawn on top is found. Side edges are tested before the bottom, so the
// lower corners size the width. Empty space also returns cdzMove, so callers must look at item,
// which is then null, and not at the zone.
TCardDesignZone CardHitTest(const TCardDesign& design, qint64 x, qint64 y, TCardDesignItem*& item)
{
    for (TNode* node = design.LastChild(); node; node = node->PreviousSibling()) {
        auto* candidate = static_cast<TCardDesignItem*>(node);
        const TRect r = CardItemRect(*candidate);
        if (!r.Contains(x, y)) continue;
        item = candidate;
        if (x < r.Left + kEdgeGrip) return cdzLeftEdge;
        if (x >= r.Right - kEdgeGrip) return cdzRightEdge;
        if (candidate->SingleLine) return cdzMove; // its height cannot change
        return y >= r.Bottom - kEdgeGrip ? cdzBottomEdge : cdzMove;
    }
    item = nullptr;
    return cdzMove;
}

// The pixel size needed to scroll over all items, plus room to drag them further. An empty design
// gives 180x50, and the sums are capped at the int range that QSize holds.
QSize CardDesignExtent(const TCardDesign& design)
{
    qint64 right = 0;
    qint64 bottom = 0;
    for (TCardDesignItem* item = design.FirstItem(); item; item = item->NextItem()) {
        const TRect r = CardItemRect(*item);
        right = std::max(right, r.Right);
        bottom = std::max(bottom, r.Bottom);
    }
    return QSize(int(std::min(right + kExtraWidth, kIntMax)), int(std::min(bottom + kExtraHeight, kIntMax)));
}

// Turns the pointer position into new bounds in cells, without limits: a width may come out
// negative here, so the result has to go through CardLimitBounds. Sizing starts from the item as
// it is now, moving from orig and down as they were at the press.
TCardItemBounds CardDragBounds(TCardDesignZone zone, const TCardDesignItem& item, QPoint orig, QPoint down,
                               qint64 x, qint64 y)
{
    const qint64 gx = Cells(x + kCardCellSize / 2); // the nearest vertical grid line
    TCardItemBounds bounds{item.Left, item.Top, item.Width, item.Height};
    switch (zone) {
    case cdzLeftEdge: // the right edge stays
        bounds.Left = gx;
        bounds.Width = qint64(item.Left) + item.Width - std::max<qint64>(gx, 0);
        break;
    case cdzRightEdge:
        bounds.Width = gx - item.Left;
        break;
    case cdzBottomEdge:
        bounds.Height = Cells(y + kCardCellSize / 2) - item.Top;
        break;
    case cdzMove:
        bounds.Left = orig.x() + gx - Cells(qint64(down.x()) + kCardCellSize / 2);
        bounds.Top = orig.y() + Cells(y) - Cells(down.y());
        break;
    }
    return bounds;
}

TCardItemBounds CardLimitBounds(const TCardItemBounds& bounds, QSize area)
{
    // The right and bottom edges must stay countable in cells and pixels.
    const qint64 areaWidth = area.isValid() ? Cells(area.width()) : kIntMax;
    // Only whole cells count, so a partial cell at the area's edge is not used. An invalid size
    // means there is no area, and just the int range limits the item.
    const qint64 areaHeight = area.isValid() ? Cells(area.height()) : kIntMax;
    TCardItemBounds result;
    // The minimum is applied last, so an edge dragged past the opposite one, which gives a zero or
    // negative width, ends at the smallest size.
    result.Width = std::max<qint64>(std::min<qint64>(bounds.Width, kCardItemMaxWidth), kCardItemMinWidth);
    result.Height = std::max<qint64>(std::min<qint64>(bounds.Height, CardItemMaxHeight()), kCardItemMinHeight);
    // A moved item stops at the area's edges; a sized one keeps its place and stops growing there.
    result.Left = std::clamp<qint64>(bounds.Left, 0, std::max<qint64>(areaWidth - result.Width, 0));
    result.Top = std::clamp<qint64>(bounds.Top, 0, std::max<qint64>(areaHeight - result.Height, 0));
    result.Width = std::max<qint64>(std::min(result.Width, areaWidth - result.Left), kCardItemMinWidth);
    result.Height = std::max<qint64>(std::min(result.Height, areaHeight - result.Top), kCardItemMinHeight);
    return result;
}

TCursor CardZoneCursor(TCardDesignZone zone, bool overItem)
{
    // Needed apart from the zone, because the hit test reports cdzMove over empty space as well.
    if (!overItem) return crDefault;
    switch (zone) {
    case cdzLeftEdge:
    case cdzRightEdge: return crSizeWE;
    case cdzBottomEdge: return crSizeNS;
    default: return crSizeAll;
    }
}

TCardDesignerForm::TCardDesignerForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CardDesignerForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsSizeable);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    connect(m_ui->rb1, &QRadioButton::clicked, this, Guarded([this] { rbClick(); }));
    connect(m_ui->rb2, &QRadioButton::clicked, this, Guarded([this] { rbClick(); }));
    connect(m_ui->btReset, &QPushButton::clicked, this, Guarded([this] { btResetClick(); }));
    connect(m_ui->bt1, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);

    TRangeBox* box = m_ui->RangeBox;
    box->SetBorderStyle(bsTheme);
    box->SetScrollBars(ssBoth);
    box->SetClipping(rbcTopLeft);
    box->SetOnPaint(TPBPaintEvent::Make<&TCardDesignerForm::RangeBoxPaint>(this));
    box->SetOnMouseDown(TMouseEvent::Make<&TCardDesignerForm::RangeBoxMouseDown>(this));
    box->SetOnMouseMove(TMouseMoveEvent::Make<&TCardDesignerForm::RangeBoxMouseMove>(this));
    box->SetOnMouseUp(TMouseEvent::Make<&TCardDesignerForm::RangeBoxMouseUp>(this));
    box->SetOnCancelMode(TRBCancelModeEvent::Make<&TCardDesignerForm::RangeBoxCancelMode>(this));
    // Without tracking, moves would arrive only while a button is down, and the cursor could not
    // follow the zones under the pointer.
    box->viewport()->setMouseTracking(true);
    // Choosing the default arrangement hides the area without giving its room away.
    QSizePolicy policy = box->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    box->setSizePolicy(policy);
    FormCreate();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, which the
// generated header provides.
TCardDesignerForm::~TCardDesignerForm() = default;

QRadioButton* TCardDesignerForm::rb1() const { return m_ui->rb1; }
QRadioButton* TCardDesignerForm::rb2() const { return m_ui->rb2; }
QPushButton* TCardDesignerForm::btReset() const { return m_ui->btReset; }
TRangeBox* TCardDesignerForm::RangeBox() const { return m_ui->RangeBox; }
QPushButton* TCardDesignerForm::bt1() const { return m_ui->bt1; }
QPushButton* TCardDesignerForm::bt2() const { return m_ui->bt2; }

void TCardDesignerForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    m_ui->rb1->setText(LoadMessage(msgDefaultArrangement));
    m_ui->rb2->setText(LoadMessage(msgCustomArrangement));
    m_ui->btReset->setText(LoadMessage(msgReset));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("carddesigner"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
}

// Keeps both pointers without owning them, so the design and the columns must outlive the form's
// use. The selection is dropped because it may point into an earlier design.
void TCardDesignerForm::Setup(TCardDesign* design, const TColumns* columns)
{
    m_design = design;
    m_columns = columns;
    m_selectedItem = nullptr;
    m_selectedZone = cdzMove;
}

void TCardDesignerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not arrange the design anew.
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void TCardDesignerForm::FormShow()
{
    if (m_design && m_columns) {
        m_design->Arrange(*m_columns);
        m_design->MoveIntoView();
        if (m_design->UseCustomArrangement()) m_ui->rb2->setChecked(true);
    }
    UpdateExtent();
    // Called directly because setChecked does not emit clicked, and the controls must match the
    // chosen button from the start.
    rbClick();
}

// Changes only what is visible. The design keeps its custom positions when the default arrangement
// is chosen.
void TCardDesignerForm::rbClick()
{
    const bool custom = m_ui->rb2->isChecked();
    m_ui->btReset->setVisible(custom);
    m_ui->RangeBox->setVisible(custom);
}

void TCardDesignerForm::btResetClick()
{
    // Dropped before the design is cleared, so that the repaint and the mouse handlers do not use
    // an item that is gone.
    m_selectedItem = nullptr;
    m_design->Clear();
    m_design->Arrange(*m_columns);
    UpdateExtent();
    m_ui->RangeBox->viewport()->update();
}

void TCardDesignerForm::UpdateExtent()
{
    if (m_design) m_ui->RangeBox->SetRangeSize(CardDesignExtent(*m_design));
}

// Works from the last stored pointer position and not from an event, so EndDrag can call it too.
void TCardDesignerForm::UpdateCursor()
{
    TRangeBox* box = m_ui->RangeBox;
    TCardDesignItem* item = nullptr;
    const TCardDesignZone zone = m_design ? CardHitTest(*m_design, m_pointer.x(), m_pointer.y(), item) : cdzMove;
    const TCursor cursor = CardZoneCursor(zone, item != nullptr);
    if (cursor == crDefault) box->viewport()->unsetCursor();
    else box->viewport()->setCursor(CursorShape(cursor));
}

// Needs a selected item, which holds during a drag.
void TCardDesignerForm::SetItemBounds(const TCardItemBounds& bounds)
{
    TCardDesignItem* item = m_selectedItem;
    const TCardItemBounds limited = CardLimitBounds(bounds, m_dragArea);
    // Most pointer moves stay within one cell; leaving here spares them the range update and the
    // repaint.
    if (limited == TCardItemBounds{item->Left, item->Top, item->Width, item->Height}) return;
    item->Left = int(limited.Left);
    item->Top = int(limited.Top);
    item->Width = int(limited.Width);
    item->Height = int(limited.Height);
    UpdateExtent();
    m_ui->RangeBox->viewport()->update();
}

void TCardDesignerForm::RangeBoxPaint(QObject*, TCanvas& canvas, const TRect& rect)
{
    canvas.Brush() = TBrush{clBtnFace};
    canvas.FillRect(rect);
    if (!m_design) return;
    const int digitHeight = canvas.TextHeight(QStringLiteral("0"));
    for (TCardDesignItem* item = m_design->FirstItem(); item; item = item->NextItem()) {
        const TRect r = CardItemRect(*item);
        if (item == m_selectedItem) {
            canvas.Brush() = TBrush{clSkyBlue};
            canvas.FillRect(r);
        }
        // A clear brush makes the rectangle an outline only, so the highlight filled above stays
        // visible.
        canvas.Brush().Style = bsClear;
        canvas.Pen() = TPen{clGray, psDot};
        canvas.Rectangle(r);
        {
            TCanvasClipSaver clip(canvas);
            // Keeps a long name inside its item; the enclosing block ends the clipping before the
            // editor box is drawn.
            canvas.IntersectClipRect(r);
            canvas.Font().Color = clWindowText;
            canvas.TextOut(ClampToInt(r.Left + 4), ClampToInt(r.Top + (r.Height() - digitHeight) / 2), item->Column);
        }
        // The editor starts at the cell boundary after the name.
        TRect e = r.Inflated(-2, -2);
        // The name's width plus a margin is cut to whole cells. If a cell were 10 pixels, a name
        // 50 wide would give 83 / 10 * 10 + 6 = 86, added to the inset edge.
        e.Left += (qint64(canvas.TextWidth(item->Column)) + 33) / kCardCellSize * kCardCellSize + 6;
        // An item too narrow for its name shows no editor box.
        if (e.Left < e.Right) {
            canvas.Brush() = TBrush{clWindow};
            canvas.Pen() = TPen{clSkyBlue, psSolid};
            canvas.Rectangle(e);
        }
    }
}

void TCardDesignerForm::RangeBoxMouseDown(QObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbLeft || !m_design) return;
    TCardDesignItem* item = nullptr;
    const TCardDesignZone zone = CardHitTest(*m_design, x, y, item);
    // A press on empty space finds no item and so clears the selection.
    if (item != m_selectedItem || zone != m_selectedZone) {
        m_selectedItem = item;
        m_selectedZone = zone;
        m_ui->RangeBox->viewport()->update();
    }
    m_down = QPoint(x, y);
    m_pointer = m_down;
    // The drag's starting cell, which CardDragBounds adds the pointer's offset to.
    if (m_selectedItem) m_orig = QPoint(m_selectedItem->Left, m_selectedItem->Top);
}

void TCardDesignerForm::RangeBoxMouseMove(QObject*, TShiftState shift, int x, int y)
{
    m_pointer = QPoint(x, y);
    if (m_itemDragging) {
        SetItemBounds(CardDragBounds(m_selectedZone, *m_selectedItem, m_orig, m_down, x, y));
        return;
    }
    UpdateCursor();
    if (!m_selectedItem || !shift.testFlag(ssLeft)) return;
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    // Reaching the distance in either direction is enough. The move that reaches it only starts
    // the drag; the item follows from the next move on.
    if (std::abs(qint64(x) - m_down.x()) < threshold && std::abs(qint64(y) - m_down.y()) < threshold) return;
    m_itemDragging = true;
    // The area grows with the items; a drag keeps its item on what the user saw when it began.
    m_dragArea = m_ui->RangeBox->RangeSize().expandedTo(m_ui->RangeBox->viewport()->size());
    SetScreenCursor(CardZoneCursor(m_selectedZone, true));
}

void TCardDesignerForm::RangeBoxMouseUp(QObject*, TMouseButton button, TShiftState, int x, int y)
{
    m_pointer = QPoint(x, y);
    if (button == mbLeft && m_itemDragging) EndDrag();
}

void TCardDesignerForm::RangeBoxCancelMode(QObject*, QObject*)
{
    // An interrupted drag keeps the item where the last move put it; nothing is rolled back.
    if (m_itemDragging) EndDrag();
}

// The flag is cleared and the screen cursor reset before UpdateCursor chooses the cursor for
// whatever now lies under the pointer.
void TCardDesignerForm::EndDrag()
{
    SetScreenCursor(crDefault);
    m_itemDragging = false;
    m_ui->RangeBox->viewport()->update();
    UpdateCursor();
}

bool ExecuteCardDesigner(TCardDesign& design, const TColumns& columns)
{
    TCardDesignerForm form(QApplication::activeWindow());
    form.Setup(&design, &columns);
    if (form.exec() != QDialog::Accepted) return false;
    design.SetUseCustomArrangement(form.rb2()->isChecked());
    return true;
}
