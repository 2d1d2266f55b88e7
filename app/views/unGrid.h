#pragma once

#include "baEvents.h"
#include "cuItfObject.h"
#include "unControls.h"
#include "unCustomFlipList.h"
#include "unTable.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QLabel;
class QMenu;
class TColumn;
class TFlipList;
class TGridPane;
class THeadCtrl;
class TRecord;
class TRecords;
class TSectionDivider;
class TSectionSplitter;
class TSources;
class TTable;
class TTabsCtrl;

// ---- The geometry of the grid, as plain code. ----

// The section layouts: the current list alone, list 0 in a pane above the others, or in a
// pane left of them.
enum TSectionLayout { slNone = 0, slBottom = 1, slRight = 2 };

// The splitter below the first pane and the divider right of it.
constexpr int kSectionGap = 6;
// The least room the splitter leaves on either side.
constexpr int kSplitterMinSize = 20;
// The least height of the first pane and of the panel of the other lists.
constexpr int kPaneMinHeight = 30;

// The first pane's height in the bottom layout for the share ratio of the client height; a
// share of 0 (not set) or not a number becomes one half first.
int SectionPaneHeight(double& ratio, int clientHeight, int headerHeight);
// The width the lists show: the whole grid, or one pane of the right layout.
int GridVisibleWidth(int gridWidth, TSectionLayout layout);

// Where the shared horizontal scroll bar sits on the tab strip: the right third of the
// visible width less the vertical bar's, its window reaching 10 pixels above the strip so
// that only its bar shows, over the strip's top edge.
QRect HorzScrollGeometry(int visibleWidth, int verticalBarWidth, int height);
// The scroll bar's maximum: its page is its width, so every column can be scrolled into view.
int HorzScrollMax(int totalWidth, int barWidth, int verticalBarWidth, int visibleWidth);

// Where the tab of a source lives: in a section layout source 0 has the first pane's strip
// to itself and the main strip holds the other sources, shifted down by one.
struct TSourceTab {
    bool InPane;
    int Index;
};
TSourceTab SourceTab(int source, TSectionLayout layout);
// The index shift of the main strip.
inline int TabShift(TSectionLayout layout) { return layout == slNone ? 0 : 1; }

// The places of the grid's parts: the header, the first pane, the splitter or divider
// between it and the panel of the other lists, and that panel. In the right layout the
// header lies inside the first pane, at its top.
struct TGridPlaces {
    QRect Header;
    QRect FirstPane;
    QRect Gap;
    QRect ClientPanel;
};
// paneExtent is the first pane's height (bottom layout) or width (right layout); rowsLead is
// how far right of a list's left edge its rows start (RowsLead).
TGridPlaces GridPlaces(QSize client, TSectionLayout layout, int headerHeight, int paneExtent, int rowsLead = 0);
// The header above record lists of that width: over their columns, from where their rows start.
QRect HeaderPlace(int width, int headerHeight, int rowsLead);
// How far right of its left edge a record list's rows start: a right-to-left list shows its
// vertical scroll bar on the left, of the given width.
int RowsLead(bool rightToLeft, int verticalBarWidth);

// ---- The grid. ----

// The view of the record lists of a table (or of any set of record lists): the grouped column
// header on top, one record list view per list, a tab strip at the bottom with one tab per
// list, the horizontal scroll bar shared by the header and every list, the type-ahead text,
// and an optional split into two sections.
//
// With a table every change made through the header (a column width, a sort, a check) is an
// undoable table operation; without one (the previews of the automated tasks) the grid
// changes the column or the record list directly.
//
// A grid built for a table belongs to the table, which must free it before the parent
// widget goes.
class TGrid : public TCustomCtrl, public TTableView {
public:
    // The longest type-ahead text.
    static constexpr int kMaxBlindText = 12;
    // Pixels the horizontal position moves for Left and Right.
    static constexpr int kHorzKeyStep = 14;

    explicit TGrid(QWidget* parent = nullptr);
    ~TGrid() override;

    // Binds the grid once, right after creation: the table (null for a preview), the lists
    // shown, the parent whose client area the grid fills, one popup menu per list (or none),
    // the size grip of the main tab strip and the callbacks handed to every list view.
    void Init(TTable* table, TSources& sources, QWidget* parent, const QList<QMenu*>& popupMenus,
              bool sizeGrip, const TCellRangeEvent& onGetFoundRange, const TGetTextEvent& onGetText,
              const TCellRangeEvent& onGetIntervalMarks, const TCellRangeEvent& onGetPositionMark);

    TTable* Table() const { return m_table; }
    TSources* Sources() const { return m_sources; }
    int ListCount() const { return int(m_lists.size()); }
    TFlipList* Lists(int index) const { return m_lists[size_t(index)]; }
    THeadCtrl* Header() const { return m_header; }
    TTabsCtrl* MainTabs() const { return m_mainTabs; }
    TTabsCtrl* PaneTabs() const { return m_paneTabs; }
    QWidget* ClientPanel() const;
    QWidget* FirstPane() const;
    QWidget* SectionSplitter() const;
    QWidget* SectionDivider() const;
    THorizScroll* HorzScroll() const { return m_horzScroll; }
    // The type-ahead label; null while no text is typed.
    QLabel* BlindLabel() const { return m_blindLabel; }
    QString BlindText() const;

    const TNotifyEvent& OnActivate() const { return m_onActivate; }
    void SetOnActivate(const TNotifyEvent& handler) { m_onActivate = handler; }

    TSectionLayout SectionLayout() const { return m_sectionLayout; }
    void SetSections(TSectionLayout mode);
    double SectionRatio() const { return m_sectionRatio; }
    void SetSectionRatio(double value);

    // Every column of the current list gets the width its content needs; with a table each
    // column's change is its own undoable operation.
    void FitAllColumns();
    // The shown columns as wide as the first rowLimit records of the current list need them
    // (without a table: a view of its own).
    void FitShownColumns(int rowLimit);
    // Captions and visibility of the tabs (also after a change of language).
    void UpdateTabs();
    void UpdateVisibility();
    void SetBlindText(const QString& value);
    // The horizontal position of the header and the lists.
    int HorzPosition() const;
    void SetHorzPosition(int value);
    int VisibleWidth() const;

    // The handlers bound to the lists, the header and the tab strips.
    void CheckClicked(QObject* list, int row);
    void Activate(QObject* sender);
    void ListEntered(QObject* list);
    void BlindRange(QObject* sender, const TColumn& column, TMatchRange& range, const TRecord& record);
    void TopChanged(QObject* sender);
    void ColumnResized(QObject* header, TColumn* column, int width);
    void SortClicked(QObject* header, TColumn* column, bool addKey);
    void ColumnAutoSize(QObject* header, TColumn* column);
    void TabClicked(QObject* tabs);
    void ListKeyDown(QObject* sender, int& key, TShiftState shift);
    void ListKeyPress(QObject* sender, QChar& key);

protected:
    void Paint() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TSectionSplitter;

    void MessageReceived(const void* sender, int code, int param, NativeInt obj);
    bool IsSourceList(const void* sender) const;
    TFlipList* CurrentList() const;
    TRecords* CurrentRecords() const;
    void FitColumns(bool shownOnly, int rowLimit);
    void HorzScrolled(QObject* sender);
    void UpdateHorzScroll();
    void UpdateHorzRange();
    void PlaceBlindLabel();
    void BlindFind(int offset, bool forward, bool wrap);
    void FindNextFound(bool forward);
    void RepaintLists();
    void PopupAtList(TFlipList* list);
    void RemoveSections();
    void ApplySectionRatio();
    void StoreSectionRatio();
    void ApplyHalfWidth();
    void Realign();
    // An edge drag of the header: the column follows the mouse directly; with a table the
    // drag's end puts the start width back and sets the final one as one operation.
    void ColumnDragged(QObject* header, TColumn* column, int width);
    void ColumnDragEnded(QObject* header, TColumn* column);
    void SplitterMoved(int paneHeight, bool final);

    TTable* m_table = nullptr;
    TSources* m_sources = nullptr;
    std::vector<TFlipList*> m_lists;     // children
    std::vector<QMenu*> m_popupMenus;    // one per list, or null; not owned
    THeadCtrl* m_header;                 // a child
    TGridPane* m_clientPanel;            // a child
    TTabsCtrl* m_mainTabs;               // a child of the client panel
    THorizScroll* m_horzScroll;          // a child of the main tabs
    QLabel* m_blindLabel = nullptr;      // a child of the main tabs while a text is typed
    TNotifyEvent m_onActivate;
    TSectionLayout m_sectionLayout = slNone;
    double m_sectionRatio = 0;
    int m_paneExtent = 0;                // the first pane's height (bottom) or width (right)
    TGridPane* m_firstPane = nullptr;
    TTabsCtrl* m_paneTabs = nullptr;
    TSectionSplitter* m_sectionSplitter = nullptr;
    TSectionDivider* m_sectionDivider = nullptr;
    TColumn* m_dragColumn = nullptr;     // the column of an edge drag in a table
    int m_dragStartWidth = 0;
    bool m_dragStartModified = false;
    bool m_lastKeyOnKeypad = false;
};
