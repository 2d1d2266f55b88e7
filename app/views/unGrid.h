#pragma once

#include <QRect>
#include <QSize>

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
// paneExtent is the first pane's height (bottom layout) or width (right layout).
TGridPlaces GridPlaces(QSize client, TSectionLayout layout, int headerHeight, int paneExtent);
