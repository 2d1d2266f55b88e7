/*
 * Builds the options dialog, fills its controls from the global options and writes them back on
 * request. The constructor wires the signals first and then runs FormCreate, which builds the page
 * tree, languages, colour painter, bindings and tool trees in that order. Bound options travel
 * through the property associator, while the list of selected tools is read and stored by hand.
 * Drags between the two tool trees are handled in eventFilter, with DragSource and DropOn deciding
 * what a drop does. Until Apply or OK is pressed, edits live in the controls alone.
 */
#include "unOptionsFrm.h"

#include "ui_unOptionsFrm.h"

#include "baCanvas.h"
#include "baColorBtn.h"
#include "baExceptionGuard.h"
#include "baPropAssoc.h"
#include "baUtils.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <algorithm>

namespace {

// Message ids for LoadMessage. Many captions used a single time in Bind appear there as plain
// numbers instead.
enum : int {
    msgLanguageName = 2021,
    msgLanguage = 2022,
    msgOK = 2023,
    msgCancel = 2024,
    msgApply = 2026,
    msgToolBar = 2055,
    msgOptions = 3135,
    msgFont = 3136,
    msgSeparatorMain = 3138,
    msgStartMode = 3139,
    msgStartModeItems = 3140,
    msgUseChoice = 3141,
    msgDefaultFileName = 3148,
    msgSeparatorCSV = 3198,
    msgShowHeaders = 3200,
    msgAvailableTools = 3208,
    msgSelectedTools = 3209,
    msgButtonCaptions = 3210,
    msgButtonCaptionsItems = 3211,
    msgBackupOnEverySave = 3213,
    msgDestDir = 3214,
    msgReset = 3226,
    msgSeparatorNode = 3235,
};

constexpr int kFormIcon = 17;
constexpr int kSeparatorPicture = 0;
constexpr int kTitleMessage = 3000;
// One item a line, giving four choices: semicolon, comma, Tab and bar. The main separator and the
// CSV separator both use this list, so a change here alters both controls.
const QString kSeparatorItems = QStringLiteral(";\n,\nTab\n|");
// The data of a tool node: the action's name, empty for a separator.
constexpr int kToolRole = Qt::UserRole;
// Has to stay Qt::UserRole: QComboBox::addItem stores its user data under that role, and
// FillLanguages relies on it to attach the code that ApplyLanguage and IndexOfLanguageCode read
// back.
constexpr int kLanguageRole = Qt::UserRole;

// The page tree: caption message and depth, in page order.
struct TPageNode {
    int caption;
    // True hangs the page under the nearest earlier entry that is not a child.
    bool child;
};
// The order is a contract with the stacked widget: tv1Change uses a node's position in this list
// as the page index. Adding, removing or moving an entry needs the same change to the pages in the
// form.
constexpr TPageNode kPages[] = {
    {3137, false}, {3153, false}, {3191, true}, {3177, false}, {3185, false}, {3142, false},
    {3147, false}, {3182, false}, {msgToolBar, false}, {3212, false}, {3215, false},
};

// A message that lists items one a line, as the item lists take them.
QString ItemsMessage(int id)
{
    // Leaves a bare line feed between items, so that "A\r\nB" becomes "A\nB" and no carriage
    // return clings to an item's text.
    return LoadMessage(id).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// One message with a %s placeholder serves all the export formats, so a translation has a single
// text to keep.
QString ShowHeadersCaption(const char* format)
{
    return LoadMessage(msgShowHeaders).replace(QLatin1String("%s"), QLatin1String(format));
}

// A colour button keeps its designed width unless its caption in the chosen language needs
// more: the painter measures the swatch, the caption and the padding.
void FitToCaption(TColorButton& button)
{
    // A canvas needs a device to measure on; the single pixel is never shown.
    QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&measure);
    // Without the button's own font the width would be measured for other glyph sizes than those
    // it shows.
    canvas.Font().Font = button.font();
    int width = 0;
    int height = button.height();
    button.Client().CalcAutoSize(canvas, true, false, 0, QWIDGETSIZE_MAX, width, height);
    // The minimum can grow but not shrink: with a minimum of 120, a measured 150 gives 150 and a
    // measured 90 leaves 120. The height handed back is not used.
    button.setMinimumWidth(std::max(button.minimumWidth(), width));
}

// The picture of a command that has none: an empty one keeps the place, so that every
// caption of a tool tree starts at the same column.
QIcon BlankToolIcon()
{
    QPixmap blank(16, 16);
    // A new QPixmap has undefined contents until it is filled.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

const QString TToolTree::kMimeType = QStringLiteral("application/x-quillery-tool-tree");

TToolTree::TToolTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // With a copy as the default action, the view does not remove the dragged row itself once the
    // drag ends; DropOn alone decides whether the source loses a node.
    setDefaultDropAction(Qt::CopyAction);
    viewport()->setAcceptDrops(true);
}

QStringList TToolTree::mimeTypes() const
{
    return {kMimeType};
}

// The dragged items are left out of the data. The receiver finds the node as the current item of
// the named tree, so the two trees need different object names, and the current item must still be
// the dragged one at the drop.
QMimeData* TToolTree::mimeData(const QList<QTreeWidgetItem*>&) const
{
    auto* data = new QMimeData;
    data->setData(kMimeType, objectName().toUtf8());
    return data;
}

// The signals are connected before FormCreate, so changes made while the controls are being filled
// already reach the handlers.
TOptionsForm::TOptionsForm(const QList<QAction*>& actions, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::OptionsForm>()), m_pv1(std::make_unique<TPropertyAssociator>()),
      m_actions(actions)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetFormBorderStyle(this, TFormPlacement::bsSingle);
    connect(m_ui->tv1, &QTreeWidget::currentItemChanged, this, Guarded([this] { tv1Change(); }));
    // No page can be folded away.
    connect(m_ui->tv1, &QTreeWidget::itemCollapsed, this, Guarded([](QTreeWidgetItem* node) { node->setExpanded(true); }));
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btApply, &QPushButton::clicked, this, Guarded([this] { btApplyClick(); }));
    connect(m_ui->cb60, &QCheckBox::toggled, this, Guarded([this] { cb60Click(); }));
    m_ui->ce60->SetEditKind(ekEllipsis);
    m_ui->ce60->SetOnButtonClick(TNotifyEvent::Make<&TOptionsForm::ce60ButtonClick>(this));
    // Drag and drop events of a scroll area arrive at its viewport, not at the tree, so the filter
    // is installed there and eventFilter compares against the viewports.
    for (TToolTree* tree : {m_ui->tvL, m_ui->tvR}) tree->viewport()->installEventFilter(this);
    FormCreate();
}

// Defined here because the header only forward declares the types held by the unique pointers, and
// deleting them needs the complete types.
TOptionsForm::~TOptionsForm() = default;

QTreeWidget* TOptionsForm::tv1() const
{
    return m_ui->tv1;
}

QStackedWidget* TOptionsForm::ntb1() const
{
    return m_ui->ntb1;
}

QGroupBox* TOptionsForm::gbMain() const
{
    return m_ui->gbMain;
}

TToolTree* TOptionsForm::tvL() const
{
    return m_ui->tvL;
}

TToolTree* TOptionsForm::tvR() const
{
    return m_ui->tvR;
}

QComboBox* TOptionsForm::cbLanguage() const
{
    return m_ui->cbLanguage;
}

QPushButton* TOptionsForm::bt1() const
{
    return m_ui->bt1;
}

QPushButton* TOptionsForm::btApply() const
{
    return m_ui->btApply;
}

QString TOptionsForm::ToolName(const QTreeWidgetItem* node)
{
    return node->data(0, kToolRole).toString();
}

// The order matters: the language list is filled before Bind ties it to its option, and the colour
// painter is set up before BindColors measures captions with it.
void TOptionsForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgOptions));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    m_ui->btApply->setText(LoadMessage(msgApply));
    m_ui->btReset->setText(LoadMessage(msgReset));
    m_ui->lbL->setText(LoadMessage(msgAvailableTools));
    m_ui->lbR->setText(LoadMessage(msgSelectedTools));
    Global().SetFormIcon(this, kFormIcon);
    Global().CreateHelpButton(m_ui->pb1, QStringLiteral("options"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    FillPageTree();
    m_ui->ceExport->SetEditKind(ekDropRight);
    Global().AttachMacrosMenu(m_ui->ceExport);
    FillLanguages();
    SetUpColorPainter();
    Bind();
    FillToolTrees();
    // The toggled signal comes only when the state changes. If the option matches the state the
    // box was designed with, no signal arrives, so the folder controls are brought in line by
    // hand.
    cb60Click();
}

void TOptionsForm::FillPageTree()
{
    QTreeWidgetItem* parent = nullptr;
    for (const TPageNode& page : kPages) {
        // A child entry with no page before it becomes a top-level node instead of using a null
        // parent.
        auto* node = page.child && parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_ui->tv1);
        node->setText(0, LoadMessage(page.caption));
        // Only top-level pages become parents, so children in a row share one parent and the tree
        // is at most two levels deep.
        if (!page.child) parent = node;
    }
    m_ui->tv1->expandAll();
    // As wide as its longest page name in the language of the moment.
    m_ui->tv1->setFixedWidth(std::max(m_ui->tv1->minimumWidth(), TreeWidthForTexts(m_ui->tv1)));
    m_ui->tv1->setCurrentItem(m_ui->tv1->topLevelItem(0));
    // Covers the case where setCurrentItem changes nothing and so sends no signal. Running the
    // handler twice only sets the same page and title again.
    tv1Change();
}

// Every language whose string table has the product's title, named in itself.
void TOptionsForm::FillLanguages()
{
    QStringList codes;
    ListMessageLanguages(codes, kTitleMessage);
    for (const QString& code : codes) {
        LANGID language = 0;
        // A code that cannot be turned into a language id is left out of the list, as its own name
        // could not be loaded.
        if (LanguageExtToLocale(code, language))
            m_ui->cbLanguage->addItem(LoadMessageFor(msgLanguageName, language), code);
    }
    // If the stored code is not in the list the index is -1, which leaves the combo box with
    // nothing selected.
    m_ui->cbLanguage->setCurrentIndex(IndexOfLanguageCode(m_ui->cbLanguage, Options().Language().Value()));
}

// The colour buttons share one painter: a swatch and the option's caption on a push button.
void TOptionsForm::SetUpColorPainter()
{
    stStdBtn.SetMode(smThemeStdBtn);
    stStdBtn.SetOptions(soAllowFrameDefault | soLargeSigns);
    SetUpColorButtonStyles(stStdBtn.Styles());
    // The painter is given the styler's address. The styler is declared before the painter in the
    // class, so it is constructed first and destroyed last.
    ptrColorBtn.SetStyler(&stStdBtn);
    ptrColorBtn.SetImagesWidth(28);
    ptrColorBtn.SetImagesHeight(12);
    ptrColorBtn.SetPadding({8, 0, 8, 0});
}

// Pairs each option with its control and caption in the associator, which btApplyClick later asks
// to apply everything. A new option with an ordinary control needs just one more line here. The
// associator receives the addresses of the option objects.
void TOptionsForm::Bind()
{
    TOptions& o = Options();
    TPropertyAssociator& pv = *m_pv1;
    const Ui::OptionsForm& ui = *m_ui;
    ui.lbLanguage->setText(LoadMessage(msgLanguage));
    // The language has no ready-made binding, since its combo box keeps codes as item data.
    // ApplyLanguage writes it, and the second event stays empty because FillLanguages has already
    // selected the current entry.
    pv.AddEvents(&o.Language(), ui.cbLanguage, TPropertyAssocEvent::Make<&TOptionsForm::ApplyLanguage>(this),
                 TPropertyAssocEvent());
    pv.AddEnumRadioGroup(&o.Main().StartMode(), ui.rgStartMode, ItemsMessage(msgStartModeItems), LoadMessage(msgStartMode));
    ui.rgSeparator->SetColumns(2);
    pv.AddEnumRadioGroup(&o.Main().SeparatorIndex(), ui.rgSeparator, kSeparatorItems, LoadMessage(msgSeparatorMain));
    pv.AddBoolean(&o.Main().UseChoice(), ui.cb33, LoadMessage(msgUseChoice));

    const TFlipCategory& flip = o.Flip();
    const std::pair<TBooleanProperty*, QCheckBox*> lists[] = {
        {&flip.RecordsDeleteConfirmation(), ui.cb58}, {&flip.ShowPictures(), ui.cb01}, {&flip.Icons(), ui.cb02},
        {&flip.ShowHints(), ui.cb03}, {&flip.HorzLines(), ui.cb04}, {&flip.VertLines(), ui.cb05},
        {&flip.HighlightOdd(), ui.cb06}, {&flip.HighlightSorted(), ui.cb07}, {&flip.AcceptWeb(), ui.cb08},
        {&flip.AcceptEmails(), ui.cb09}, {&flip.FoundBk(), ui.cb53}, {&flip.FoundSubStr(), ui.cb54},
        {&flip.ChoicedFont(), ui.cb55},
    };
    // Parallel to the table above: caption i belongs to pair i, so index 8, AcceptWeb on cb08,
    // takes 3150. The loop is bounded by the first table, so both must keep the same length (13
    // now); a shorter caption list would be read past its end.
    const int listCaptions[] = {3207, 3165, 3161, 3173, 3159, 3175, 3157, 3158, 3150, 3149, 3193, 3194, 3192};
    for (size_t i = 0; i < std::size(lists); ++i)
        pv.AddBoolean(lists[i].first, lists[i].second, LoadMessage(listCaptions[i]));
    pv.AddFont(&flip.Font(), ui.fb1, LoadMessage(msgFont));

    const TFlipExactCategory& exact = flip.Exact();
    pv.AddInteger(&exact.HorzSpace(), ui.ve2, LoadMessage(3160), ui.lbve2);
    pv.AddInteger(&exact.VertSpace(), ui.ve3, LoadMessage(3176), ui.lbve3);
    pv.AddInteger(&exact.PictureSpace(), ui.ve4, LoadMessage(3168), ui.lbve4);
    BindColors();

    const THeadCategory& head = o.Head();
    pv.AddBoolean(&head.Grouped(), ui.cb11, LoadMessage(3178));
    pv.AddBoolean(&head.WordWrap(), ui.cb12, LoadMessage(3181));
    pv.AddBoolean(&head.ShowHints(), ui.cb13, LoadMessage(3179));
    pv.AddBoolean(&head.ShowSort(), ui.cb14, LoadMessage(3180));
    pv.AddBoolean(&head.Center(), ui.cb40, LoadMessage(3195));
    pv.AddFont(&head.Font(), ui.fb2, LoadMessage(msgFont));

    const TSearchCategory& search = o.Search();
    pv.AddBoolean(&search.OpenFoundPage(), ui.cb22, LoadMessage(3186));
    pv.AddBoolean(&search.StoreHistory(), ui.cb26, LoadMessage(3187));
    pv.AddBoolean(&search.StoreQuickSearchHistory(), ui.cb57, LoadMessage(3188));
    pv.AddBoolean(&search.InformEmpty(), ui.cb37, LoadMessage(3189));
    pv.AddBoolean(&search.InformCount(), ui.cb38, LoadMessage(3196));
    pv.AddBoolean(&search.Reset(), ui.cb44, LoadMessage(3199));
    pv.AddBoolean(&search.UseBlind(), ui.cb56, LoadMessage(3204));

    const TCardCategory& card = o.Card();
    pv.AddBoolean(&card.AddingMode(), ui.cb15, LoadMessage(3143));
    pv.AddBoolean(&card.HideButtons(), ui.cb29, LoadMessage(3145));
    pv.AddBoolean(&card.AutoDropDown(), ui.cb30, LoadMessage(3144));
    pv.AddBoolean(&card.ShowVirtuals(), ui.cb25, LoadMessage(3146));
    pv.AddBoolean(&card.RelativeFilePath(), ui.cb39, LoadMessage(3190));
    pv.AddInteger(&card.Lines(), ui.ve1, LoadMessage(3202), ui.lbve1);
    pv.AddFont(&card.Font(), ui.fb3, LoadMessage(msgFont));

    const TExportCategory& exporting = o.Export();
    pv.AddString(&exporting.FileNameMacros(), ui.ceExport, LoadMessage(msgDefaultFileName), ui.lbExport);
    pv.AddEnumComboBox(&exporting.SeparatorCSV(), ui.cbSeparatorCSV, kSeparatorItems, LoadMessage(msgSeparatorCSV),
                       ui.lbSeparatorCSV);
    pv.AddBoolean(&exporting.ShowHeadCSV(), ui.cb42, ShowHeadersCaption("CSV"));
    pv.AddBoolean(&exporting.ShowHeadTXT(), ui.cb50, ShowHeadersCaption("TXT"));
    pv.AddBoolean(&exporting.ShowHeadHTML(), ui.cb51, ShowHeadersCaption("HTML"));
    pv.AddBoolean(&exporting.ShowHeadOffice(), ui.cb52, ShowHeadersCaption("Office"));
    pv.AddBoolean(&exporting.MakeGG(), ui.cb48, LoadMessage(3203));
    pv.AddBoolean(&exporting.ViewCOM(), ui.cb47, LoadMessage(3197));

    const TPrintCategory& print = o.Print();
    pv.AddBoolean(&print.ShowPictures(), ui.cb45, LoadMessage(3206));
    pv.AddBoolean(&print.ShowGrid(), ui.cb34, LoadMessage(3183));
    pv.AddBoolean(&print.ShowHead(), ui.cb35, LoadMessage(3184));
    pv.AddBoolean(&print.CardMode(), ui.cb46, LoadMessage(3201));
    pv.AddFont(&print.Font(), ui.fb4, LoadMessage(msgFont));

    // Only the caption mode of the toolbar page is bound. The tools themselves go through
    // FillToolTrees and btApplyClick.
    pv.AddEnumComboBox(&o.Tools().Captions(), ui.cbOtherButtonImages, ItemsMessage(msgButtonCaptionsItems),
                       LoadMessage(msgButtonCaptions), ui.lbCaptions);

    // This box also governs whether the folder edit and label below it are enabled, through
    // cb60Click.
    pv.AddBoolean(&o.Backup().BackupOnEverySave(), ui.cb60, LoadMessage(msgBackupOnEverySave));
    pv.AddString(&o.Backup().DestDir(), ui.ce60, LoadMessage(msgDestDir), ui.lb60);

    const TOtherCategory& other = o.Other();
    pv.AddBoolean(&other.SaveSelection(), ui.cb20, LoadMessage(3220));
    pv.AddBoolean(&other.InformReadOnly(), ui.cb21, LoadMessage(3217));
    pv.AddBoolean(&other.QuoteAllFields(), ui.cb23, LoadMessage(3219));
    pv.AddBoolean(&other.ShowProgress(), ui.cb24, LoadMessage(3221));
    pv.AddBoolean(&other.MenuImages(), ui.cb31, LoadMessage(3218));
    pv.AddBoolean(&other.WizardsWelcome(), ui.cb36, LoadMessage(3216));
    pv.AddBoolean(&other.AddFieldsToEmail(), ui.cb32, LoadMessage(3151));
}

void TOptionsForm::BindColors()
{
    const TFlipExactCategory& exact = Options().Flip().Exact();
    const Ui::OptionsForm& ui = *m_ui;
    const std::tuple<TColorProperty*, TColorButton*, int> colors[] = {
        {&exact.BkColor(), ui.cob1, 3152},         {&exact.RowColor(), ui.cob2, 3162},
        {&exact.OddColor(), ui.cob3, 3166},        {&exact.LinesColor(), ui.cob4, 3163},
        {&exact.SortColor(), ui.cob5, 3174},       {&exact.SelColor(), ui.cob6, 3169},
        {&exact.SelInactColor(), ui.cob7, 3172},   {&exact.FontColor(), ui.cob8, 3205},
        {&exact.SelFontColor(), ui.cob9, 3170},    {&exact.FoundColor(), ui.cob10, 3155},
        {&exact.SelFoundColor(), ui.cob11, 3171},  {&exact.SubStrColor(), ui.cob12, 3156},
        {&exact.ChoicedFontColor(), ui.cob13, 3154}, {&exact.LinkColor(), ui.cob14, 3164},
        {&exact.CaretColor(), ui.cob15, 3167},
    };
    // Painter and text are set before FitToCaption, because the width it measures depends on both.
    for (const auto& [property, button, caption] : colors) {
        button->SetPainter(&ptrColorBtn);
        button->SetOptionsEx(cboOwnPopupMenu);
        button->SetText(LoadMessage(caption));
        FitToCaption(*button);
        // No separate label is passed: the button draws its caption itself.
        m_pv1->AddColor(property, button, LoadMessage(caption), nullptr);
    }
}

// Called through the associator when the options are applied. It stores the code kept in the item
// data, not the language name on show, and an empty string when nothing is selected.
void TOptionsForm::ApplyLanguage(TPropertyAssocEvents*, TProperty*)
{
    const int index = m_ui->cbLanguage->currentIndex();
    Options().Language().SetValue(index < 0 ? QString() : m_ui->cbLanguage->itemData(index, kLanguageRole).toString());
}

// The left tree offers one separator followed by the commands; the right one rebuilds the saved
// list in its stored order. Both are cleared first, so a repeated call does not double the nodes.
void TOptionsForm::FillToolTrees()
{
    TToolTree* available = m_ui->tvL;
    available->clear();
    // Besides being the first entry on offer, this node is the pattern from which the separators
    // of the right tree are copied.
    auto* separator = new QTreeWidgetItem(available);
    separator->setText(0, LoadMessage(msgSeparatorNode));
    separator->setIcon(0, ImageListIcon(Global().iml1(), kSeparatorPicture));
    separator->setData(0, kToolRole, QString());
    for (QAction* action : m_actions) AddToolNode(available, action);

    TToolTree* selected = m_ui->tvR;
    selected->clear();
    for (const QString& name : Options().Tools().Items().Value()) {
        // A name without a matching action is shown as a separator. That is how stored separators
        // come back, and a name whose command no longer exists takes the same path, so the next
        // Apply stores it as an empty name.
        QAction* action = FindActionByName(m_actions, name);
        if (action)
            AddToolNode(selected, action);
        else
            CopyToolNode(selected, separator, selected->topLevelItemCount());
    }
}

// Toggles and radio items are no tools: the view menu holds them.
void TOptionsForm::AddToolNode(QTreeWidget* tree, QAction* action)
{
    // Both trees are filled through here, so a checkable action named in the saved list gets no
    // node either, and the next Apply drops it from the list.
    if (action->isCheckable()) return;
    QString caption = action->text();
    // Removes the first ampersand only, the one that marks the shortcut letter: "Save &As" becomes
    // "Save As". A doubled one, as in "A && B", leaves the single ampersand meant to be seen.
    const qsizetype amp = caption.indexOf(u'&');
    if (amp >= 0) caption.remove(amp, 1);
    auto* node = new QTreeWidgetItem(tree);
    node->setText(0, caption);
    node->setIcon(0, action->icon().isNull() ? BlankToolIcon() : action->icon());
    // The object name is the tool's identity: btApplyClick stores it and FillToolTrees looks the
    // action up by it. Renaming an action therefore detaches it from lists already saved.
    node->setData(0, kToolRole, action->objectName());
}

// The source node stays where it is. The copy is created without a parent and belongs to the tree
// once inserted; an index equal to the item count appends it.
void TOptionsForm::CopyToolNode(QTreeWidget* tree, const QTreeWidgetItem* source, int index)
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, source->text(0));
    node->setIcon(0, source->icon(0));
    node->setData(0, kToolRole, source->data(0, kToolRole));
    tree->insertTopLevelItem(index, node);
}

void TOptionsForm::tv1Change()
{
    QTreeWidgetItem* node = m_ui->tv1->currentItem();
    // There is no current item while the tree is empty, and the page on show then stays.
    if (!node) return;
    // The absolute index of the node in the tree is the page's.
    int index = 0;
    // The iterator visits a parent before its children, which is the order of kPages. The child
    // page 3191 is thus number 2, after 3137 and 3153, and the toolbar page is number 8.
    for (QTreeWidgetItemIterator it(m_ui->tv1); *it && *it != node; ++it) ++index;
    m_ui->ntb1->setCurrentIndex(index);
    m_ui->gbMain->setTitle(node->text(0));
}

// The change is announced last, after both the bound options and the tool list are stored, so that
// whoever reacts to it reads the new values of both.
void TOptionsForm::btApplyClick()
{
    m_pv1->ApplyAll();
    QStringList items;
    // The order of the nodes is the stored order. Separators go in as empty names, and a tool
    // placed twice is stored twice.
    for (int i = 0; i < m_ui->tvR->topLevelItemCount(); ++i) items << ToolName(m_ui->tvR->topLevelItem(i));
    Options().Tools().Items().SetValue(items);
    Options().Changed();
}

void TOptionsForm::bt1Click()
{
    // If applying throws, accept is not reached and the dialog stays open with the user's entries.
    btApplyClick();
    accept();
}

void TOptionsForm::cb60Click()
{
    // Only the enabled state follows the box. The folder text is kept, so unticking and ticking
    // again brings back the same path.
    const bool enabled = m_ui->cb60->isChecked();
    m_ui->lb60->setEnabled(enabled);
    m_ui->ce60->setEnabled(enabled);
}

void TOptionsForm::ce60ButtonClick(QObject*)
{
    // The current text is passed in as the folder and replaced by the choice. When the selection
    // is given up the edit stays as it was; the option itself changes only on Apply.
    QString folder = m_ui->ce60->text();
    if (SelectFolder(m_ui->lb60->text(), QString(), folder)) m_ui->ce60->setText(IncludeTrailingPathDelimiter(folder));
}

// Accepts only data of the trees' own format that names one of this form's two trees. A tree
// without a current item is refused as well, which is what lets DropOn use the current item
// without a null check.
TToolTree* TOptionsForm::DragSource(const QMimeData* data) const
{
    if (!data || !data->hasFormat(TToolTree::kMimeType)) return nullptr;
    const QString name = QString::fromUtf8(data->data(TToolTree::kMimeType));
    for (TToolTree* tree : {m_ui->tvL, m_ui->tvR})
        if (tree->objectName() == name && tree->currentItem()) return tree;
    return nullptr;
}

// Handles drags over the two tool trees entirely here. Returning true keeps the trees' built-in
// handling from seeing these events, even when the drag is refused; everything else goes on to
// QDialog.
bool TOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    TToolTree* target = watched == m_ui->tvL->viewport()   ? m_ui->tvL
                        : watched == m_ui->tvR->viewport() ? m_ui->tvR
                                                           : nullptr;
    if (!target) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DragSource(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (TToolTree* source = DragSource(drop->mimeData())) {
            // The event was sent to the viewport, so its position is already in the coordinates
            // that itemAt and visualItemRect expect.
            Guard([&] { DropOn(target, source, drop->position().toPoint()); });
            // The trees' own handling would move the items once more.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// On the available tools a tool dragged from the selected ones goes away; on the selected
// tools a node lands before the item under the point, or at the end below the last item.
void TOptionsForm::DropOn(TToolTree* target, TToolTree* source, QPoint pos)
{
    QTreeWidgetItem* dragged = source->currentItem();
    if (target == m_ui->tvL) {
        // Deleting a QTreeWidgetItem also takes it out of its tree. A drag that starts and ends on
        // the available tools changes nothing.
        if (source == m_ui->tvR) delete dragged;
        return;
    }
    const int count = target->topLevelItemCount();
    // Stays -1 when the point is neither on an item nor below the last one, and the drop is then
    // ignored.
    int index = -1;
    if (QTreeWidgetItem* under = target->itemAt(pos))
        index = target->indexOfTopLevelItem(under);
    else if (count == 0 || pos.y() >= target->visualItemRect(target->topLevelItem(count - 1)).bottom())
        index = count;
    if (index < 0) return;
    if (source == target) {
        const int from = target->indexOfTopLevelItem(dragged);
        // A node dropped on itself stays put.
        if (from == index) return;
        target->takeTopLevelItem(from);
        // Taking the node out moves the later ones up by one. In A B C D, dragging A onto C gives
        // from 0 and index 2; after the removal C is at 1, so A goes in there and the result is B
        // A C D. Dragging D onto B needs no correction and gives A D B C.
        if (from < index) --index;
        target->insertTopLevelItem(index, dragged);
    } else {
        // From the available tools a copy is made and the original stays on offer, so the same
        // tool or separator can be added more than once.
        CopyToolNode(target, dragged, index);
    }
    // In both branches index is now the node's final position, so the node just placed becomes the
    // current one.
    target->setCurrentItem(target->topLevelItem(index));
}

void ExecuteOptions(const QList<QAction*>& actions, QWidget* owner)
{
    TOptionsForm form(actions, owner);
    // The result of exec is not needed: Apply and OK have already stored the options by the time
    // it returns.
    form.exec();
}

int IndexOfLanguageCode(const QComboBox* items, const QString& code)
{
    // The comparison is case-sensitive, so the code must be spelled as FillLanguages stored it.
    for (int i = 0; i < items->count(); ++i)
        if (items->itemData(i, kLanguageRole).toString() == code) return i;
    return -1;
}
