/*
 * Fills two tree views with a top-level node per record list or column, each node carrying a raw
 * pointer to its object that the selection getters cast back. The views hold their TSources or
 * TColumns without deleting it, and rebuild or refresh when the message bus reports a change sent
 * by that very object. In the column view data runs both ways: RefreshChecks copies column flags
 * into the boxes, while ApplyChecks copies the boxes into the flags and sends a message that comes
 * back through MessageReceived.
 */
#include "unTableBaseCtrls.h"

#include "unColumns.h"
#include "unMsgSender.h"
#include "unRecords.h"
#include "unSources.h"

#include <QSignalBlocker>

namespace {

// Keeps a widget from repainting while its nodes are rebuilt.
class TUpdateBracket {
public:
    explicit TUpdateBracket(QWidget* widget) : m_widget(widget) { m_widget->setUpdatesEnabled(false); }
    // Updates go on unconditionally, so brackets on one widget must not be nested: the inner one's
    // end would let the widget repaint inside the outer one.
    ~TUpdateBracket() { m_widget->setUpdatesEnabled(true); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    QWidget* m_widget;
};

} // namespace

// ---- TSourcesView ----

TSourcesView::TSourcesView(QWidget* parent) : TTreeViewEx(parent)
{
    SetRowSelect(true);
    MsgSender().AddListener(TMsgListener::Make<&TSourcesView::MessageReceived>(this));
}

TSourcesView::~TSourcesView()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TSourcesView::MessageReceived>(this));
}

void TSourcesView::SetSources(TSources* sources)
{
    if (sources == m_sources) return;
    m_sources = sources;
    Rebuild();
}

void TSourcesView::Rebuild()
{
    {
        TUpdateBracket update(this);
        clear();
        // Without a set the tree stays empty. The return still runs the bracket's destructor, and
        // the code below the block can rely on m_sources.
        if (!m_sources) return;
        for (int i = 0; i < m_sources->Count(); ++i)
            if (m_sources->Visible(i)) AddNode(m_sources->Captions(i), &m_sources->Sources(i));
    }
    const TRecords* current = m_sources->CurrentRecords();
    // A current list that is not visible got no node above, so nothing ends up selected or bold
    // then.
    QTreeWidgetItem* node = current ? FindNodeByData(current) : nullptr;
    SetSelected(node);
    if (node) SetNodeBold(node, true);
}

TRecords* TSourcesView::SelectedSource() const
{
    const QTreeWidgetItem* node = Selected();
    return node ? static_cast<TRecords*>(NodeData(node)) : nullptr;
}

void TSourcesView::MessageReceived(const void* sender, int code, int, NativeInt)
{
    if (m_sources && sender == m_sources && code == msgSourceVisibilityChanged) Rebuild();
}

// ---- TColumnsView ----

TColumnsView::TColumnsView(QWidget* parent) : TTreeViewEx(parent)
{
    SetShowHint(true);
    SetRowSelect(true);
    MsgSender().AddListener(TMsgListener::Make<&TColumnsView::MessageReceived>(this));
}

TColumnsView::~TColumnsView()
{
    MsgSender().RemoveListener(TMsgListener::Make<&TColumnsView::MessageReceived>(this));
}

void TColumnsView::SetColumns(TColumns* columns)
{
    if (columns == m_columns) return;
    m_columns = columns;
    Rebuild();
}

void TColumnsView::SetColumnsChecking(TColumnsChecking value)
{
    if (value == m_columnsChecking) return;
    m_columnsChecking = value;
    // Changing to another flag overwrites ticks not yet applied; changing to ccCustom leaves the
    // boxes as they are.
    RefreshChecks();
}

void TColumnsView::SetHideVirtualColumns(bool value)
{
    if (value == m_hideVirtualColumns) return;
    m_hideVirtualColumns = value;
    Rebuild();
}

void TColumnsView::Rebuild()
{
    QTreeWidgetItem* selected = Selected();
    QTreeWidgetItem* top = itemAt(0, 0);
    // Positions are taken as indexes before clear() destroys the items. With nothing selected the
    // index is 0, so the first node becomes selected.
    const int selectedIndex = selected ? indexOfTopLevelItem(selected) : 0;
    const int topIndex = top ? indexOfTopLevelItem(top) : 0;
    {
        TUpdateBracket update(this);
        // The owner hears of the new nodes once, below, not of every step.
        const QSignalBlocker quiet(this);
        SetSelected(nullptr);
        clear();
        if (m_columns)
            for (const TColumn* column : *m_columns)
                if (!m_hideVirtualColumns || !column->IsVirtual()) AddNode(column->Caption(), column);
        const int count = topLevelItemCount();
        // With index 4 selected and three columns left, qMin(4, 2) selects the last node; a top
        // index of 4 is then out of range and the scrolling is skipped.
        if (count > 0) SetSelected(topLevelItem(qMin(selectedIndex, count - 1)));
        if (topIndex < count) scrollToItem(topLevelItem(topIndex), QAbstractItemView::PositionAtTop);
    }
    // Runs after the signal blocker is gone. The boxes take their flags only afterwards, so a
    // handler called from here must not read them as column flags.
    Change(nullptr);
    RefreshChecks();
}

TColumn* TColumnsView::NodeColumn(const QTreeWidgetItem* node)
{
    return static_cast<TColumn*>(NodeData(node));
}

TColumn* TColumnsView::SelectedColumn() const
{
    const QTreeWidgetItem* node = Selected();
    return node ? NodeColumn(node) : nullptr;
}

// Must cover the same cases as SetColumnFlag, since ApplyChecks compares through this one and
// writes through the other.
bool TColumnsView::ColumnFlag(const TColumn* column) const
{
    switch (m_columnsChecking) {
    case ccVisible:
        return column->Visible();
    case ccToExport:
        return column->ToExport();
    case ccToPrint:
        return column->ToPrint();
    case ccCustom:
        break;
    }
    return false;
}

void TColumnsView::SetColumnFlag(TColumn* column, bool value) const
{
    switch (m_columnsChecking) {
    case ccVisible:
        column->SetVisible(value);
        break;
    case ccToExport:
        column->SetToExport(value);
        break;
    case ccToPrint:
        column->SetToPrint(value);
        break;
    case ccCustom:
        break;
    }
}

void TColumnsView::RefreshChecks()
{
    // With ccCustom ColumnFlag returns false, so going on would clear the boxes the owner manages.
    if (m_columnsChecking == ccCustom) return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = topLevelItem(i);
        SetNodeChecked(node, ColumnFlag(NodeColumn(node)));
    }
}

void TColumnsView::ApplyChecks()
{
    if (m_columnsChecking == ccCustom || !m_columns) return;
    bool changed = false;
    {
        // Each column would announce its own change; the list announces them all at once.
        const TMsgMuteGuard mute(MsgSender(), m_columns);
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = topLevelItem(i);
            TColumn* column = NodeColumn(node);
            const bool checked = NodeChecked(node);
            if (checked == ColumnFlag(column)) continue;
            SetColumnFlag(column, checked);
            changed = true;
        }
    }
    if (!changed) return;
    // ccCustom has returned at the top, so the last branch stands for ccToPrint; a new enum value
    // would land there as well.
    const int code = m_columnsChecking == ccVisible  ? msgColumnsVisibleChanged
                     : m_columnsChecking == ccToExport ? msgColumnsToExportChanged
                                                       : msgColumnsToPrintChanged;
    MsgSender().Send(m_columns, code);
}

void TColumnsView::DoInfoTip(QTreeWidgetItem* node, QString& text)
{
    text = NodeColumn(node)->HintText();
    TTreeViewEx::DoInfoTip(node, text);
}

void TColumnsView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TTreeViewEx::MouseDown(button, shift, x, y);
    if (!Checkboxes() || button != mbRight || m_columnsChecking == ccVisible) return;
    // With two of five boxes checked, the first right click clears all five and the next one
    // checks them all.
    SetAllChecked(CheckedCount() == 0);
    DoClickCheck(nullptr);
}

void TColumnsView::ColumnChanged(const TColumn* column)
{
    QTreeWidgetItem* node = FindNodeByData(column);
    // A virtual column has no node while such columns are hidden.
    if (!node) return;
    node->setText(0, column->Caption());
    if (m_columnsChecking != ccCustom) SetNodeChecked(node, ColumnFlag(column));
}

void TColumnsView::MessageReceived(const void* sender, int code, int, NativeInt obj)
{
    if (!m_columns || sender != m_columns) return;
    switch (code) {
    case msgColumnAdded:
    case msgColumnRemoved:
    case msgColumnMoved:
    case msgColumnsReset:
        // Nodes hold raw column pointers, so after a removal the old nodes must go before their
        // data is used again.
        Rebuild();
        break;
    case msgColumnChanged:
        // For this message obj carries the address of the changed column.
        ColumnChanged(reinterpret_cast<const TColumn*>(obj));
        break;
    case msgColumnsVisibleChanged:
        if (m_columnsChecking == ccVisible) RefreshChecks();
        break;
    case msgColumnsToExportChanged:
        if (m_columnsChecking == ccToExport) RefreshChecks();
        break;
    case msgColumnsToPrintChanged:
        if (m_columnsChecking == ccToPrint) RefreshChecks();
        break;
    default:
        break;
    }
}
