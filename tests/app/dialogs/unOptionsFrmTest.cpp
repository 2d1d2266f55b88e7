/*
 * Drives the options dialog through its own widgets and checks what reaches the global options.
 * The usual path is to store values in Options(), build a form that loads them into its controls,
 * change the controls, click a button and read Options() again, so values must be stored before
 * the form is built. The options and the language are global state that the form and the test
 * share. The tool trees are tested with drag events sent by hand, which need a laid out page and a
 * current item in the source tree.
 */
#include "unOptionsFrm.h"

#include "appTestSupport.h"
#include "baColorBtn.h"
#include "baComEdit.h"
#include "baNumEdit.h"
#include "baPropAssoc.h"
#include "baRadioGroup.h"
#include "cuLocalization.h"
#include "unMainActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>

namespace {

class OptionsFormTest : public TAppTest {
protected:
    // The form is shown because isVisible() and the item rectangles used for drops mean nothing
    // for a hidden window. Tests hold the result in a local variable, so the form is destroyed
    // before the fixture's members, m_actions among them.
    std::unique_ptr<TOptionsForm> MakeForm()
    {
        auto form = std::make_unique<TOptionsForm>(m_actions.List());
        form->show();
        return form;
    }
    // Reads the names in row order, so a comparison checks order and duplicates as well as
    // content. A separator gives an empty string.
    static QStringList Tools(const QTreeWidget* tree)
    {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) names << TOptionsForm::ToolName(tree->topLevelItem(i));
        return names;
    }
    // Drops the current node of source on target at pos, as a drag between the trees ends:
    // the drag enters the target (which makes it the drop's receiver) and drops there.
    static void Drop(TToolTree* source, TToolTree* target, QPoint pos)
    {
        // The data carries just the name of the source tree, not the tool. The tool is the
        // source's current item, so callers set that before each drop.
        QMimeData data;
        data.setData(TToolTree::kMimeType, source->objectName().toUtf8());
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target->viewport(), &enter);
        // A fatal assertion in a helper leaves the helper alone: the drop is not sent, but the
        // calling test goes on and then fails on the tree's content.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target->viewport(), &drop);
    }
    static QPoint ItemPoint(QTreeWidget* tree, int index)
    {
        // The rectangle is in viewport coordinates, which is why Drop() sends its events to the
        // viewport and not to the tree.
        return tree->visualItemRect(tree->topLevelItem(index)).center();
    }

    // Must stay above m_actions, whose initialiser already calls Global(). Members are built in
    // the order they are declared and destroyed in reverse, so the global object also outlives the
    // actions.
    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    QWidget m_owner;
    TMainActions m_actions{&m_owner, Global().iml1()};
};

TEST_F(OptionsFormTest, ThePageTreeShowsElevenPages)
{
    auto form = MakeForm();
    QTreeWidget* tree = form->tv1();
    // Ten top nodes and one child make the eleven pages. The child of node 1 takes page 2, so the
    // later top nodes sit one page further on than their own index: node 2 shows page 3 and node 9
    // shows page 10.
    ASSERT_EQ(tree->topLevelItemCount(), 10);
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(form->ntb1()->count(), 11);
    EXPECT_EQ(form->ntb1()->currentIndex(), 0);
    EXPECT_EQ(form->gbMain()->title(), LoadMessage(3137));
    const struct {
        QTreeWidgetItem* node;
        int page;
        int caption;
    } cases[] = {
        {tree->topLevelItem(1)->child(0), 2, 3191},
        {tree->topLevelItem(2), 3, 3177},
        {tree->topLevelItem(9), 10, 3215},
    };
    for (const auto& c : cases) {
        tree->setCurrentItem(c.node);
        EXPECT_EQ(form->ntb1()->currentIndex(), c.page);
        EXPECT_EQ(form->gbMain()->title(), LoadMessage(c.caption));
    }
    // The branch cannot be closed: after a collapse it is open again, so the child page stays in
    // reach.
    tree->collapseItem(tree->topLevelItem(1));
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
}

// Every control shows its option's value, and Apply writes what the control shows.
TEST_F(OptionsFormTest, EveryBindingWorksBothWays)
{
    TOptions& o = Options();
    // Pairs each boolean option with the opposite of its starting value. A control that ignored
    // its option and kept its initial state would then show the wrong value.
    std::vector<std::pair<TBooleanProperty*, bool>> booleans;
    {
        // The probe form serves just to list the bindings and is gone before the options change.
        // The form under test is built later and has to load the new values itself.
        auto probe = MakeForm();
        for (int i = 0; i < probe->pv1().Count(); ++i)
            if (auto* property = dynamic_cast<TBooleanProperty*>(probe->pv1().Binding(i)->Property()))
                booleans.emplace_back(property, !property->Value());
    }
    ASSERT_EQ(booleans.size(), 49u);
    for (auto& [property, value] : booleans) property->SetValue(value);
    o.Flip().Exact().BkColor().SetValue(0x123456);
    o.Flip().Exact().HorzSpace().SetValue(7);
    o.Main().StartMode().SetValue(1);
    o.Export().SeparatorCSV().SetValue(3);
    o.Export().FileNameMacros().SetValue("report $Date$");
    o.Tools().Captions().SetValue(1);

    auto form = MakeForm();
    int checkBoxes = 0;
    for (int i = 0; i < form->pv1().Count(); ++i) {
        auto* binding = dynamic_cast<TPropertyAssocSingleEditor*>(form->pv1().Binding(i));
        // Bindings of another kind have no single editor to look at and are skipped. The count
        // after the loop makes sure that no check box is lost this way.
        if (!binding) continue;
        if (auto* box = qobject_cast<QCheckBox*>(binding->Editor())) {
            ++checkBoxes;
            EXPECT_EQ(box->isChecked(), static_cast<TBooleanProperty*>(binding->Property())->Value())
                << box->objectName().toStdString();
            // Toggled after its loaded state is checked. Apply must then write !value, which is
            // the value the option had before the test.
            box->setChecked(!box->isChecked());
        }
    }
    EXPECT_EQ(checkBoxes, 49);
    EXPECT_EQ(form->findChild<TColorButton*>("cob1")->Color(), TColor(0x123456));
    EXPECT_EQ(form->findChild<TIntegerEdit*>("ve2")->Value(), 7);
    EXPECT_EQ(form->findChild<TRadioGroup*>("rgStartMode")->ItemIndex(), 1);
    EXPECT_EQ(form->findChild<QComboBox*>("cbSeparatorCSV")->currentIndex(), 3);
    EXPECT_EQ(form->findChild<TComEdit*>("ceExport")->text(), "report $Date$");
    EXPECT_EQ(form->findChild<QComboBox*>("cbOtherButtonImages")->currentIndex(), 1);

    // Another colour button than the one checked above. cob1 is left alone, so BkColor must still
    // be 0x123456 after Apply, while CaretColor takes the new colour.
    form->findChild<TColorButton*>("cob15")->SetColor(0x00FF00);
    form->findChild<TIntegerEdit*>("ve2")->SetValue(3);
    form->findChild<TRadioGroup*>("rgStartMode")->SetItemIndex(2);
    form->findChild<QComboBox*>("cbSeparatorCSV")->setCurrentIndex(1);
    form->findChild<TComEdit*>("ceExport")->setText("out");
    form->btApply()->click();
    for (auto& [property, value] : booleans) EXPECT_EQ(property->Value(), !value) << property->Name().toStdString();
    EXPECT_EQ(o.Flip().Exact().CaretColor().Value(), TColor(0x00FF00));
    EXPECT_EQ(o.Flip().Exact().BkColor().Value(), TColor(0x123456));
    EXPECT_EQ(o.Flip().Exact().HorzSpace().Value(), 3);
    EXPECT_EQ(o.Main().StartMode().Value(), 2);
    EXPECT_EQ(o.Export().SeparatorCSV().Value(), 1);
    EXPECT_EQ(o.Export().FileNameMacros().Value(), "out");
}

// The page names show whole in every language.
TEST_F(OptionsFormTest, ThePageTreeShowsEveryNameWholeInEveryLanguage)
{
    for (LANGID language : ShippedLanguages()) {
        // Set before the form is built, so that the tree gets its texts and its width in this
        // language.
        Localization().SetLanguage(language);
        auto form = MakeForm();
        EXPECT_EQ(CutTreeTexts(form->tv1()), QStringList()) << language;
    }
    Localization().SetLanguage(0);
}

// Guards against captions being cut when a translation is longer than the English text. The form
// is built in German (1031).
TEST_F(OptionsFormTest, ColourButtonsGrowToTheirCaptionsInALongerLanguage)
{
    Localization().SetLanguage(1031);
    auto form = MakeForm();
    Localization().SetLanguage(1033);
    for (int i = 1; i <= 15; ++i) {
        const auto* button = form->findChild<TColorButton*>(QStringLiteral("cob%1").arg(i));
        ASSERT_NE(button, nullptr) << i;
        // Measured with the button's own font and text. A caption 100 pixels wide, for instance,
        // asks for a minimum width of at least 128.
        const int caption = button->fontMetrics().horizontalAdvance(button->Text());
        EXPECT_GE(button->minimumWidth(), caption + 28) << button->Text().toStdString(); // and the swatch
    }
}

// Two forms in turn: the first is cancelled without Apply, the second after one Apply and one
// further change. Cancel drops what was changed since the last Apply and does not roll that Apply
// back.
TEST_F(OptionsFormTest, CancelWritesNothingButAnEarlierApplyStays)
{
    auto form = MakeForm();
    auto* box = form->findChild<QCheckBox*>("cb33");
    const bool before = Options().Main().UseChoice().Value();
    box->setChecked(!before);
    form->findChild<QPushButton*>("bt2")->click();
    EXPECT_EQ(Options().Main().UseChoice().Value(), before);

    auto again = MakeForm();
    again->findChild<QCheckBox*>("cb33")->setChecked(!before);
    again->btApply()->click();
    again->findChild<QCheckBox*>("cb31")->setChecked(!Options().Other().MenuImages().Value());
    // Read after the box was changed but before Cancel. Nothing has been applied in between, so
    // this is still the old value.
    const bool menuImages = Options().Other().MenuImages().Value();
    again->findChild<QPushButton*>("bt2")->click();
    EXPECT_EQ(Options().Main().UseChoice().Value(), !before);
    EXPECT_EQ(Options().Other().MenuImages().Value(), menuImages);
}

TEST_F(OptionsFormTest, LanguageListAndItsApply)
{
    Options().Language().SetValue("ENU");
    auto form = MakeForm();
    QComboBox* languages = form->cbLanguage();
    ASSERT_GT(languages->count(), 1);
    EXPECT_EQ(languages->currentIndex(), IndexOfLanguageCode(languages, "ENU"));
    EXPECT_EQ(languages->currentText(), "English");
    const int german = IndexOfLanguageCode(languages, "DEU");
    // Without this check a missing language would give a negative index, and setCurrentIndex()
    // would clear the choice instead of choosing German.
    ASSERT_GE(german, 0);
    languages->setCurrentIndex(german);
    form->btApply()->click();
    EXPECT_EQ(Options().Language().Value(), "DEU");

    // A code the system does not list selects nothing, and Apply writes it empty.
    Options().Language().SetValue("XYZ");
    auto unknown = MakeForm();
    EXPECT_EQ(unknown->cbLanguage()->currentIndex(), -1);
    unknown->btApply()->click();
    EXPECT_EQ(Options().Language().Value(), "");
}

// Follows a stored list with unusable names through loading and Apply. The five names come back as
// four rows: neither "unknown" nor "v_ToolBar" keeps its name, and one blank is left for the two.
// Apply then stores the list as the tree shows it.
TEST_F(OptionsFormTest, ToolTreesOfferTheCommandsAndShowTheToolbar)
{
    Options().Tools().Items().SetValue({"f_Open", "", "unknown", "v_ToolBar", "f_Save"});
    auto form = MakeForm();
    const QStringList available = Tools(form->tvL());
    EXPECT_EQ(available.first(), "");
    // The separator's name is empty, but its row still shows a caption.
    EXPECT_EQ(form->tvL()->topLevelItem(0)->text(0), LoadMessage(3235));
    // 35 rows: the separator and 34 commands. f_Open and f_Save are on the toolbar and yet count
    // here, as the left tree does not shrink when a tool is in use.
    EXPECT_EQ(available.size(), 1 + 38 - 4);
    EXPECT_FALSE(available.contains("v_ToolBar"));
    EXPECT_FALSE(available.contains("v_SectionRight"));
    // Commands without a picture (Save As...) keep the picture's place: the captions line up.
    for (int i = 0; i < form->tvL()->topLevelItemCount(); ++i)
        EXPECT_FALSE(form->tvL()->topLevelItem(i)->icon(0).isNull()) << available[i].toStdString();
    EXPECT_EQ(Tools(form->tvR()), QStringList({"f_Open", "", "", "f_Save"}));
    form->btApply()->click();
    EXPECT_EQ(Options().Tools().Items().Value(), QStringList({"f_Open", "", "", "f_Save"}));
}

TEST_F(OptionsFormTest, DropsCopyMoveAndRemoveTools)
{
    Options().Tools().Items().SetValue({"f_Open", "f_Save", "f_Close"});
    auto form = MakeForm();
    // The tool trees are on a page of the stacked widget that is not current at first. The page
    // must be chosen and the events processed before the items have usable positions.
    form->tv1()->setCurrentItem(form->tv1()->topLevelItem(7));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->tvR()->isVisible());
    TToolTree* tvL = form->tvL();
    TToolTree* tvR = form->tvR();
    // A tool of the available tree lands before the item it is dropped on ...
    tvL->setCurrentItem(tvL->topLevelItem(0)); // the separator
    Drop(tvL, tvR, ItemPoint(tvR, 1));
    EXPECT_EQ(Tools(tvR), QStringList({"f_Open", "", "f_Save", "f_Close"}));
    EXPECT_EQ(tvR->currentItem(), tvR->topLevelItem(1));
    // ... or at the end below the items, as often as it is dropped.
    tvL->setCurrentItem(tvL->topLevelItem(1)); // f_New
    // Two pixels above the bottom edge, which is below the last item as long as the few rows do
    // not fill the viewport.
    Drop(tvL, tvR, QPoint(5, tvR->viewport()->height() - 2));
    Drop(tvL, tvR, QPoint(5, tvR->viewport()->height() - 2));
    EXPECT_EQ(Tools(tvR), QStringList({"f_Open", "", "f_Save", "f_Close", "f_New", "f_New"}));
    // Dragging out of the left tree copies: its 35 rows are all still there.
    EXPECT_EQ(tvL->topLevelItemCount(), 35);
    // A selected tool moves within its tree.
    tvR->setCurrentItem(tvR->topLevelItem(0));
    Drop(tvR, tvR, QPoint(5, tvR->viewport()->height() - 2));
    EXPECT_EQ(Tools(tvR), QStringList({"", "f_Save", "f_Close", "f_New", "f_New", "f_Open"}));
    tvR->setCurrentItem(tvR->topLevelItem(5));
    // The upward move: f_Open goes from row 5 to the place of f_Save in row 1. With the downward
    // move before it, both directions are covered.
    Drop(tvR, tvR, ItemPoint(tvR, 1));
    EXPECT_EQ(Tools(tvR), QStringList({"", "f_Open", "f_Save", "f_Close", "f_New", "f_New"}));
    // Dropped back on the available tools, it goes.
    tvR->setCurrentItem(tvR->topLevelItem(2));
    // Takes f_Save out of the toolbar. The left tree gains no row, so the item it lands on makes
    // no difference to the count.
    Drop(tvR, tvL, ItemPoint(tvL, 3));
    EXPECT_EQ(Tools(tvR), QStringList({"", "f_Open", "f_Close", "f_New", "f_New"}));
    EXPECT_EQ(tvL->topLevelItemCount(), 35);
    form->bt1()->click();
    EXPECT_EQ(Options().Tools().Items().Value(), QStringList({"", "f_Open", "f_Close", "f_New", "f_New"}));
}

// The text names a real tool, but the data lacks the trees' own MIME type. The drag is turned away
// on entering, before a drop could happen.
TEST_F(OptionsFormTest, AForeignDragIsRefused)
{
    auto form = MakeForm();
    QMimeData data;
    data.setText("f_Open");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(form->tvR()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The box enables and disables the folder's edit and label at once, without Apply. Disabling does
// not empty the folder: a text set while the edit is disabled is still written by Apply.
TEST_F(OptionsFormTest, TheBackupFolderFollowsItsCheckBox)
{
    Options().Backup().BackupOnEverySave().SetValue(false);
    Options().Backup().DestDir().SetValue("/backups/");
    auto form = MakeForm();
    auto* edit = form->findChild<TComEdit*>("ce60");
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(form->findChild<QWidget*>("lb60")->isEnabled());
    form->findChild<QCheckBox*>("cb60")->setChecked(true);
    EXPECT_TRUE(edit->isEnabled());
    form->findChild<QCheckBox*>("cb60")->setChecked(false);
    edit->setText("/elsewhere/");
    form->btApply()->click();
    EXPECT_EQ(Options().Backup().DestDir().Value(), "/elsewhere/");

    // Prepares the answer of the test's folder dialog. The button's handler is then called
    // directly, and the chosen folder gets a closing slash: "/chosen" becomes "/chosen/".
    m_ui.folderChosen = true;
    m_ui.chosenFolder = "/chosen";
    form->findChild<QCheckBox*>("cb60")->setChecked(true);
    edit->OnButtonClick()(edit);
    EXPECT_EQ(edit->text(), "/chosen/");
}

} // namespace
