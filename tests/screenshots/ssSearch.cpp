// The check-box tree, the source and column pickers, the wizard and the search dialogs.

#include "ssRegistry.h"

#include "baTreeViewEx.h"

namespace {

std::unique_ptr<QWidget> MakeCheckBoxTree()
{
    auto tree = std::make_unique<TTreeViewEx>();
    tree->SetCheckboxes(true);
    tree->SetShowRoot(true);
    QTreeWidgetItem* checked = tree->AddNode(QStringLiteral("Checked node"));
    tree->SetNodeChecked(checked, true);
    tree->AddNode(QStringLiteral("Unchecked node"));
    QTreeWidgetItem* hidden = tree->AddNode(QStringLiteral("Node with a hidden box"));
    tree->SetNodeState(hidden, cbsHidden);
    QTreeWidgetItem* bold = tree->AddNode(QStringLiteral("Bold node"));
    tree->SetNodeBold(bold, true);
    QTreeWidgetItem* none = tree->AddNode(QStringLiteral("Node without a box"), nullptr, bold);
    tree->SetNodeState(none, cbsNone);
    tree->AddNode(QStringLiteral("Child node"), nullptr, bold);
    tree->expandAll();
    tree->SetSelected(checked);
    return tree;
}

TScreenshot s_checkBoxTree(QStringLiteral("controls-treeviewex"), {260, 180}, MakeCheckBoxTree);

} // namespace
