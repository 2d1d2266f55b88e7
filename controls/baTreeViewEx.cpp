/*
 * Gives a single-column tree optional check boxes, a report of each change of selection, and hints
 * for its nodes. A node's box state lives in the item's own data, where the delegate reads it for
 * painting and the tree reads it for hit testing. Qt's own toggling is switched off, so the mouse
 * and key handlers change a box first and then call the click handler. Qt's two selection signals
 * meet in one method, which remembers the node last reported and drops repeats. Nodes get their
 * boxes from the model's insertion signal, whichever way they were added.
 */
#include "baTreeViewEx.h"

#include "baCanvas.h"
#include "baException.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

namespace {

// The node's object, and the states that Qt's check role cannot hold.
constexpr int kDataRole = Qt::UserRole;
// SetNodeState stores only cbsHidden here; for the other states the role is cleared.
constexpr int kStateRole = Qt::UserRole + 1;

// Paints a node as Qt does, except that a hidden box keeps its room free, and keeps every
// input from toggling a box: the tree toggles boxes itself.
class TTreeViewExDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Opens the protected initStyleOption to the tree, so that NodeOption measures a node with the
    // same option that paints it.
    void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted(option);
        // Only the left edge moves: the right edge stays, so longer text is still cut off at the
        // cell's end.
        shifted.rect.setLeft(option.rect.left() + HiddenBoxWidth(option, index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The extra width makes up for the shift in paint; without it a column sized to its
        // contents would cut off the text of such nodes.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(HiddenBoxWidth(option, index), 0);
    }

private:
    // The room a box takes before the text, for a node whose box is hidden; else 0.
    int HiddenBoxWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        // Asks the style where the text starts without and with a check indicator, so the style's
        // own margins are counted too. If the text starts at 3 without a box and at 22 with one,
        // the room is 19. A hidden node has no check role, so the first measurement is made
        // without an indicator.
        if (index.data(kStateRole).toInt() != cbsHidden) return 0;
        QStyleOptionViewItem node(option);
        initStyleOption(&node, index);
        const QStyle* style = node.widget ? node.widget->style() : QApplication::style();
        const int plain = style->subElementRect(QStyle::SE_ItemViewItemText, &node, node.widget).left();
        node.features |= QStyleOptionViewItem::HasCheckIndicator;
        const int boxed = style->subElementRect(QStyle::SE_ItemViewItemText, &node, node.widget).left();
        return boxed - plain;
    }
};

// The height of the pointer's picture, which a hint keeps clear of.
int CursorHeight()
{
    // An unset or non-numeric variable reads as 0 and falls back to 32.
    const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
    return size > 0 ? size : 32;
}

// The hint's text broken into lines no wider than the hint allows, as hints of the bordered
// controls are.
QString HintLines(const THintInfo& info)
{
    // Measured in the tooltip's font, since that is the font the lines are shown in; DT_NOPREFIX
    // keeps an ampersand in a node's text as it is.
    QStringList lines;
    for (const TTextLine& line : LayoutTextLines(QFontMetrics(QToolTip::font()), info.HintStr,
                                                 info.HintMaxWidth, DT_WORDBREAK | DT_NOPREFIX))
        lines << line.Text;
    return lines.join(u'\n');
}

} // namespace

// The hint hangs from the node's corner, not from the pointer. A node at left 20, top 100 with a
// cursor height of 32 puts it at (32, 132); on a screen 1920 wide its lines may take 960.
void PlaceInfoTip(THintInfo& info, const QRect& nodeRect, int cursorHeight, int screenWidth)
{
    info.CursorRect = TRect(nodeRect);
    info.HintPos = QPoint(nodeRect.left() + 12, nodeRect.top() + cursorHeight);
    info.HintMaxWidth = screenWidth / 2;
}

TTreeViewEx::TTreeViewEx(QWidget* parent) : TControlBase<QTreeWidget>(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // NodeOption casts itemDelegate() to this class without a check, so the tree must keep this
    // delegate.
    setItemDelegate(new TTreeViewExDelegate(this));
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            Guarded([this](const QModelIndex& parent, int first, int last) { NodesInserted(parent, first, last); }));
    // Qt makes a clicked node current before it selects it: the owner hears of the node once
    // it is selected.
    connect(this, &QTreeWidget::currentItemChanged, this, Guarded([this] { SelectionMayHaveChanged(); }));
    connect(this, &QTreeWidget::itemSelectionChanged, this, Guarded([this] { SelectionMayHaveChanged(); }));
}

// Switching on gives a box only to nodes without a state, so hidden boxes stay hidden. Switching
// off erases every state, hidden and checked alike: after switching on again all boxes are
// unchecked.
void TTreeViewEx::SetCheckboxes(bool value)
{
    if (value == m_checkboxes) return;
    m_checkboxes = value;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (value)
            GiveBoxes(*it);
        else
            SetNodeState(*it, cbsNone);
    }
}

void TTreeViewEx::CheckOwnNode(const QTreeWidgetItem* node) const
{
    if (!node || node->treeWidget() != this)
        throw Exception(QStringLiteral("The node does not belong to this tree."));
}

// The check role decides first, and any value in it but Qt::Checked counts as unchecked. Only
// without one does the state role tell hidden from none.
TTVCheckBoxState TTreeViewEx::NodeState(const QTreeWidgetItem* node) const
{
    CheckOwnNode(node);
    const QVariant check = node->data(0, Qt::CheckStateRole);
    if (check.isValid()) return check.toInt() == Qt::Checked ? cbsChecked : cbsUnchecked;
    return node->data(0, kStateRole).toInt() == cbsHidden ? cbsHidden : cbsNone;
}

// Writes both roles each time, an invalid QVariant clearing the one that does not apply, so a node
// cannot be hidden and checked at once. Hiding a checked box therefore forgets the check.
// DoClickCheck is not called from here: the input handlers do that themselves.
void TTreeViewEx::SetNodeState(QTreeWidgetItem* node, TTVCheckBoxState value)
{
    if (NodeState(node) == value) return;
    const bool boxed = value == cbsChecked || value == cbsUnchecked;
    node->setData(0, kStateRole, value == cbsHidden ? QVariant(int(cbsHidden)) : QVariant());
    node->setData(0, Qt::CheckStateRole,
                  boxed ? QVariant(value == cbsChecked ? Qt::Checked : Qt::Unchecked) : QVariant());
}

// A node with no box or a hidden one gets a visible box by this, and so by SetAllChecked too.
void TTreeViewEx::SetNodeChecked(QTreeWidgetItem* node, bool value)
{
    SetNodeState(node, value ? cbsChecked : cbsUnchecked);
}

bool TTreeViewEx::NodeBold(const QTreeWidgetItem* node) const
{
    CheckOwnNode(node);
    return node->font(0).bold();
}

void TTreeViewEx::SetNodeBold(QTreeWidgetItem* node, bool value)
{
    if (NodeBold(node) == value) return;
    QFont font = node->font(0);
    // Only the weight becomes explicit in the node's font; when the node is painted, the rest
    // still comes from the view's font.
    font.setBold(value);
    node->setFont(0, font);
}

void TTreeViewEx::SetAllChecked(bool value)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) SetNodeChecked(*it, value);
}

int TTreeViewEx::CheckedCount() const
{
    int count = 0;
    for (QTreeWidgetItemIterator it(const_cast<TTreeViewEx*>(this)); *it; ++it)
        if (NodeState(*it) == cbsChecked) ++count;
    return count;
}

// The pointer is kept as a plain integer, so the tree does not own the object. A node that was
// given none yields null.
void* TTreeViewEx::NodeData(const QTreeWidgetItem* node)
{
    return reinterpret_cast<void*>(node->data(0, kDataRole).value<quintptr>());
}

void TTreeViewEx::SetNodeData(QTreeWidgetItem* node, const void* data)
{
    node->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

QTreeWidgetItem* TTreeViewEx::AddNode(const QString& text, const void* data, QTreeWidgetItem* parent)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    // Set before the node is inserted, so that whatever reacts to the insertion can already read
    // the object.
    SetNodeData(node, data);
    if (parent) {
        CheckOwnNode(parent);
        parent->addChild(node);
    } else {
        addTopLevelItem(node);
    }
    return node;
}

// Walks the whole tree in display order, collapsed branches included, and the first match wins.
// Null finds the first node without an object.
QTreeWidgetItem* TTreeViewEx::FindNodeByData(const void* data) const
{
    for (QTreeWidgetItemIterator it(const_cast<TTreeViewEx*>(this)); *it; ++it)
        if (NodeData(*it) == data) return *it;
    return nullptr;
}

// Current and selected are separate in Qt: after a Ctrl+click a node may be current yet not
// selected, and then the result is null.
QTreeWidgetItem* TTreeViewEx::Selected() const
{
    QTreeWidgetItem* node = currentItem();
    return node && node->isSelected() ? node : nullptr;
}

void TTreeViewEx::SetSelected(QTreeWidgetItem* node)
{
    if (!node) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    CheckOwnNode(node);
    // The explicit command also selects a node that is already current but has lost its selection,
    // which MouseUp relies on.
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

QStyleOptionViewItem TTreeViewEx::NodeOption(const QTreeWidgetItem* node) const
{
    const QModelIndex index = indexFromItem(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<const TTreeViewExDelegate*>(itemDelegate())->InitOption(&option, index);
    return option;
}

// In viewport coordinates. Without a visible box the rectangle is empty and contains no point, so
// MouseDown needs no separate test of the state.
QRect TTreeViewEx::CheckBoxRect(const QTreeWidgetItem* node) const
{
    CheckOwnNode(node);
    const QStyleOptionViewItem option = NodeOption(node);
    if (!(option.features & QStyleOptionViewItem::HasCheckIndicator)) return QRect();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QRect TTreeViewEx::NodeDisplayRect(const QTreeWidgetItem* node) const
{
    CheckOwnNode(node);
    const QStyleOptionViewItem option = NodeOption(node);
    if (m_rowSelect) return QRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The style's text rectangle may run to the end of the cell; this trims it to the text itself.
    // Text 40 wide in a rectangle of 200 gives 46.
    text.setWidth(qMin(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 6));
    return text;
}

void TTreeViewEx::DoClickCheck(QTreeWidgetItem* node)
{
    if (m_onClickCheck) m_onClickCheck(this, node);
}

void TTreeViewEx::DoInfoTip(QTreeWidgetItem* node, QString& text)
{
    if (m_onInfoTip) m_onInfoTip(this, node, text);
}

void TTreeViewEx::Change(QTreeWidgetItem* node)
{
    if (m_onChange) m_onChange(this, node);
}

void TTreeViewEx::SelectionMayHaveChanged()
{
    QTreeWidgetItem* node = Selected();
    const QModelIndex index = node ? indexFromItem(node) : QModelIndex();
    if (index == m_reportedNode) return;
    // Stored before the call, so that a handler which changes the selection again is compared with
    // this node and not with the previous one.
    m_reportedNode = index;
    Change(node);
}

void TTreeViewEx::NodesInserted(const QModelIndex& parent, int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (QTreeWidgetItem* node = itemFromIndex(model()->index(row, 0, parent))) PrepareNode(node);
}

// A node inserted with children brings them without an insertion of their own.
void TTreeViewEx::PrepareNode(QTreeWidgetItem* node)
{
    // Changing an item's flags looks the item up among its siblings: only when needed, so
    // that a long list fills in linear time.
    if (node->flags() & Qt::ItemIsUserCheckable) node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
    if (m_checkboxes) GiveBoxes(node);
    for (int i = 0; i < node->childCount(); ++i) PrepareNode(node->child(i));
}

// Touches only nodes without a state: one inserted already checked or hidden keeps what it has.
void TTreeViewEx::GiveBoxes(QTreeWidgetItem* node)
{
    if (NodeState(node) == cbsNone) SetNodeState(node, cbsUnchecked);
}

bool TTreeViewEx::ToggleBox(QTreeWidgetItem* node)
{
    const TTVCheckBoxState state = NodeState(node);
    if (state != cbsChecked && state != cbsUnchecked) return false;
    SetNodeChecked(node, state == cbsUnchecked);
    return true;
}

void TTreeViewEx::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TControlBase::MouseDown(button, shift, x, y);
    QTreeWidgetItem* node = itemAt(x, y);
    if (!node) return;
    // Qt's Ctrl+click would take the selection away; a click here always selects.
    if (Selected() != node) SetSelected(node);
    // The node is selected before its box changes, so the owner hears of the selection first and
    // of the click second. A press marked ssDouble does not toggle the box.
    if (m_checkboxes && button == mbLeft && !(shift & ssDouble) && CheckBoxRect(node).contains(x, y)) {
        ToggleBox(node);
        DoClickCheck(node);
    }
}

void TTreeViewEx::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TControlBase::MouseUp(button, shift, x, y);
    // Qt deselects on the release of a Ctrl+click.
    if (Selected()) return;
    // The release may fall outside all nodes; the current node, which the press left in place, is
    // then selected again.
    QTreeWidgetItem* node = itemAt(x, y);
    if (!node) node = currentItem();
    if (node) SetSelected(node);
}

void TTreeViewEx::MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    TControlBase::MouseDoubleClick(button, shift, x, y);
    QTreeWidgetItem* node = itemAt(x, y);
    if (!node) return;
    if (Selected() != node) SetSelected(node);
    if (button == mbLeft && m_onDblClick) m_onDblClick(this);
}

void TTreeViewEx::KeyDown(int& key, TShiftState shift)
{
    TControlBase::KeyDown(key, shift);
    QTreeWidgetItem* node = Selected();
    // A key already set to 0 by the inherited handler is left alone.
    if (key == 0 || !m_checkboxes || !node || (shift & ssAlt)) return;
    // DoClickCheck is called even if the node has no visible box and ToggleBox changed nothing.
    if (key == Qt::Key_Space) {
        ToggleBox(node);
        DoClickCheck(node);
        key = 0;
    } else if (m_checkByKeys && (shift & ssCtrl) && (key == Qt::Key_T || key == Qt::Key_U)) {
        // The box and the owner must not disagree: a change by these keys is reported as a
        // click on the box is.
        const TTVCheckBoxState wanted = key == Qt::Key_T ? cbsChecked : cbsUnchecked;
        if (NodeState(node) != wanted) {
            SetNodeState(node, wanted);
            DoClickCheck(node);
        }
        // The key is consumed even when the box already had the wanted state and nothing was
        // reported.
        key = 0;
    }
}

bool TTreeViewEx::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return TControlBase::viewportEvent(event);
    Guard([&] { ShowInfoTip(static_cast<const QHelpEvent&>(*event)); });
    // Tooltip events end here, so Qt's own item tooltips do not appear beside these.
    return true;
}

void TTreeViewEx::ShowInfoTip(const QHelpEvent& event)
{
    QTreeWidgetItem* node = (m_showHint || m_onInfoTip) ? itemAt(event.pos()) : nullptr;
    THintInfo info;
    info.CursorPos = event.pos();
    if (node) {
        info.HintStr = node->text(0);
        // The handler starts from the node's text and may replace it; leaving it empty suppresses
        // the hint.
        DoInfoTip(node, info.HintStr);
        PlaceInfoTip(info, NodeDisplayRect(node), CursorHeight(), screen()->geometry().width());
    }
    // Without a node the text is empty, which hides any hint still showing. Unless m_rowSelect is
    // set, pointing to the right of the text hides it as well.
    if (info.HintStr.isEmpty() || !info.CursorRect.ToQRect().contains(info.CursorPos)) {
        QToolTip::hideText();
        return;
    }
    // The rectangle makes Qt take the hint away once the pointer leaves the node's area.
    QToolTip::showText(viewport()->mapToGlobal(info.HintPos), HintLines(info), viewport(),
                       info.CursorRect.ToQRect());
}
