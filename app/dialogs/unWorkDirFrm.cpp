/*
 * Shows the ".csv" files of the configured folders as one sorted list and opens the chosen one or
 * passes it to another program. FillTables reads the folders into m_tables, and each tree node
 * points at its entry there, so the nodes and the vector have to be replaced together. tv1Change
 * and ed1Change keep the list and the edit in step, each writing to the other under m_updating so
 * that the change is not answered back. OK runs the callback given to Setup, and the dialog closes
 * only if that returns true.
 */
#include "unWorkDirFrm.h"

#include "ui_unWorkDirFrm.h"

#include "baExceptionGuard.h"
#include "baTreeViewEx.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unDefaultApps.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unValues.h"
#include "unWorkDirSettingsFrm.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgCaption = 3037;
constexpr int msgSelect = 3038;
constexpr int msgOpenSettings = 3039;
constexpr int msgOpenInSpreadsheet = 3040;
constexpr int msgOpenInEditor = 3041;
constexpr int msgOpenFolder = 3042;
constexpr int msgPaths = 3043;
constexpr int msgFile = 3073;
constexpr int msgFileSize = 3074;
constexpr int kFormIcon = 25;
constexpr QSize kIconSize(16, 16);

// Resolved by type, not by the file: a ".gg" would pass for something else entirely.
const QString kTextType = QStringLiteral("text/plain");
const QString kSpreadsheetType = QStringLiteral("text/csv");

// The ".csv" icon's index in the image list, made once a run; -1 when there is none.
int CsvIconIndex()
{
    static const int index = AddIconToImageList(GetFileTypeSmallIcon(QStringLiteral("csv")), Global().imlWorkDir());
    return index;
}

// The keys of the edit that move the list instead.
bool IsListKey(int key)
{
    // Left and Right are not among them, so the caret can still be moved through the typed text.
    constexpr int kListKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_Down};
    return std::find(std::begin(kListKeys), std::end(kListKeys), key) != std::end(kListKeys);
}

QString FolderOf(const QString& fileName)
{
    return IncludeTrailingPathDelimiter(QFileInfo(fileName).path());
}

} // namespace

// One pass over each folder and one sort over folded names: the list must come fast from
// folders of many thousands of tables.
std::vector<TWorkDirTable> ListWorkDirTables(const QStringList& folders)
{
    // The folded key is made once for each file; folding inside the comparison would repeat it
    // many times during the sort.
    struct TKeyed {
        QString Key; // the name without extension, case-folded
        TWorkDirTable Table;
    };
    std::vector<TKeyed> keyed;
    for (int i = 0; i < folders.size(); ++i) {
        // Hidden and system files are listed too, but subfolders are not entered. Qt matches the
        // name filter without regard to case, so "CARS.CSV" is found as well.
        QDirIterator it(folders[i], {QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            // The folder is kept as an index into folders, so a result can only be read together
            // with the same folder list.
            keyed.push_back({ExtractFileNameNoExt(name).toCaseFolded(), {name, i}});
        }
    }
    // Stable, so that equal names keep the order of their folders: "Cars" from folder 0 comes
    // before "cars" from folder 1, both having the key "cars".
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
    std::vector<TWorkDirTable> tables;
    tables.reserve(keyed.size());
    for (TKeyed& entry : keyed) tables.push_back(std::move(entry.Table));
    return tables;
}

QIcon GetFileTypeSmallIcon(const QString& extension)
{
    // MatchExtension looks at the name alone, so the made-up file does not have to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    // Qt answers an unknown extension with its default type; that counts as no icon here.
    if (!type.isValid() || type.isDefault()) return QIcon();
    const QIcon icon = QIcon::fromTheme(type.iconName());
    // A theme may lack the icon of the exact type, in which case the broader one is tried. The
    // result can still be null, which AddIconToImageList handles.
    return icon.isNull() ? QIcon::fromTheme(type.genericIconName()) : icon;
}

int AddIconToImageList(const QIcon& icon, QList<QImage>& images)
{
    if (icon.isNull()) return -1;
    const QPixmap pixmap = icon.pixmap(kIconSize);
    if (pixmap.isNull()) return -1;
    QImage image(kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The size without the device pixel ratio: a pixmap of 32 pixels at ratio 2 counts as 16. A
    // smaller one is centred, so 12 by 12 is drawn at (2, 2) on the transparent square.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    painter.drawPixmap((kIconSize.width() - size.width()) / 2, (kIconSize.height() - size.height()) / 2, pixmap);
    // Ends the painting before the image is copied into the list.
    painter.end();
    images.append(image);
    return int(images.size()) - 1;
}

TWorkDirForm::TWorkDirForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::WorkDirForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsSizeable);
    TTreeViewEx* tree = m_ui->tv1;
    tree->SetRowSelect(true);
    tree->SetShowHint(true);
    tree->SetShowRoot(false);
    tree->setIconSize(kIconSize);
    tree->setUniformRowHeights(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->SetOnChange(TTVChangedEvent::Make<&TWorkDirForm::tv1ChangeEvent>(this));
    tree->SetOnDblClick(TNotifyEvent::Make<&TWorkDirForm::tv1DblClickEvent>(this));
    tree->SetOnInfoTip(TTVInfoTipEvent::Make<&TWorkDirForm::tv1InfoTip>(this));
    connect(tree, &QWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint& pos) { m_pm1->popup(m_ui->tv1->viewport()->mapToGlobal(pos)); }));
    tree->installEventFilter(this);
    m_ui->ed1->installEventFilter(this);
    connect(m_ui->ed1, &QLineEdit::textChanged, this, Guarded([this] { ed1Change(); }));
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btPaths, &QPushButton::clicked, this, Guarded([this] { btPathsClick(); }));
    CreateActions();
    FormCreate();
}

TWorkDirForm::~TWorkDirForm() = default;

QLineEdit* TWorkDirForm::ed1() const { return m_ui->ed1; }
TTreeViewEx* TWorkDirForm::tv1() const { return m_ui->tv1; }
QPushButton* TWorkDirForm::bt1() const { return m_ui->bt1; }
QPushButton* TWorkDirForm::bt2() const { return m_ui->bt2; }
QPushButton* TWorkDirForm::btPaths() const { return m_ui->btPaths; }

QAction* TWorkDirForm::AddAction(int message)
{
    // The form owns the action; the menu only shows it. m_pm1 must exist already, which is why
    // CreateActions makes it first.
    auto* action = new QAction(LoadMessage(message), this);
    m_pm1->addAction(action);
    return action;
}

void TWorkDirForm::CreateActions()
{
    m_pm1 = new QMenu(this);
    m_aChoice = AddAction(msgSelect);
    // Marks the entry that does the same as a double click on a row.
    m_pm1->setDefaultAction(m_aChoice);
    m_pm1->addSeparator();
    m_aExcel = AddAction(msgOpenInSpreadsheet);
    m_aNotepadCSV = AddAction(msgOpenInEditor);
    m_aNotepadGG = AddAction(msgOpenSettings);
    m_pm1->addSeparator();
    m_aDir = AddAction(msgOpenFolder);
    connect(m_aChoice, &QAction::triggered, this, Guarded([this] { bt1Click(); }));
    connect(m_aExcel, &QAction::triggered, this, Guarded([this] { a_ExcelExecute(); }));
    connect(m_aNotepadCSV, &QAction::triggered, this, Guarded([this] { a_NotepadExecute(nfkTable); }));
    connect(m_aNotepadGG, &QAction::triggered, this, Guarded([this] { a_NotepadExecute(nfkSettings); }));
    connect(m_aDir, &QAction::triggered, this, Guarded([this] { a_DirExecute(); }));
    // Without a program for the type, its actions would do nothing.
    m_aExcel->setVisible(HasDefaultApp(kSpreadsheetType));
    const bool editor = HasDefaultApp(kTextType);
    m_aNotepadCSV->setVisible(editor);
    m_aNotepadGG->setVisible(editor);
}

void TWorkDirForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    m_ui->btPaths->setText(LoadMessage(msgPaths));
    // Called for its effect on the image list. FillTables later gets the same index without adding
    // the icon again.
    CsvIconIndex();
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("selecttable"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
}

void TWorkDirForm::Setup(const QString& currentFileName, TOpenTableCallback openTable)
{
    m_currentFileName = currentFileName;
    // Stored before the list is filled and called later from bt1Click, so whatever it captures
    // must live as long as the form.
    m_openTable = std::move(openTable);
    FillTables();
}

void TWorkDirForm::FillTables()
{
    TTreeViewEx* tree = m_ui->tv1;
    // Clearing and selecting would otherwise run the change handlers on a half-built list. One
    // tv1Change call at the end brings the edit and the buttons up to date instead.
    m_updating = true;
    tree->setUpdatesEnabled(false);
    // Read anew at each filling, since btPathsClick may have changed the folders. The copy in
    // m_folders is what the Folder indexes of m_tables refer to.
    m_folders = Options().Main().WorkDir().Value();
    const QString currentName = m_currentFileName.isEmpty() ? QString() : FileNameToTableName(m_currentFileName);
    const QString currentFolder = m_currentFileName.isEmpty() ? QString() : QDir::cleanPath(FolderOf(m_currentFileName));
    // The nodes must go before m_tables is replaced, because they hold addresses of its elements.
    tree->clear();
    m_tables = ListWorkDirTables(m_folders);
    const int icon = CsvIconIndex();
    const QList<QImage>& images = Global().imlWorkDir();
    const bool hasIcon = icon >= 0 && icon < images.size();
    const QIcon csvIcon = hasIcon ? QIcon(QPixmap::fromImage(images[icon])) : QIcon();
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(qsizetype(m_tables.size()));
    QTreeWidgetItem* current = nullptr;
    for (const TWorkDirTable& table : m_tables) {
        const QString name = ExtractFileNameNoExt(table.FileName);
        auto* node = new QTreeWidgetItem(QStringList{name});
        node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable); // as the tree wants its nodes
        // An address inside m_tables, which stays good only while the vector is left unchanged.
        TTreeViewEx::SetNodeData(node, &table);
        if (hasIcon) node->setIcon(0, csvIcon);
        // The name alone is not enough, as two folders can hold a table of the same name.
        // cleanPath drops the trailing separator, so a folder given as "/data/" equals "/data".
        if (!current && !currentName.isEmpty() && name.compare(currentName, Qt::CaseInsensitive) == 0 &&
            SameFileNames(QDir::cleanPath(m_folders[table.Folder]), currentFolder))
            current = node;
        nodes.append(node);
    }
    tree->addTopLevelItems(nodes); // one insertion for the whole list
    tree->setUpdatesEnabled(true);
    if (current) {
        tree->SetSelected(current);
        tree->SetNodeBold(current, true);
        m_ui->ed1->setText(currentName);
    } else if (!nodes.isEmpty()) {
        // Without the current table in the list, the first row is selected so that OK can be used
        // at once.
        tree->SetSelected(nodes.first());
    }
    m_updating = false;
    // Has to follow the reset of m_updating, or it would return without doing anything. For an
    // empty list it disables OK and the actions.
    tv1Change();
}

const TWorkDirTable* TWorkDirForm::NodeTable(const QTreeWidgetItem* node) const
{
    return node ? static_cast<const TWorkDirTable*>(TTreeViewEx::NodeData(node)) : nullptr;
}

// The node keeps the name as the folder holds it, in whatever letter case; the ".gg" is named
// as a table names its companion.
QString TWorkDirForm::NodeFileName(const QTreeWidgetItem* node, TNodeFileKind kind) const
{
    // The node must not be null; the handlers that take it from the selection test it first.
    const TWorkDirTable* table = NodeTable(node);
    const QString folder = IncludeTrailingPathDelimiter(m_folders[table->Folder]);
    if (kind == nfkTable) return folder + table->FileName;
    // In the folder "/data", the file "Cars.CSV" gives "/data/Cars.gg".
    return folder + ExtractFileNameNoExt(table->FileName) + QStringLiteral(".gg");
}

void TWorkDirForm::tv1Change()
{
    if (m_updating) return;
    QTreeWidgetItem* node = m_ui->tv1->Selected();
    const bool selected = node != nullptr;
    m_ui->bt1->setEnabled(selected);
    for (QAction* action : {m_aChoice, m_aExcel, m_aNotepadCSV, m_aNotepadGG, m_aDir}) action->setEnabled(selected);
    if (!selected) return;
    // Without the flag, setText would start a search in ed1Change, which stops at the first match.
    // Selecting the second of two tables named "Cars" would then jump back to the first.
    m_updating = true;
    m_ui->ed1->setText(node->text(0));
    // Selected as a whole, so that the next typed letter replaces the name and begins a new
    // search.
    m_ui->ed1->selectAll();
    m_updating = false;
}

// The typed text is compared upper-cased; the edit keeps it as typed.
void TWorkDirForm::ed1Change()
{
    if (m_updating) return;
    const QString text = UpperCaseByUnits(m_ui->ed1->text());
    // An empty text would match the first row, so the selection is left alone instead.
    if (text.isEmpty()) return;
    TTreeViewEx* tree = m_ui->tv1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        const QString nodeText = node->text(0);
        // A match on the beginning of the name, and the first in sorted order wins: "ca" finds
        // "Cars" before "Cats". If nothing matches, the earlier selection stays and is still what
        // OK opens.
        if (nodeText.size() < text.size() || UpperCaseByUnits(nodeText.left(text.size())) != text) continue;
        // Selecting the row would otherwise run tv1Change, which would put the full name over the
        // letters just typed.
        m_updating = true;
        tree->SetSelected(node);
        tree->scrollToItem(node);
        m_updating = false;
        return;
    }
}

// The list's navigation keys move the list, not the caret.
bool TWorkDirForm::ed1KeyDown(int key)
{
    if (!IsListKey(key)) return false;
    // Sent without modifiers, so Ctrl+Home in the edit acts on the list like plain Home.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(m_ui->tv1, &press);
    // Called even though the selection may not have moved: after typing "ca", Up on the first row
    // still completes the edit to the full name.
    tv1Change();
    return true;
}

bool TWorkDirForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    bool handled = false;
    Guard([&] {
        if (watched == m_ui->ed1) {
            handled = ed1KeyDown(key);
        } else if (watched == m_ui->tv1 && key == Qt::Key_Space) {
            // A key press brings no mouse position, so the menu opens at a fixed place near the
            // corner of the list.
            m_pm1->popup(m_ui->tv1->viewport()->mapToGlobal(QPoint(30, 30)));
            handled = true;
        }
    });
    return handled || QDialog::eventFilter(watched, event);
}

void TWorkDirForm::tv1ChangeEvent(QObject*, QTreeWidgetItem*)
{
    tv1Change();
}

void TWorkDirForm::tv1DblClickEvent(QObject*)
{
    // Goes through the button, so a double click and OK share the same path.
    if (m_ui->bt1->isEnabled()) m_ui->bt1->click();
}

void TWorkDirForm::tv1InfoTip(QObject*, QTreeWidgetItem* node, QString& text)
{
    const QString fileName = NodeFileName(node, nfkTable);
    // All four texts go into one arg call, so a file name that itself contains "%1" is not taken
    // for a placeholder.
    text = QStringLiteral("%1: %2\n%3: %4")
               .arg(LoadMessage(msgFile), fileName, LoadMessage(msgFileSize), FileSizeText(fileName));
}

// A failed open (a refused password, an unreadable file) keeps the list open.
void TWorkDirForm::bt1Click()
{
    QTreeWidgetItem* node = m_ui->tv1->Selected();
    // The callback runs while the dialog is still open, and without a callback OK does nothing.
    if (node && m_openTable && m_openTable(NodeFileName(node, nfkTable))) accept();
}

// A program that cannot be started is not reported; the action stays for another try.
void TWorkDirForm::a_ExcelExecute()
{
    if (QTreeWidgetItem* node = m_ui->tv1->Selected()) OpenWithDefaultApp(kSpreadsheetType, NodeFileName(node, nfkTable));
}

void TWorkDirForm::a_NotepadExecute(TNodeFileKind kind)
{
    if (QTreeWidgetItem* node = m_ui->tv1->Selected()) OpenWithDefaultApp(kTextType, NodeFileName(node, kind));
}

void TWorkDirForm::a_DirExecute()
{
    // NodeTable returns null when no row is selected, which covers both cases with one test.
    if (const TWorkDirTable* table = NodeTable(m_ui->tv1->Selected()))
        UserInterface().OpenUrl(QUrl::fromLocalFile(IncludeTrailingPathDelimiter(m_folders[table->Folder])));
}

void TWorkDirForm::btPathsClick()
{
    // After a refill the selection goes back to the current table or the first row, not to the row
    // chosen before.
    if (ExecuteWorkDirSettings(this)) FillTables();
}

void ExecuteSelectTable(QWidget* owner, const QString& currentFileName, TOpenTableCallback openTable)
{
    TWorkDirForm form(owner);
    form.Setup(currentFileName, std::move(openTable));
    form.exec();
}
