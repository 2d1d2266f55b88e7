#pragma once

#include "baControl.h"
#include "baEvents.h"
#include "baUtils.h"

#include <QPersistentModelIndex>
#include <QRect>
#include <QString>
#include <QTreeWidget>

class QHelpEvent;
class QStyleOptionViewItem;

// A one-column tree of nodes with optional check boxes, bold nodes and hints whose text the
// owner may change. Each node can carry one object of the owner as its data.
//
// The boxes belong to the tree, not to Qt: nodes are never user-checkable in Qt's sense. The
// tree toggles a box itself on a left press on it and on Space, and then tells the owner
// through OnClickCheck, so that every change a user makes reaches the owner exactly once.

enum TTVCheckBoxState {
    cbsNone,      // no box
    cbsUnchecked,
    cbsChecked,
    cbsHidden,    // a box that is not drawn; the text keeps its place
};

// (sender, node); the node is null when the change concerns no single node.
using TTVChangedEvent = TDelegate<QObject*, QTreeWidgetItem*>;
// (sender, node, hint text to change).
using TTVInfoTipEvent = TDelegate<QObject*, QTreeWidgetItem*, QString&>;

// Places the hint of a node: it stays while the pointer is over the node's rectangle and
// shows 12 pixels right of it and one cursor height below its top, no wider than half the
// screen. The position is in the rectangle's coordinates.
void PlaceInfoTip(THintInfo& info, const QRect& nodeRect, int cursorHeight, int screenWidth);

class TTreeViewEx : public TControlBase<QTreeWidget> {
public:
    explicit TTreeViewEx(QWidget* parent = nullptr);

    bool Checkboxes() const { return m_checkboxes; }
    // On gives every node without a box an unchecked one (as new nodes get); off takes all
    // boxes away.
    void SetCheckboxes(bool value);
    // Ctrl+T checks and Ctrl+U unchecks the selected node.
    bool CheckByKeys() const { return m_checkByKeys; }
    void SetCheckByKeys(bool value) { m_checkByKeys = value; }
    // Hints show for the node under the pointer (also without it when OnInfoTip is set).
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value) { m_showHint = value; }
    // The hint of a node covers its whole row instead of its text only.
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool value) { m_rowSelect = value; }
    bool ShowRoot() const { return rootIsDecorated(); }
    void SetShowRoot(bool value) { setRootIsDecorated(value); }

    // The node functions raise an error for a node of another tree (or none).
    TTVCheckBoxState NodeState(const QTreeWidgetItem* node) const;
    void SetNodeState(QTreeWidgetItem* node, TTVCheckBoxState value);
    bool NodeChecked(const QTreeWidgetItem* node) const { return NodeState(node) == cbsChecked; }
    void SetNodeChecked(QTreeWidgetItem* node, bool value);
    bool NodeBold(const QTreeWidgetItem* node) const;
    void SetNodeBold(QTreeWidgetItem* node, bool value);
    // Every node, at every level, checked or unchecked.
    void SetAllChecked(bool value);
    int CheckedCount() const;

    // The owner's object of a node; null when it has none.
    static void* NodeData(const QTreeWidgetItem* node);
    static void SetNodeData(QTreeWidgetItem* node, const void* data);
    // A new node with the text and data at the end of parent's children (top level for null).
    QTreeWidgetItem* AddNode(const QString& text, const void* data = nullptr,
                             QTreeWidgetItem* parent = nullptr);
    // The first node, in the order of all nodes, with that data; null when none.
    QTreeWidgetItem* FindNodeByData(const void* data) const;
    // The selected node (the current one); null when none.
    QTreeWidgetItem* Selected() const;
    // Selects the node alone and makes it current; null selects nothing.
    void SetSelected(QTreeWidgetItem* node);

    // The rectangle of a node's box in viewport coordinates; empty when it shows none.
    QRect CheckBoxRect(const QTreeWidgetItem* node) const;
    // The rectangle a hint of the node belongs to, in viewport coordinates.
    QRect NodeDisplayRect(const QTreeWidgetItem* node) const;

    const TTVChangedEvent& OnClickCheck() const { return m_onClickCheck; }
    void SetOnClickCheck(const TTVChangedEvent& handler) { m_onClickCheck = handler; }
    // The selected node changed (to the node given, which may be null).
    const TTVChangedEvent& OnChange() const { return m_onChange; }
    void SetOnChange(const TTVChangedEvent& handler) { m_onChange = handler; }
    const TTVInfoTipEvent& OnInfoTip() const { return m_onInfoTip; }
    void SetOnInfoTip(const TTVInfoTipEvent& handler) { m_onInfoTip = handler; }
    // A double click on a node (not on the empty area below the nodes).
    const TNotifyEvent& OnDblClick() const { return m_onDblClick; }
    void SetOnDblClick(const TNotifyEvent& handler) { m_onDblClick = handler; }

protected:
    virtual void DoClickCheck(QTreeWidgetItem* node);
    virtual void DoInfoTip(QTreeWidgetItem* node, QString& text);
    // Fires OnChange.
    virtual void Change(QTreeWidgetItem* node);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseDoubleClick(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(int& key, TShiftState shift) override;
    bool viewportEvent(QEvent* event) override;

private:
    void CheckOwnNode(const QTreeWidgetItem* node) const;
    // Fires Change when the selected node is another than the one last told of.
    void SelectionMayHaveChanged();
    void NodesInserted(const QModelIndex& parent, int first, int last);
    void PrepareNode(QTreeWidgetItem* node);
    void GiveBoxes(QTreeWidgetItem* node);
    // Toggles a shown box; true when it changed.
    bool ToggleBox(QTreeWidgetItem* node);
    void ShowInfoTip(const QHelpEvent& event);
    QStyleOptionViewItem NodeOption(const QTreeWidgetItem* node) const;

    bool m_checkboxes = false;
    bool m_checkByKeys = false;
    bool m_showHint = false;
    bool m_rowSelect = false;
    TTVChangedEvent m_onClickCheck;
    TTVChangedEvent m_onChange;
    TTVInfoTipEvent m_onInfoTip;
    TNotifyEvent m_onDblClick;
    // The node last told of through Change; invalid for none, or once that node is gone.
    QPersistentModelIndex m_reportedNode;
};
