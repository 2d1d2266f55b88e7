// The card designer on a custom layout with a selected field, the table properties dialog on
// its tabs, and the working-folders and select-table dialogs.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "baSaper.h"
#include "baTreeViewEx.h"
#include "unCardDesign.h"
#include "unCardDesignerFrm.h"
#include "unColumnFrm.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unSetPasswordFrm.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"
#include "unTableFrm.h"
#include "unWorkDirFrm.h"
#include "unWorkDirSettingsFrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMouseEvent>

#include <QPoint>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// A small address table with a card layout of two short fields side by side.
class TDesignerScene : public TCardDesignerForm {
public:
    TDesignerScene()
    {
        TColumns& columns = m_table.Sources().Columns();
        const auto add = [&](const char* caption, TColumnEditor editor) {
            TColumn* column = columns.AddNew(false);
            column->SetCaption(QString::fromLatin1(caption));
            column->SetEditor(editor);
        };
        add("Name", ceSimpleEdit);
        add("Town", ceDropDownList);
        add("Phone", ceSimpleEdit);
        add("Notes", ceMultilineText);
        m_design.SetUseCustomArrangement(true);
        const struct {
            const char* column;
            int left, top, width, height;
        } items[] = {{"Name", 0, 0, 14, 1}, {"Town", 0, 1, 9, 1}, {"Phone", 9, 1, 8, 1}, {"Notes", 0, 3, 17, 4}};
        for (const auto& i : items) {
            TCardDesignItem* item = m_design.AddItem();
            item->Column = QString::fromLatin1(i.column);
            item->Left = i.left;
            item->Top = i.top;
            item->Width = i.width;
            item->Height = i.height;
        }
        Setup(&m_design, &columns);
    }

private:
    TTable m_table;
    TCardDesign m_design;
};

std::unique_ptr<QWidget> MakeDesigner()
{
    ScreenshotGlobal(); // before the form, which takes its icon from it
    return std::make_unique<TDesignerScene>();
}

// Presses on the phone field so that it shows selected.
void SelectPhone(QWidget& widget)
{
    auto& form = static_cast<TCardDesignerForm&>(widget);
    QWidget* area = form.RangeBox()->viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(9 * kCardCellSize + 60, kCardCellSize + 15);
        QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &event);
    }
}

TScreenshot s_designer(QStringLiteral("dialogs-carddesigner"), {}, MakeDesigner, SelectPhone);
// The default arrangement chosen: no design area and no reset.
TScreenshot s_designerDefault(QStringLiteral("dialogs-carddesigner-default"), {}, MakeDesigner, [](QWidget& widget) {
    widget.findChild<QRadioButton*>(QStringLiteral("rb1"))->click();
});

} // namespace

namespace {

// Two working folders with a few tables, one of them the current table.
QString WorkFolders()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (const char* folder : {"Home", "Office"}) QDir(dir.path()).mkdir(QString::fromLatin1(folder));
        for (const char* name : {"Home/Books.csv", "Home/Recipes.csv", "Home/garden.CSV", "Office/Books.csv",
                                 "Office/Clients.csv", "Office/Invoices 2026.csv", "Office/Suppliers.csv"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::WriteOnly)) file.write("a;b\r\n");
        }
        Options().Main().WorkDir().SetValue({dir.filePath(QStringLiteral("Home/")), dir.filePath(QStringLiteral("Office/"))});
        return true;
    }();
    Q_UNUSED(made);
    return dir.path();
}

std::unique_ptr<QWidget> MakeSelectTable()
{
    ScreenshotGlobal();
    const QString folder = WorkFolders();
    auto form = std::make_unique<TWorkDirForm>();
    form->Setup(folder + QStringLiteral("/Office/Books.csv"), [](const QString&) { return false; });
    return form;
}

// Working folders without a table: nothing to choose, OK disabled.
std::unique_ptr<QWidget> MakeEmptySelectTable()
{
    ScreenshotGlobal();
    static QTemporaryDir empty;
    TStringListProperty& folders = Options().Main().WorkDir();
    const QStringList stored = folders.Value();
    folders.SetValue({empty.path() + QLatin1Char('/')});
    auto form = std::make_unique<TWorkDirForm>();
    form->Setup(QString(), [](const QString&) { return false; });
    folders.SetValue(stored);
    return form;
}

std::unique_ptr<QWidget> MakeWorkDirSettings()
{
    ScreenshotGlobal();
    WorkFolders();
    return std::make_unique<TWorkDirSettingsForm>();
}

TScreenshot s_selectTable(QStringLiteral("dialogs-selecttable"), {360, 300}, MakeSelectTable);
TScreenshot s_emptySelectTable(QStringLiteral("dialogs-selecttable-empty"), {360, 300}, MakeEmptySelectTable);
TScreenshot s_workDirSettings(QStringLiteral("dialogs-workdirsettings"), {480, 200}, MakeWorkDirSettings);

} // namespace

namespace {

// The table properties over a small saved table of books with a hidden column. The table
// must outlive the form, which follows its columns to the end: it goes once the form is gone.
class TTableScene : public TTableForm {
public:
    explicit TTableScene(bool readOnly) : m_table(new TTable)
    {
        const QString fileName = m_dir->filePath(QStringLiteral("Books.csv"));
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xEF\xBB\xBF" "Dune;Herbert;1965;9,5\r\nEmma;Austen;1815;8\r\nUlysses;Joyce;1922;+\r\n");
        file.close();
        const QString folder = QDir::currentPath(); // an open table takes the current folder
        m_table->Open(fileName, QString(), readOnly);
        QDir::setCurrent(folder);
        TColumns& columns = m_table->Sources().Columns();
        const char* const captions[] = {"Title", "Author", "Year", "Rating"};
        for (int i = 0; i < columns.Count(); ++i) columns[i]->SetCaption(QString::fromLatin1(captions[i]));
        columns[2]->SetVisible(false);
        m_table->Options().NoEquals().SetValue(true);
        if (!readOnly) m_table->Save(); // the companion file that the GG-file tab shows
        Setup(m_table);
        tvColumns()->SetSelected(tvColumns()->topLevelItem(1));
    }
    ~TTableScene() override
    {
        QTimer::singleShot(0, qApp, [table = m_table, dir = m_dir] {
            delete table;
            delete dir;
        });
    }

private:
    QTemporaryDir* m_dir = new QTemporaryDir;
    TTable* m_table;
};

// The column and password dialogs come with the main window, which the run has not.
std::unique_ptr<QWidget> MakeTableForm(bool readOnly)
{
    ScreenshotGlobal(); // before the form, which takes its icon from it
    SetTableFormDialogs({ExecuteColumnForm, ExecuteSetPassword});
    return std::make_unique<TTableScene>(readOnly);
}

void ShowTab(QWidget& widget, int index)
{
    static_cast<TTableForm&>(widget).pc1()->setCurrentIndex(index);
}

// Every tab of a writable table, and the first two of a read-only one.
struct TTableFormScreenshots {
    TTableFormScreenshots()
    {
        const char* const tabs[] = {"columns", "options", "report", "calculations", "ggfile"};
        for (int tab = 0; tab < int(std::size(tabs)); ++tab) {
            for (const bool readOnly : {false, true}) {
                if (readOnly && tab > 1) continue;
                const QString name = QStringLiteral("dialogs-tableform-") + QLatin1String(tabs[tab]) +
                                     (readOnly ? QStringLiteral("-readonly") : QString());
                m_entries.emplace_back(name, QSize(), [readOnly] { return MakeTableForm(readOnly); },
                                       [tab](QWidget& widget) { ShowTab(widget, tab); });
            }
        }
    }
    std::vector<TScreenshot> m_entries;
};

TTableFormScreenshots s_tableForms;

// The report and the calculations in Arabic: the path, the date, the size and the captions
// keep their own order inside the right-to-left lines.
TScreenshot s_tableReportArabic(QStringLiteral("dialogs-tableform-report-arabic"), QSize(),
                                [] { return MakeShownInLanguage(QStringLiteral("ARA"), [] { return MakeTableForm(false); }); },
                                [](QWidget& widget) { ShowTab(widget, 2); });
TScreenshot s_tableCalculationsArabic(
    QStringLiteral("dialogs-tableform-calculations-arabic"), QSize(),
    [] { return MakeShownInLanguage(QStringLiteral("ARA"), [] { return MakeTableForm(false); }); },
    [](QWidget& widget) { ShowTab(widget, 3); });

} // namespace
