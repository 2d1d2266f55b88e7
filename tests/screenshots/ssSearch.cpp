// The check-box tree, the source and column pickers, the wizard and the search dialogs.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "baComEdit.h"
#include "unValues.h"
#include "baTreeViewEx.h"
#include "baWizards.h"
#include "cuKnot.h"
#include "cuProperties.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unSearchExFrm.h"
#include "unSearchFastFrm.h"
#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// A widget that owns the table lists its pickers show.
class TSourcesHolder : public QWidget {
public:
    // The order matters to the users of these lists: Name, Town, Phone and Birthday are columns 0
    // to 3 and the virtual Age is 4. ShowAdvancedPage chooses its columns by position.
    TSourcesHolder()
    {
        for (const char* caption : {"Name", "Town", "Phone", "Birthday"})
            m_sources.Columns().AddNew(false)->SetCaption(QString::fromLatin1(caption));
        m_sources.Columns().AddNew(true)->SetCaption(QStringLiteral("Age"));
        // Phone is left out of the export, so that a picker whose boxes follow that setting has an
        // unchecked one to show.
        m_sources.Columns()[2]->SetToExport(false);
        // Each record has four values, one for each real column; the virtual column gets none.
        for (int i = 0; i < 1200; ++i) m_sources.All().Add(std::make_unique<TRecord>(4));
        // The chosen list refers to the first 12 records of the full list, which owns them, so the
        // full list has to be filled first.
        for (int i = 0; i < 12; ++i) m_sources.Chosen().Add(m_sources.All()[i]);
        m_sources.SetCurrent(TTableSources::siChosen);
    }
    TTableSources& Sources() { return m_sources; }

private:
    TTableSources m_sources;
};

std::unique_ptr<QWidget> MakePickers()
{
    // The views are given pointers to the lists, not lists of their own, so the page returned is
    // the holder of the lists itself and not a plain widget.
    auto holder = std::make_unique<TSourcesHolder>();
    auto* layout = new QHBoxLayout(holder.get());
    auto* sources = new TSourcesView(holder.get());
    sources->SetSources(&holder->Sources());
    auto* columns = new TColumnsView(holder.get());
    columns->SetCheckboxes(true);
    // The boxes stand for each column's export setting, which makes Phone the unchecked one.
    columns->SetColumnsChecking(ccToExport);
    columns->SetColumns(&holder->Sources().Columns());
    auto* realColumns = new TColumnsView(holder.get());
    // Leaves out Age, the only virtual column, so this picker shows four entries beside the
    // other's five.
    realColumns->SetHideVirtualColumns(true);
    realColumns->SetColumns(&holder->Sources().Columns());
    layout->addWidget(sources);
    layout->addWidget(columns);
    layout->addWidget(realColumns);
    return holder;
}

TScreenshot s_pickers(QStringLiteral("views-pickers"), {560, 160}, MakePickers);

std::unique_ptr<QWidget> MakeCheckBoxTree()
{
    auto tree = std::make_unique<TTreeViewEx>();
    tree->SetCheckboxes(true);
    tree->SetShowRoot(true);
    QTreeWidgetItem* checked = tree->AddNode(QStringLiteral("Checked node"));
    tree->SetNodeChecked(checked, true);
    tree->AddNode(QStringLiteral("Unchecked node"));
    QTreeWidgetItem* hidden = tree->AddNode(QStringLiteral("Node with a hidden box"));
    // Hidden here and none further down are separate box states; the tree has a node of each so
    // that they can be compared.
    tree->SetNodeState(hidden, cbsHidden);
    QTreeWidgetItem* bold = tree->AddNode(QStringLiteral("Bold node"));
    tree->SetNodeBold(bold, true);
    QTreeWidgetItem* none = tree->AddNode(QStringLiteral("Node without a box"), nullptr, bold);
    tree->SetNodeState(none, cbsNone);
    tree->AddNode(QStringLiteral("Child node"), nullptr, bold);
    // Comes after the last node, since expanding affects only the items already there. The two
    // children of the bold node would stay folded away without it.
    tree->expandAll();
    tree->SetSelected(checked);
    return tree;
}

TScreenshot s_checkBoxTree(QStringLiteral("controls-treeviewex"), {260, 180}, MakeCheckBoxTree);

// A wizard with a welcome page and one headed page.
std::unique_ptr<QWidget> MakeWizard()
{
    auto form = std::make_unique<QDialog>();
    auto* wizard = new TWizard(form.get());
    auto* welcome = new TWizardPage(form.get());
    welcome->setObjectName(QStringLiteral("welcome"));
    welcome->SetWizard(wizard);
    welcome->SetPageKind(pkHalf);
    welcome->SetCaption(QStringLiteral("Sample Wizard"));
    welcome->SetNoteText(QStringLiteral("To continue click \"Next >\"."));
    auto* headed = new TWizardPage(form.get());
    headed->SetWizard(wizard);
    headed->SetCaption(QStringLiteral("Conditions"));
    headed->SetSubCaption(QStringLiteral("Choose columns and specify for them conditions."));
    headed->SetNoteText(QStringLiteral("Press \"Done\" to search."));
    auto* label = new QLabel(QStringLiteral("Content of the page"), headed);
    // The page has no layout, so the label is placed by hand at the corner of the content area.
    // The area is asked for after the captions are set, as they share the page with it.
    const TRect content = headed->GetContentRect();
    label->move(int(content.Left), int(content.Top));
    welcome->SetNextPage(headed);
    wizard->SetStartPage(welcome);
    // Called last, when both pages, the link between them and the start page are in place.
    wizard->Loaded();
    return form;
}

// Searches direct children only, which is where MakeWizard puts the wizard, and gives nullptr for
// a form without one.
TWizard* FindWizard(QWidget& form)
{
    for (QObject* child : form.children())
        if (auto* wizard = dynamic_cast<TWizard*>(child)) return wizard;
    return nullptr;
}

TScreenshot s_wizardWelcome(QStringLiteral("controls-wizard-welcome"), {}, MakeWizard);
TScreenshot s_wizardHeaded(QStringLiteral("controls-wizard-headed"), {}, MakeWizard,
                           [](QWidget& form) { FindWizard(form)->Next(); });

// The advanced search over the sample lists, which it keeps as a hidden child.
std::unique_ptr<QWidget> MakeAdvancedSearch()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TSearchExForm>();
    auto* holder = new TSourcesHolder();
    // The form takes ownership of the holder and with it of the lists that Setup refers to. The
    // explicit hide is needed because a child that was not hidden itself is shown together with
    // its parent.
    holder->setParent(form.get());
    holder->hide();
    form->Setup(holder->Sources());
    return form;
}

// Moves the wizard on to a page, choosing the kind of search and a condition on the way.
void ShowAdvancedPage(QWidget& widget, int page)
{
    auto& form = static_cast<TSearchExForm&>(widget);
    auto* kinds = static_cast<TTreeViewEx*>(form.findChild<QTreeWidget*>(QStringLiteral("tvSearchKind")));
    // The kind is chosen before the first step, because it decides which pages follow: only the
    // second kind leads to page 4.
    if (page == 4) kinds->SetSelected(kinds->topLevelItem(1));
    // The column boxes count one higher than the column list: index 4 here is the date column,
    // Birthday, which is number 3 in the list. The conditions are chosen by their enum value, so
    // their box must list them in enum order.
    form.Rows()[0]->ColumnBox()->setCurrentIndex(1);
    form.Rows()[1]->ColumnBox()->setCurrentIndex(2);
    form.Rows()[1]->ConditionBox()->setCurrentIndex(ckLongerThan);
    form.Rows()[2]->ColumnBox()->setCurrentIndex(4); // the longest condition, on a date
    form.Rows()[2]->ConditionBox()->setCurrentIndex(ckGreaterOrEqual);
    form.Rows()[2]->TextEdit()->setText(QStringLiteral("1/1/1990"));
    // Pages 1, 2 and 3 take 0, 1 and 2 steps, page 4 also takes 2 and page 5 takes 4.
    const int steps = page == 4 ? 2 : page - 1; // the repeating-records page follows the second
    for (int i = 0; i < steps; ++i) form.Wizard().Next();
}

// Every one of these shots builds its own form, so the kind and conditions chosen for one page do
// not carry over to another.
TScreenshot s_advancedSearch1(QStringLiteral("dialog-advancedsearch-1"), {}, MakeAdvancedSearch,
                              [](QWidget& form) { ShowAdvancedPage(form, 1); });
TScreenshot s_advancedSearch2(QStringLiteral("dialog-advancedsearch-2"), {}, MakeAdvancedSearch,
                              [](QWidget& form) { ShowAdvancedPage(form, 2); });
TScreenshot s_advancedSearch3(QStringLiteral("dialog-advancedsearch-3"), {}, MakeAdvancedSearch,
                              [](QWidget& form) { ShowAdvancedPage(form, 3); });
TScreenshot s_advancedSearch4(QStringLiteral("dialog-advancedsearch-4"), {}, MakeAdvancedSearch,
                              [](QWidget& form) { ShowAdvancedPage(form, 4); });
TScreenshot s_advancedSearch5(QStringLiteral("dialog-advancedsearch-5"), {}, MakeAdvancedSearch,
                              [](QWidget& form) { ShowAdvancedPage(form, 5); });

std::unique_ptr<QWidget> MakeQuickSearch()
{
    ScreenshotGlobal();
    // The history is stored before the form is made, so that it is there when the form sets up its
    // box.
    GetFormSessionKnot(QStringLiteral("SearchFastForm"))
        ->WriteString(QStringLiteral("History"), StringsToCommaText({"Smith", "Berlin", "2024"}));
    auto form = std::make_unique<TSearchFastForm>();
    form->ce1()->setText(QStringLiteral("Smith"));
    return form;
}

TScreenshot s_quickSearch(QStringLiteral("dialog-quicksearch"), {}, MakeQuickSearch);

// Without a stored history the box is a plain edit.
std::unique_ptr<QWidget> MakePlainQuickSearch()
{
    ScreenshotGlobal();
    // The option is off only while the form is constructed, which is enough because the form picks
    // its kind of box there. It is put back before returning so that later shots find it as it
    // was; a form that read it on showing would miss the change.
    TBooleanProperty& history = Options().Search().StoreQuickSearchHistory();
    const bool stored = history.Value();
    history.SetValue(false);
    auto form = std::make_unique<TSearchFastForm>();
    history.SetValue(stored);
    return form;
}

TScreenshot s_plainQuickSearch(QStringLiteral("dialog-quicksearch-nohistory"), {}, MakePlainQuickSearch);
} // namespace
