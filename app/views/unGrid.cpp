#include "unGrid.h"

#include <algorithm>
#include <cmath>

// ---- Geometry ----

int SectionPaneHeight(double& ratio, int clientHeight, int headerHeight)
{
    if (ratio == 0 || std::isnan(ratio)) ratio = 0.5;
    // Halves round to even, so that a share stored and applied again gives the same pane.
    int height = int(std::nearbyint(clientHeight * ratio));
    height = std::max(height, kSplitterMinSize);
    return std::min(height, clientHeight - (kSplitterMinSize + headerHeight + kSectionGap));
}

int GridVisibleWidth(int gridWidth, TSectionLayout layout)
{
    return layout == slRight ? (gridWidth - kSectionGap) / 2 : gridWidth;
}

QRect HorzScrollGeometry(int visibleWidth, int verticalBarWidth, int height)
{
    const int left = visibleWidth * 2 / 3;
    return QRect(left, -10, visibleWidth - verticalBarWidth - left, height);
}

int HorzScrollMax(int totalWidth, int barWidth, int verticalBarWidth, int visibleWidth)
{
    return totalWidth + barWidth + verticalBarWidth - visibleWidth - 1;
}

TSourceTab SourceTab(int source, TSectionLayout layout)
{
    if (layout != slNone && source == 0) return {true, 0};
    return {false, source - TabShift(layout)};
}

TGridPlaces GridPlaces(QSize client, TSectionLayout layout, int headerHeight, int paneExtent)
{
    const int width = client.width();
    const int height = client.height();
    TGridPlaces places;
    switch (layout) {
    case slNone:
        places.Header = QRect(0, 0, width, headerHeight);
        places.ClientPanel = QRect(0, headerHeight, width, std::max(height - headerHeight, kPaneMinHeight));
        break;
    case slBottom: {
        const int pane = std::max(paneExtent, kPaneMinHeight);
        places.Header = QRect(0, 0, width, headerHeight);
        places.FirstPane = QRect(0, headerHeight, width, pane);
        places.Gap = QRect(0, headerHeight + pane, width, kSectionGap);
        const int top = places.Gap.top() + kSectionGap;
        places.ClientPanel = QRect(0, top, width, std::max(height - top, kPaneMinHeight));
        break;
    }
    case slRight:
        places.FirstPane = QRect(0, 0, paneExtent, height);
        places.Header = QRect(0, 0, paneExtent, headerHeight);
        places.Gap = QRect(paneExtent, 0, kSectionGap, height);
        places.ClientPanel = QRect(paneExtent + kSectionGap, 0, std::max(width - paneExtent - kSectionGap, 0), height);
        break;
    }
    return places;
}
