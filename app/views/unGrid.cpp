/*
 * Builds the record grid: a header, one list view per source, tab strips and a shared horizontal
 * bar, arranged in one of three layouts. Pure geometry functions compute the places and
 * TGrid::Realign applies them, with each pane arranging its own children. Init must run before the
 * layout or the current source is used, since it supplies the sources that most methods read. User
 * input goes to the sources or the table, and the messages they send back make the grid refresh
 * its tabs, lists and scroll range. A source index also indexes the lists and the popup menus,
 * while a tab index is shifted when the first source sits in its own pane.
 */
#include "unGrid.h"

#include "baCanvas.h"
#include "baThemes.h"
#include "cuSystemColors.h"
#include "cuUserInterface.h"
#include "cuUndoRedo.h"
#include "unBlindSearch.h"
#include "unColumns.h"
#include "unFlipList.h"
#include "unHeadCtrl.h"
#include "unMsgSender.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTabsCtrl.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>

// ---- Geometry ----

int SectionPaneHeight(double& ratio, int clientHeight, int headerHeight)
{
    // The default is written back through the reference, so the caller's stored share becomes 0.5
    // as well. With that share a client height of 601 gives 300.5, which rounds to the even 300.
    if (ratio == 0 || std::isnan(ratio)) ratio = 0.5;
    // Halves round to even, so that a share stored and applied again gives the same pane.
    int height = int(std::nearbyint(clientHeight * ratio));
    // The upper limit is applied last and so wins when the grid is too low for both. The result
    // can then fall below kSplitterMinSize, and GridPlaces raises it to kPaneMinHeight.
    height = std::max(height, kSplitterMinSize);
    return std::min(height, clientHeight - (kSplitterMinSize + headerHeight + kSectionGap));
}

// The width one list has for its columns. The halving rounds down: with a gap of 4, a grid of 1005
// gives 500 to the first pane, and GridPlaces leaves the other 501 to the client panel.
int GridVisibleWidth(int gridWidth, TSectionLayout layout)
{
    return layout == slRight ? (gridWidth - kSectionGap) / 2 : gridWidth;
}

QRect HorzScrollGeometry(int visibleWidth, int verticalBarWidth, int height)
{
    // Multiplying before dividing keeps the rounding to a single step. With 900 visible and a
    // vertical bar of 20, the bar starts at 600 and is 280 wide, so it ends at 880, where the
    // vertical bar begins.
    const int left = visibleWidth * 2 / 3;
    return QRect(left, -10, visibleWidth - verticalBarWidth - left, height);
}

int HorzScrollMax(int totalWidth, int barWidth, int verticalBarWidth, int visibleWidth)
{
    // The bar's own width is part of the range, so comparing the result with that width tells
    // whether the columns fit. With 900 visible, a vertical bar of 20 and a bar of 280, columns of
    // 880 give 279 (they fit) and columns of 881 give 280 (they do not).
    return totalWidth + barWidth + verticalBarWidth - visibleWidth - 1;
}

// Maps a source to its strip and its index there. In the split layouts source 0 has the pane's
// strip to itself, so the sources after it move down in the main strip by TabShift. TabClicked
// does the reverse.
TSourceTab SourceTab(int source, TSectionLayout layout)
{
    if (layout != slNone && source == 0) return {true, 0};
    return {false, source - TabShift(layout)};
}

QRect HeaderPlace(int width, int headerHeight, int rowsLead)
{
    // The header starts where the rows start, and its width stops at 0 when the lead is wider than
    // the space.
    return QRect(rowsLead, 0, std::max(width - rowsLead, 0), headerHeight);
}

int RowsLead(bool rightToLeft, int verticalBarWidth)
{
    // In a right-to-left layout the vertical bar stands on the left, so the rows begin after it.
    return rightToLeft ? verticalBarWidth : 0;
}

// Computes places only and moves no widget. Rectangles a layout does not use are left as
// TGridPlaces creates them. Each one is relative to the parent its widget has in that layout, so
// for slRight the header is measured inside the first pane.
TGridPlaces GridPlaces(QSize client, TSectionLayout layout, int headerHeight, int paneExtent, int rowsLead)
{
    const int width = client.width();
    const int height = client.height();
    TGridPlaces places;
    switch (layout) {
    case slNone:
        places.Header = HeaderPlace(width, headerHeight, rowsLead);
        places.ClientPanel = QRect(0, headerHeight, width, std::max(height - headerHeight, kPaneMinHeight));
        break;
    case slBottom: {
        // SetSections gives the pane this same minimum height, and Qt enforces it in setGeometry.
        // Without the raise here the pane would grow over the gap and the client panel.
        const int pane = std::max(paneExtent, kPaneMinHeight);
        places.Header = HeaderPlace(width, headerHeight, rowsLead);
        places.FirstPane = QRect(0, headerHeight, width, pane);
        places.Gap = QRect(0, headerHeight + pane, width, kSectionGap);
        const int top = places.Gap.top() + kSectionGap;
        places.ClientPanel = QRect(0, top, width, std::max(height - top, kPaneMinHeight));
        break;
    }
    case slRight:
        places.FirstPane = QRect(0, 0, paneExtent, height);
        places.Header = HeaderPlace(paneExtent, headerHeight, rowsLead);
        places.Gap = QRect(paneExtent, 0, kSectionGap, height);
        // The client panel takes whatever the first pane and the gap leave, including the odd
        // pixel lost in the halving.
        places.ClientPanel = QRect(paneExtent + kSectionGap, 0, std::max(width - paneExtent - kSectionGap, 0), height);
        break;
    }
    return places;
}

// ---- The grid's parts ----

namespace {

int VerticalBarWidth(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

int RowsLeadIn(const QWidget* widget)
{
    return RowsLead(widget->isRightToLeft(), VerticalBarWidth(widget));
}

// The system's raised edge around the whole control.
void DrawRaisedEdge(QWidget* widget, const QRegion& clip)
{
    TCanvas canvas(widget, clip);
    TRect rect(widget->rect());
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(rect);
    canvas.DrawEdge(rect, EDGE_RAISED, BF_RECT);
}

} // namespace

// A panel of the grid: a header at its top when it holds one, a tab strip at its bottom and
// the record list views filling the rest (one of them shown at a time).
class TGridPane : public TCustomCtrl {
public:
    explicit TGridPane(QWidget* parent) : TCustomCtrl(parent) {}

    // Takes two passes because the order of the children is not fixed: the header is reparented
    // into the pane after other children exist. The first pass finds the space between header and
    // strip, the second gives it to the lists. Hidden lists are sized too, so that they fit as
    // soon as they are shown.
    void Realign()
    {
        int top = 0;
        int bottom = height();
        for (QObject* child : children()) {
            if (auto* header = dynamic_cast<THeadCtrl*>(child)) {
                header->setGeometry(HeaderPlace(width(), header->height(), RowsLeadIn(this)));
                top = header->height();
            } else if (auto* tabs = dynamic_cast<TTabsCtrl*>(child)) {
                tabs->setGeometry(0, height() - tabs->height(), width(), tabs->height());
                bottom = height() - tabs->height();
            }
        }
        for (QObject* child : children())
            if (auto* list = dynamic_cast<TFlipList*>(child)) list->setGeometry(0, top, width(), std::max(bottom - top, 0));
    }

protected:
    void Paint() override
    {
        const QPaintEvent* event = CurrentEvent<QPaintEvent>();
        TCanvas canvas(this, event ? event->region() : QRegion());
        canvas.Brush().Color = clBtnFace;
        canvas.FillRect(TRect(rect()));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        TCustomCtrl::resizeEvent(event);
        Guard([this] { Realign(); });
    }
    void changeEvent(QEvent* event) override
    {
        TCustomCtrl::changeEvent(event);
        // The vertical bar changes sides with the direction, and the header's lead must follow it.
        if (event->type() == QEvent::LayoutDirectionChange) Guard([this] { Realign(); });
    }
};

// The bar between the first pane and the lists below it in the bottom layout: dragging it
// resizes the pane live, and its release stores the pane's share of the grid.
class TSectionSplitter : public TCustomCtrl {
public:
    explicit TSectionSplitter(TGrid& grid) : TCustomCtrl(&grid), m_grid(grid)
    {
        setCursor(Qt::SplitVCursor);
    }

protected:
    void MouseDown(TMouseButton button, TShiftState, int, int) override
    {
        if (button != mbLeft) return;
        m_dragging = true;
        // Each move is measured from the press, not from the previous move, so steps cut off by
        // the size limits do not add up to a drift. A press at screen y 400 with a pane of 200 and
        // a pointer now at 430 asks for 230.
        m_startY = ScreenY();
        m_startHeight = m_grid.FirstPane()->height();
    }
    void MouseMove(TShiftState, int, int) override
    {
        if (m_dragging) m_grid.SplitterMoved(m_startHeight + ScreenY() - m_startY, false);
    }
    void MouseUp(TMouseButton, TShiftState, int, int) override
    {
        // A release counts only after a left press on the bar. It is the one step that passes
        // true, which makes the grid store the share.
        if (!m_dragging) return;
        m_dragging = false;
        m_grid.SplitterMoved(m_startHeight + ScreenY() - m_startY, true);
    }
    // The pane keeps the height of the last move, but the share is not stored, so the next resize
    // of the grid returns to the old share.
    void CancelMode(QWidget*) override { m_dragging = false; }
    void Paint() override
    {
        const QPaintEvent* event = CurrentEvent<QPaintEvent>();
        DrawRaisedEdge(this, event ? event->region() : QRegion());
    }

private:
    // The splitter moves under the mouse while it is dragged: only screen positions stay put.
    int ScreenY() const
    {
        const QMouseEvent* event = CurrentEvent<QMouseEvent>();
        // Outside a mouse event the cursor's present position serves instead.
        return event ? int(event->globalPosition().y()) : QCursor::pos().y();
    }

    TGrid& m_grid;
    bool m_dragging = false;
    // Screen position and pane height at the press, meaningful only while m_dragging is set.
    int m_startY = 0;
    int m_startHeight = 0;
};

// The strip between the two panes of the right layout.
class TSectionDivider : public TCustomCtrl {
public:
    explicit TSectionDivider(QWidget* parent) : TCustomCtrl(parent) {}

protected:
    void Paint() override
    {
        const QPaintEvent* event = CurrentEvent<QPaintEvent>();
        DrawRaisedEdge(this, event ? event->region() : QRegion());
    }
};

// ---- TGrid: construction and binding ----

TGrid::TGrid(QWidget* parent) : TCustomCtrl(parent)
{
    // The grid itself takes no focus. The keys reach it through the handlers Init sets on the
    // lists, and UpdateVisibility focuses the current list.
    setFocusPolicy(Qt::NoFocus);
    m_header = new THeadCtrl(this);
    // Lets eventFilter see the header's own resizes and move what lies below it.
    m_header->installEventFilter(this);
    m_clientPanel = new TGridPane(this);
    m_clientPanel->setMinimumHeight(kPaneMinHeight);
    m_mainTabs = new TTabsCtrl(m_clientPanel);
    // The bar sits in the main tab strip, so its geometry and that of the type-ahead label are in
    // the strip's coordinates.
    m_horzScroll = new THorizScroll(m_mainTabs);
    m_horzScroll->SetOnChange(TNotifyEvent::Make<&TGrid::HorzScrolled>(this));
    // Listening starts before Init has set the sources, which is why MessageReceived checks
    // m_sources first.
    MsgSender().AddListener(TMsgListener::Make<&TGrid::MessageReceived>(this));
}

TGrid::~TGrid()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TGrid::MessageReceived>(this));
    // Undoes the filter that Init installed on the parent, which can live longer than the grid.
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    // The lists outlive this part of the grid; what focus and scrolling make them report while
    // they go must not reach it.
    for (TFlipList* list : m_lists) {
        list->SetOnEnter(TNotifyEvent());
        list->SetOnTopChanged(TNotifyEvent());
    }
}

QWidget* TGrid::ClientPanel() const { return m_clientPanel; }
QWidget* TGrid::FirstPane() const { return m_firstPane; }
QWidget* TGrid::SectionSplitter() const { return m_sectionSplitter; }
QWidget* TGrid::SectionDivider() const { return m_sectionDivider; }

// Creates one list and one main tab per source, in source order, which is what lets one index
// serve for all of them. The table may be null: widths and sorting then go straight to the columns
// and records, and clicks on the choice area do nothing.
void TGrid::Init(TTable* table, TSources& sources, QWidget* parent, const QList<QMenu*>& popupMenus,
                 bool sizeGrip, const TCellRangeEvent& onGetFoundRange, const TGetTextEvent& onGetText,
                 const TCellRangeEvent& onGetIntervalMarks, const TCellRangeEvent& onGetPositionMark)
{
    m_table = table;
    m_sources = &sources;
    // The grid fills its parent's client area from now on.
    setParent(parent);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        show();
    }

    // The saved positions are read before anything is built, because the calls below report
    // scrolling to HorzScrolled and TopChanged, which write these same values.
    auto* tableSources = dynamic_cast<TTableSources*>(m_sources);
    const int topIndex = tableSources ? tableSources->TopIndex().Value() : 0;
    const int selIndex = tableSources ? tableSources->SelIndex().Value() : 0;
    const int horzPoz = tableSources ? tableSources->HorzPoz().Value() : 0;

    for (int i = 0; i < m_sources->Count(); ++i) {
        auto* list = new TFlipList(m_clientPanel);
        list->hide();
        // A source without a menu gets a null entry, so the index into m_popupMenus stays that of
        // the list.
        m_popupMenus.push_back(i < popupMenus.size() ? popupMenus[i] : nullptr);
        if (QMenu* menu = m_popupMenus.back()) {
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(list, &QWidget::customContextMenuRequested, list,
                             Guarded([list, menu](const QPoint& pos) { menu->popup(list->viewport()->mapToGlobal(pos)); }));
        }
        list->SetOnCheckClick(TCheckClickEvent::Make<&TGrid::CheckClicked>(this));
        list->SetOnDblClick(TNotifyEvent::Make<&TGrid::Activate>(this));
        list->SetOnEnter(TNotifyEvent::Make<&TGrid::ListEntered>(this));
        list->SetOnGetBlindRange(TCellRangeEvent::Make<&TGrid::BlindRange>(this));
        list->SetOnGetFoundRange(onGetFoundRange);
        list->SetOnGetText(onGetText);
        list->SetOnGetIntervalMarks(onGetIntervalMarks);
        list->SetOnGetPositionMark(onGetPositionMark);
        list->SetOnKeyDown(TKeyEvent::Make<&TGrid::ListKeyDown>(this));
        list->SetOnKeyPress(TKeyPressEvent::Make<&TGrid::ListKeyPress>(this));
        list->SetOnTopChanged(TNotifyEvent::Make<&TGrid::TopChanged>(this));
        // Lets eventFilter note whether a key came from the keypad before ListKeyDown handles it.
        list->installEventFilter(this);
        list->SetRecords(&m_sources->Sources(i));
        m_lists.push_back(list);
        // The caption is empty only until UpdateTabs fills it in below.
        m_mainTabs->InsertTab(m_mainTabs->Tabs().size(), QString());
    }

    m_header->SetOnColumnResize(THeadColumnResizeEvent::Make<&TGrid::ColumnDragged>(this));
    m_header->SetOnColumnResizeEnd(THeadColumnEvent::Make<&TGrid::ColumnDragEnded>(this));
    m_header->SetOnSortClick(THeadSortClickEvent::Make<&TGrid::SortClicked>(this));
    m_header->SetOnColumnAutoSize(THeadColumnEvent::Make<&TGrid::ColumnAutoSize>(this));
    m_mainTabs->SetOnClick(TNotifyEvent::Make<&TGrid::TabClicked>(this));
    m_mainTabs->SetSizeGrip(sizeGrip);

    UpdateTabs();
    m_horzScroll->resize(100, m_horzScroll->height());
    // With no sources UpdateHorzScroll leaves the range alone, and this one remains.
    m_horzScroll->SetMax(1);
    UpdateHorzScroll();
    UpdateVisibility();
    Realign();

    if (!m_lists.empty()) {
        m_lists[0]->SetTopIndex(topIndex);
        m_sources->Sources(0).SetItemIndex(selIndex);
    }
    // Restored last, after UpdateHorzScroll has set the range from the columns and HorzScrolled
    // has stored the bar's initial position.
    m_horzScroll->SetPosition(horzPoz);
}

// ---- Layout ----

void TGrid::Realign()
{
    // Reads m_paneExtent, so a split layout must set that first through ApplySectionRatio,
    // ApplyHalfWidth or SplitterMoved.
    const TGridPlaces places = GridPlaces(size(), m_sectionLayout, m_header->height(), m_paneExtent, RowsLeadIn(this));
    if (m_sectionLayout == slRight) {
        m_firstPane->setGeometry(places.FirstPane);
        // The header is a child of the pane in this layout, and the pane places it. The explicit
        // call is needed because setGeometry with an unchanged size sends no resize event,
        // although the children may have changed.
        m_firstPane->Realign();
    } else {
        m_header->setGeometry(places.Header);
        if (m_firstPane) {
            m_firstPane->setGeometry(places.FirstPane);
            m_firstPane->Realign();
        }
    }
    if (m_sectionSplitter) m_sectionSplitter->setGeometry(places.Gap);
    if (m_sectionDivider) m_sectionDivider->setGeometry(places.Gap);
    m_clientPanel->setGeometry(places.ClientPanel);
    m_clientPanel->Realign();
}

void TGrid::resizeEvent(QResizeEvent* event)
{
    TCustomCtrl::resizeEvent(event);
    Guard([this] {
        // The bar and the pane extent both depend on the new size, and the extent must be renewed
        // before Realign uses it.
        UpdateHorzScroll();
        if (m_sectionLayout == slBottom)
            ApplySectionRatio();
        else if (m_sectionLayout == slRight)
            ApplyHalfWidth();
        Realign();
    });
}

void TGrid::changeEvent(QEvent* event)
{
    TCustomCtrl::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) Guard([this] { Realign(); });
}

// Watches the parent, the header and the lists. It only observes: the answer is left to the base
// class.
bool TGrid::eventFilter(QObject* watched, QEvent* event)
{
    Guard([&] {
        if (event->type() == QEvent::Resize && watched == parentWidget() && watched != m_header) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::Resize && watched == m_header) {
            // The header's height follows its captions; what lies below it moves with it.
            Realign();
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            // ListKeyDown receives a shift state rather than the Qt event, so the keypad flag is
            // kept here for it.
            m_lastKeyOnKeypad = static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::KeypadModifier);
        }
    });
    return TCustomCtrl::eventFilter(watched, event);
}

void TGrid::Paint()
{
    const QPaintEvent* event = CurrentEvent<QPaintEvent>();
    TCanvas canvas(this, event ? event->region() : QRegion());
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(TRect(rect()));
    if (m_sectionLayout == slRight && m_firstPane) {
        TRect edge(m_firstPane->x() + m_firstPane->width(), 0, m_firstPane->x() + m_firstPane->width() + kSectionGap,
                   height());
        canvas.DrawEdge(edge, EDGE_RAISED, BF_RECT);
    }
}

int TGrid::VisibleWidth() const
{
    return GridVisibleWidth(width(), m_sectionLayout);
}

// ---- Sections ----

void TGrid::SetSections(TSectionLayout mode)
{
    if (mode == m_sectionLayout) return;
    // Going from one split layout to the other passes through the unsplit state, so the code below
    // can count on the first list, its tab and the header being in their usual parents.
    if (m_sectionLayout != slNone) RemoveSections();
    m_sectionLayout = mode;
    if (mode != slNone) {
        m_firstPane = new TGridPane(this);
        if (mode == slBottom) m_firstPane->setMinimumHeight(kPaneMinHeight);
        m_paneTabs = new TTabsCtrl(m_firstPane);
        // The first source's tab moves to the pane's strip, and the remaining main tabs each drop
        // by one index, as SourceTab expects.
        if (!m_mainTabs->Tabs().isEmpty()) m_paneTabs->InsertTab(0, m_mainTabs->TakeTab(0));
        if (!m_paneTabs->Tabs().isEmpty()) m_paneTabs->SetTabIndex(0);
        m_paneTabs->SetOnClick(TNotifyEvent::Make<&TGrid::TabClicked>(this));
        if (mode == slBottom)
            m_sectionSplitter = new TSectionSplitter(*this);
        else
            m_sectionDivider = new TSectionDivider(this);
        if (!m_lists.empty()) m_lists[0]->setParent(m_firstPane);
        if (mode == slBottom) {
            ApplySectionRatio();
        } else {
            // In the right layout the header covers the first pane only, so it becomes the pane's
            // child. In the bottom layout it stays with the grid, above the pane.
            m_header->setParent(m_firstPane);
            ApplyHalfWidth();
        }
        // Qt hides a widget when its parent changes, and children added to a visible parent start
        // hidden, so each one is shown explicitly. The lists are left to UpdateVisibility.
        m_header->show();
        m_firstPane->show();
        m_paneTabs->show();
        if (m_sectionSplitter) m_sectionSplitter->show();
        if (m_sectionDivider) m_sectionDivider->show();
        if (!m_mainTabs->Tabs().isEmpty()) m_mainTabs->SetTabIndex(0);
    }
    Realign();
    UpdateTabs();
    UpdateHorzScroll();
    m_sources->SetCurrent(0);
    // Called directly, because the reparented first list has to be shown again even if source 0
    // was already current.
    UpdateVisibility();
    update();
}

// Takes the tab, the first list and the header out of the pane before deleting it, since Qt
// deletes a widget's children with it. The pointers are cleared because Realign, UpdateTabs and
// others test them to learn which parts exist.
void TGrid::RemoveSections()
{
    if (!m_paneTabs->Tabs().isEmpty()) m_mainTabs->InsertTab(0, m_paneTabs->TakeTab(0));
    if (!m_lists.empty()) m_lists[0]->setParent(m_clientPanel);
    m_header->setParent(this);
    m_header->show();
    delete m_sectionDivider;
    m_sectionDivider = nullptr;
    delete m_sectionSplitter;
    m_sectionSplitter = nullptr;
    delete m_paneTabs;
    m_paneTabs = nullptr;
    delete m_firstPane;
    m_firstPane = nullptr;
}

void TGrid::SetSectionRatio(double value)
{
    // In the other layouts the share is just kept, and SetSections applies it when the bottom
    // layout is chosen.
    m_sectionRatio = value;
    if (m_sectionLayout == slBottom) {
        ApplySectionRatio();
        Realign();
    }
}

void TGrid::ApplySectionRatio()
{
    // The share goes in by reference, so a zero or NaN is replaced by 0.5 in m_sectionRatio
    // itself.
    m_paneExtent = SectionPaneHeight(m_sectionRatio, height(), m_header->height());
}

void TGrid::StoreSectionRatio()
{
    // Uses the pane's real height, with its minimum already enforced, not the height that was
    // asked for. A pane of 240 in a grid of 600 is stored as 0.4 and gives 240 again. The test
    // avoids dividing by zero.
    if (height() > 0) m_sectionRatio = double(m_firstPane->height()) / height();
}

void TGrid::ApplyHalfWidth()
{
    m_paneExtent = VisibleWidth();
}

void TGrid::SplitterMoved(int paneHeight, bool final)
{
    // The splitter leaves at least its least size on either side.
    const int most = height() - m_header->height() - kSectionGap - kSplitterMinSize;
    // Here the lower limit is applied last and wins in a grid too low for both, the reverse of
    // SectionPaneHeight.
    m_paneExtent = std::max(std::min(paneHeight, most), kSplitterMinSize);
    Realign();
    if (final) StoreSectionRatio();
}

// ---- Visibility and tabs ----

TFlipList* TGrid::CurrentList() const
{
    const int current = m_sources->Current();
    // Null when the current index has no list; callers must check.
    return current >= 0 && current < ListCount() ? m_lists[size_t(current)] : nullptr;
}

TRecords* TGrid::CurrentRecords() const
{
    return m_sources->CurrentRecords();
}

void TGrid::UpdateVisibility()
{
    const int current = m_sources->Current();
    const int shift = TabShift(m_sectionLayout);
    // When the first source is current in a split layout the main strip keeps its tab, and so the
    // second list stays on show.
    if (current >= shift) m_mainTabs->SetTabIndex(current - shift);
    for (int i = 0; i < ListCount(); ++i) {
        // A split layout shows the first list and that of the main strip's tab together. With
        // source 0 current and main tab 1 selected, lists 0 and 2 are shown. A source that is not
        // visible never has its list shown.
        const bool shown = m_sources->Visible(i)
            && (i == current
                || (m_sectionLayout != slNone && (i == 0 || i == m_mainTabs->TabIndex() + 1)));
        m_lists[size_t(i)]->setVisible(shown);
    }
    m_header->SetRecords(CurrentRecords());
    TFlipList* list = CurrentList();
    // isVisibleTo asks whether the list would show once the window does, so the focus can be set
    // before the window appears.
    if (list && window() != this && list->isEnabled() && list->isVisibleTo(window())) list->setFocus();
}

void TGrid::UpdateTabs()
{
    for (int i = 0; i < m_sources->Count(); ++i) {
        const TSourceTab place = SourceTab(i, m_sectionLayout);
        TTabsCtrl* tabs = place.InPane ? m_paneTabs : m_mainTabs;
        // Passes over sources whose strip does not exist or has no such tab.
        if (!tabs || place.Index >= tabs->Tabs().size()) continue;
        tabs->SetTabVisible(place.Index, m_sources->Visible(i));
        tabs->SetTabCaption(place.Index, m_sources->Captions(i));
    }
}

void TGrid::TabClicked(QObject* tabs)
{
    // The pane's strip holds only the first source, so its tab index is not needed.
    if (m_sectionLayout != slNone && tabs == m_paneTabs) {
        m_sources->SetCurrent(0);
        return;
    }
    const int index = m_mainTabs->TabIndex();
    if (index >= 0) m_sources->SetCurrent(TabShift(m_sectionLayout) + index);
}

// ---- Horizontal scrolling ----

int TGrid::HorzPosition() const
{
    return m_horzScroll->Position();
}

void TGrid::SetHorzPosition(int value)
{
    m_horzScroll->SetPosition(value);
}

void TGrid::UpdateHorzScroll()
{
    // The bar's geometry comes first because the range includes its width, and the label comes
    // last because it stands to the left of the bar.
    m_horzScroll->setGeometry(HorzScrollGeometry(VisibleWidth(), VerticalBarWidth(this), m_horzScroll->height()));
    if (!m_lists.empty()) UpdateHorzRange();
    PlaceBlindLabel();
}

void TGrid::UpdateHorzRange()
{
    const int max = HorzScrollMax(m_sources->Columns().TotalWidth(), m_horzScroll->width(), VerticalBarWidth(this),
                                  VisibleWidth());
    m_horzScroll->SetMax(max);
    // Only while the visible columns do not fit.
    m_horzScroll->setVisible(max >= m_horzScroll->width());
    // Called by hand so that the header and the lists get the offset even when the bar's position
    // did not change.
    HorzScrolled(m_horzScroll);
}

void TGrid::HorzScrolled(QObject*)
{
    const int position = m_horzScroll->Position();
    m_header->SetOffset(position);
    for (TFlipList* list : m_lists) list->SetOffset(position);
    // Remembers the position for the next Init. Other kinds of sources do not keep one.
    if (auto* tableSources = dynamic_cast<TTableSources*>(m_sources)) tableSources->HorzPoz().SetValue(position);
}

// ---- Keys and type-ahead ----

void TGrid::ListKeyDown(QObject* sender, int& key, TShiftState shift)
{
    const bool ctrl = shift.testFlag(ssCtrl);
    // Ctrl+1 to Ctrl+9 choose a source by place, so Ctrl+3 selects source 2. Keypad digits are
    // excluded. The key is cleared even when that source is missing or not visible.
    if (ctrl && key >= Qt::Key_1 && key <= Qt::Key_9 && !m_lastKeyOnKeypad) {
        const int index = key - Qt::Key_1;
        if (index < m_sources->Count() && m_sources->Visible(index)) m_sources->SetCurrent(index);
        key = 0;
        return;
    }
    if (ctrl && key == Qt::Key_Space) {
        if (auto* list = dynamic_cast<TFlipList*>(sender)) PopupAtList(list);
        key = 0;
        return;
    }
    switch (key) {
    case Qt::Key_Tab: {
        // A negative result means there is no source to move to.
        const int next = m_sources->NextVisible();
        if (next >= 0) m_sources->SetCurrent(next);
        break;
    }
    case Qt::Key_Return:
        Activate(sender);
        break;
    case Qt::Key_Left:
        SetHorzPosition(HorzPosition() - kHorzKeyStep);
        key = 0;
        break;
    case Qt::Key_Right:
        SetHorzPosition(HorzPosition() + kHorzKeyStep);
        key = 0;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With type-ahead text present, Ctrl+Up and Ctrl+Down go to the neighbouring match, with
        // offset 1 to leave the current record and no wrapping. Otherwise they step through the
        // records marked as found. Without Ctrl the key is left unchanged.
        if (!ctrl) break;
        if (m_blindLabel)
            BlindFind(1, key == Qt::Key_Down, false);
        else
            FindNextFound(key == Qt::Key_Down);
        key = 0;
        break;
    default:
        break;
    }
}

void TGrid::PopupAtList(TFlipList* list)
{
    // The position in m_lists picks the menu. An unknown list or a null menu opens nothing.
    const auto it = std::find(m_lists.begin(), m_lists.end(), list);
    if (it == m_lists.end()) return;
    if (QMenu* menu = m_popupMenus[size_t(it - m_lists.begin())]) menu->popup(list->mapToGlobal(QPoint(30, 30)));
}

void TGrid::ListKeyPress(QObject*, QChar& key)
{
    // Escape (27) and Backspace (8) come before the option check, so they clear the text even when
    // type-ahead has been switched off.
    if (key == QChar(27) || key == QChar(8)) {
        // The whole text goes, not one character.
        SetBlindText(QString());
        return;
    }
    // Codes below 32 are control characters and never become part of the text.
    if (key.unicode() < 32 || !Options().Search().UseBlind().Value()) return;
    const QString text = BlindText();
    if (text.size() >= kMaxBlindText)
        UserInterface().Beep();
    else
        SetBlindText(text + key);
}

// The label's text is the only store of the type-ahead text, and the label exists exactly while
// that text is not empty. Other methods therefore test m_blindLabel to learn whether a type-ahead
// is active.
QString TGrid::BlindText() const
{
    return m_blindLabel ? m_blindLabel->text() : QString();
}

void TGrid::SetBlindText(const QString& value)
{
    if (value.isEmpty()) {
        delete m_blindLabel;
        m_blindLabel = nullptr;
        // BlindRange marks nothing once the label is gone, so the old highlights have to be
        // painted over.
        RepaintLists();
        return;
    }
    if (!m_blindLabel) {
        m_blindLabel = new QLabel(m_mainTabs);
        m_blindLabel->setTextFormat(Qt::PlainText);
        m_blindLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The tab strip under it is painted in the button face colour: the text takes the
        // colour made for that face, whatever the window text colour of the palette is.
        m_blindLabel->setForegroundRole(QPalette::ButtonText);
        m_blindLabel->show();
    }
    // An unchanged text starts no new search and leaves the current record alone.
    if (m_blindLabel->text() == value) return;
    m_blindLabel->setText(value);
    PlaceBlindLabel();
    // The search starts at the current record itself.
    BlindFind(0, true, true);
    RepaintLists();
}

void TGrid::PlaceBlindLabel()
{
    if (!m_blindLabel) return;
    m_blindLabel->adjustSize();
    const int width = m_blindLabel->width();
    // The label ends 5 pixels before the bar: with the bar at 600 and a text 80 wide it starts at
    // 515. It must be placed again whenever the text or the bar changes.
    m_blindLabel->setGeometry(m_horzScroll->x() - 5 - width, 0, width, m_mainTabs->height());
}

void TGrid::BlindFind(int offset, bool forward, bool wrap)
{
    TRecords* records = CurrentRecords();
    // Find takes wrap, forward and offset in the reverse order of this method's parameters.
    // Missing records and a failed search both end in a beep.
    if (!records || !TBlindSearch::Find(BlindText(), *records, wrap, forward, offset)) UserInterface().Beep();
}

void TGrid::FindNextFound(bool forward)
{
    TRecords* records = CurrentRecords();
    if (records) {
        // The search starts beside the current record and does not wrap. From index -1 a forward
        // search begins at record 0, while a backward one ends at once with the beep.
        const int step = forward ? 1 : -1;
        for (int i = records->ItemIndex() + step; i >= 0 && i < records->Count(); i += step) {
            if (records->Items(i)->Found()) {
                records->SetItemIndex(i);
                return;
            }
        }
    }
    UserInterface().Beep();
}

void TGrid::RepaintLists()
{
    // The rows are painted on the viewport, and updating the scroll area alone would not repaint
    // it.
    for (TFlipList* list : m_lists) list->viewport()->update();
}

void TGrid::BlindRange(QObject*, const TColumn& column, TMatchRange& range, const TRecord& record)
{
    // With no type-ahead text the range stays as the caller passed it.
    if (m_blindLabel) TBlindSearch::FindSubstring(BlindText(), column, range, record);
}

// ---- What the lists, the header and the strips report ----

void TGrid::CheckClicked(QObject*, int row)
{
    TRecords* records = CurrentRecords();
    if (!m_table || !records || row < 0 || row >= records->Count()) return;
    m_table->ChangeRecordsStatus(rsToggleChosen, records->Items(row), nullptr);
}

void TGrid::Activate(QObject*)
{
    // Double clicks and Return both end here, and the handler receives the grid as sender, not the
    // list.
    if (m_onActivate) m_onActivate(this);
}

void TGrid::ListEntered(QObject* list)
{
    // Only the split layouts show two lists at once, and there the focus decides which source is
    // current.
    if (m_sectionLayout == slNone) return;
    const auto it = std::find(m_lists.begin(), m_lists.end(), list);
    if (it != m_lists.end()) m_sources->SetCurrent(int(it - m_lists.begin()));
}

void TGrid::TopChanged(QObject*)
{
    auto* tableSources = dynamic_cast<TTableSources*>(m_sources);
    // Only the first list's position is kept, whichever list reported, as Init restores only that
    // one.
    if (tableSources && !m_lists.empty()) tableSources->TopIndex().SetValue(m_lists[0]->TopIndex());
}

// With a table the change goes through SetColumnWidth, the path that Undo can take back. Without
// one the column is set directly.
void TGrid::ColumnResized(QObject*, TColumn* column, int width)
{
    if (m_table)
        m_table->SetColumnWidth(*column, width);
    else
        column->SetWidth(width);
}

void TGrid::ColumnDragged(QObject*, TColumn* column, int width)
{
    // The first step of a drag saves the width and the modified state, and must do so before
    // SetWidth below changes them. Later steps find the same column and keep the saved values.
    if (m_table && m_dragColumn != column) {
        m_dragColumn = column;
        m_dragStartWidth = column->Width();
        m_dragStartModified = m_table->UndoRedo().Modified();
    }
    column->SetWidth(width);
}

void TGrid::ColumnDragEnded(QObject*, TColumn* column)
{
    // No drag is recorded without a table, so from here on m_table is set.
    if (!m_dragColumn) return;
    TColumn* dragged = m_dragColumn;
    // Cleared before any return, so that the next drag, even of the same column, saves its
    // starting values anew.
    m_dragColumn = nullptr;
    // A drag dropped because its column went away records nothing.
    if (column != dragged) return;
    const int width = dragged->Width();
    if (width == m_dragStartWidth) {
        // The live steps marked the table modified, but in the end nothing changed.
        if (!m_dragStartModified) m_table->UndoRedo().ResetModified();
        return;
    }
    // The operation remembers the width before the drag, so that Undo takes back all of it.
    dragged->SetWidth(m_dragStartWidth);
    // A drag from 100 through 120 to 150 goes back to 100 and is then recorded as one change to
    // 150, so a single Undo restores 100.
    m_table->SetColumnWidth(*dragged, width);
}

void TGrid::SortClicked(QObject*, TColumn* column, bool addKey)
{
    // The table sorts by source index; without a table the current records sort themselves.
    if (m_table)
        m_table->SortRecords(m_sources->Current(), *column, addKey);
    else if (TRecords* records = CurrentRecords())
        records->SortByColumn(column, addKey);
}

void TGrid::ColumnAutoSize(QObject* header, TColumn* column)
{
    // The width is measured on the current list only, though the columns are shared by all the
    // sources.
    if (TFlipList* list = CurrentList()) ColumnResized(header, column, list->AutoColumnWidth(*column));
}

void TGrid::FitAllColumns()
{
    // Includes hidden columns, unlike FitShownColumns.
    FitColumns(false, INT_MAX);
}

void TGrid::FitShownColumns(int rowLimit)
{
    FitColumns(true, rowLimit);
}

// Each column goes through ColumnResized separately, so with a table every one makes its own
// SetColumnWidth call.
void TGrid::FitColumns(bool shownOnly, int rowLimit)
{
    TFlipList* list = CurrentList();
    if (!list) return;
    const TColumns& columns = m_sources->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (!shownOnly || columns[i]->Visible())
            ColumnResized(m_header, columns[i], list->AutoColumnWidth(*columns[i], rowLimit));
}

// ---- The bus ----

bool TGrid::IsSourceList(const void* sender) const
{
    // The sender is compared by address only and never dereferenced, so it may be an object of any
    // type.
    for (int i = 0; i < m_sources->Count(); ++i)
        if (sender == &m_sources->Sources(i)) return true;
    return false;
}

void TGrid::MessageReceived(const void* sender, int code, int, NativeInt)
{
    // The bus also carries messages from objects outside this grid; the sender comparisons below
    // pick out those that concern it.
    if (!m_sources) return;
    if (sender == m_sources) {
        if (code == msgCurrentSourceChanged) {
            UpdateVisibility();
        } else if (code == msgSourceVisibilityChanged) {
            // The strips return to their first tab before UpdateVisibility, which reads the main
            // strip's index to choose the second list and then selects the current source's tab if
            // it is in that strip.
            if (!m_mainTabs->Tabs().isEmpty()) m_mainTabs->SetTabIndex(0);
            if (m_paneTabs && !m_paneTabs->Tabs().isEmpty()) m_paneTabs->SetTabIndex(0);
            UpdateVisibility();
            UpdateTabs();
        }
    } else if (sender == &m_sources->Columns()) {
        switch (code) {
        case msgColumnAdded:
        case msgColumnRemoved:
        case msgColumnMoved:
        case msgColumnsReset:
        case msgColumnChanged:
        case msgColumnsVisibleChanged:
            // Each of these changes can alter the total width of the columns, and with it the
            // scroll range and whether the bar is shown.
            if (!m_lists.empty()) UpdateHorzRange();
            break;
        default:
            break;
        }
    } else if (code == msgRecordsChanged && IsSourceList(sender)) {
        // The captions are fetched from the sources again when one of their record lists changes.
        UpdateTabs();
    }
}
