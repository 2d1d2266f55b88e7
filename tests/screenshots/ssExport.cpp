// The export, print, automated tasks and chart dialogs, a chart, and the first page of a
// print.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "baFileStream.h"
#include "baHtmlPrint.h"
#include "baHtmlTablePrint.h"
#include "baLineChart.h"
#include "baNumEdit.h"
#include "baWizards.h"
#include "unChartFrm.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportFrm.h"
#include "unExportHtml.h"
#include "unOperationsFrm.h"
#include "unPrintFrm.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// The lists every dialog here shows: a small address book with a virtual column, made on
// first use and freed with the application, after the windows.
TTableSources& SampleSources()
{
    static TTableSources* sources = nullptr;
    if (!sources) {
        sources = new TTableSources;
        TColumns& columns = sources->Columns();
        for (const char* caption : {"Name", "Town", "Born", "Height", "Weight"})
            columns.AddNew(false)->SetCaption(QString::fromLatin1(caption));
        TColumn* bmi = columns.AddNew(true);
        bmi->SetCaption(QStringLiteral("Index"));
        bmi->Properties().Formula()->SetValue(QStringLiteral("#5 * 10000 / (#4 * #4)"));
        columns[2]->SetToExport(false);
        const char* rows[][5] = {
            {"Anna Berg", "Oslo", "1984", "171", "62"},   {"Ben Cole", "Leeds", "1979", "183", "85"},
            {"Chloé Diaz", "Lyon", "1991", "165", "58"},  {"Dev Patel", "Pune", "1988", "177", "74"},
            {"Eva Fischer", "Graz", "1995", "169", "61"}, {"Finn Olsen", "Bergen", "1972", "189", "92"},
        };
        for (const auto& row : rows) {
            QStringList values;
            for (const char* value : row) values << QString::fromUtf8(value);
            sources->All().Add(std::make_unique<TRecord>(TFieldValues(values)));
        }
        for (int i = 0; i < 2; ++i) sources->Chosen().Add(sources->All()[i]);
        qAddPostRoutine([] {
            delete sources;
            sources = nullptr;
        });
    }
    return *sources;
}

std::unique_ptr<QWidget> MakeExportForm()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TExportForm>();
    form->Setup(SampleSources(), QStringLiteral("Address book"));
    return form;
}

TScreenshot s_export(QStringLiteral("dialog-export"), {}, MakeExportForm);

std::unique_ptr<QWidget> MakePrintForm()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TPrintForm>();
    form->Setup(&SampleSources(), nullptr, QStringLiteral("Address book"), nullptr);
    return form;
}

TScreenshot s_print(QStringLiteral("dialog-print"), {}, MakePrintForm);

std::unique_ptr<QWidget> MakePrintRecordForm()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TPrintForm>();
    TTableSources& sources = SampleSources();
    form->Setup(nullptr, sources.All()[2], QStringLiteral("Address book"), &sources.Columns());
    return form;
}

TScreenshot s_printRecord(QStringLiteral("dialog-print-record"), {}, MakePrintRecordForm);

// The first page of the list's print, drawn by the document that prints it, on an A4 sheet
// at 96 dots per inch with margins of 2 cm.
std::unique_ptr<QWidget> MakePrintPage()
{
    InstallHtmlExportWriter();
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("page.html"));
    {
        TFileStream stream(fileName, TFileMode::Create);
        TRecordsExporter(SampleSources().All()).ExportHtmlForPrint(stream, QStringLiteral("Address book"), false);
    }
    THtmlPageDocument document({});
    document.LoadFile(fileName);
    QImage sheet(794, 1123, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const int margin = 76;
    QImage page(sheet.width() - 2 * margin, sheet.height() - 2 * margin, QImage::Format_RGB32);
    document.Paginate(page, QSizeF(page.size()));
    QPainter painter(&sheet);
    painter.translate(margin, margin);
    document.DrawPage(painter, 0);
    painter.end();
    auto label = std::make_unique<QLabel>();
    label->setPixmap(QPixmap::fromImage(sheet));
    return label;
}

TScreenshot s_printPage(QStringLiteral("print-page"), {794, 1123}, MakePrintPage);

// The second page of a list of 1,500 records, as a long list prints: placed from its stand-in,
// not laid out whole. Some values need two lines, so rows of several heights cross the page.
std::unique_ptr<QWidget> MakeLongPrintPage()
{
    InstallHtmlExportWriter();
    TTableSources sources;
    for (const char* caption : {"Number", "Name", "Note"}) sources.Columns().AddNew(false)->SetCaption(QString::fromLatin1(caption));
    for (int i = 0; i < 1500; ++i) {
        const QString note = i % 7 == 0 ? QStringLiteral("A note long enough to take a second line in its column, as a remark about "
                                                         "the record may, written by whoever kept the list: %1").arg(i)
                                        : QStringLiteral("Short note %1").arg(i);
        sources.All().Add(std::make_unique<TRecord>(TFieldValues({QString::number(i + 1), QStringLiteral("Record %1").arg(i + 1), note})));
    }
    const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("page.html"));
    {
        TFileStream stream(fileName, TFileMode::Create);
        TRecordsExporter(sources.All()).ExportHtmlForPrint(stream, QStringLiteral("Long list"), false);
    }
    QImage sheet(794, 1123, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    const int margin = 76;
    QImage page(sheet.width() - 2 * margin, sheet.height() - 2 * margin, QImage::Format_RGB32);
    THtmlTablePrint print;
    auto label = std::make_unique<QLabel>();
    if (!print.Load(AddHashToStyleColors(ReadHtmlPageFile(fileName))) || !print.Layout(page, QSizeF(page.size()))) {
        label->setText(QStringLiteral("The long list was not taken by the stand-in print."));
        return label;
    }
    QPainter painter(&sheet);
    painter.translate(margin, margin);
    print.DrawPage(painter, 1);
    painter.end();
    label->setPixmap(QPixmap::fromImage(sheet));
    return label;
}

TScreenshot s_longPrintPage(QStringLiteral("print-page-long"), {794, 1123}, MakeLongPrintPage);

// A table of its own for the chart and task dialogs, which work on a table: 36 months of
// weather at four places, named in Latin letters or, for the right-to-left scenes, in Arabic
// and mixed. Made on first use and freed with the application, after the windows.
TTable& SampleTable(bool rightToLeft = false)
{
    static TTable* tables[2] = {};
    TTable*& table = tables[rightToLeft ? 1 : 0];
    if (!table) {
        table = new TTable;
        TColumns& columns = table->Sources().Columns();
        for (const char* caption : {"Month", "Rain", "Sun", "Place"})
            columns.AddNew(false)->SetCaption(QString::fromLatin1(caption));
        const char* const latin[] = {"Bergen harbour", "Oslo fjord", "Tromsø", "Stavanger"};
        const char* const mixed[] = {"\u0645\u062D\u0645\u062F \u0639\u0644\u064A 4", "Anna \u0645\u062D\u0645\u062F",
                                     "Oslo fjord", "\u0628\u064A\u062A 12 Oak"};
        const char* const* places = rightToLeft ? mixed : latin;
        for (int month = 0; month < 36; ++month) {
            const double season = std::sin(month * 3.14159 / 6);
            const QStringList values{QString::number(month + 1), QString::number(60 + 40 * season + (month * 7) % 13),
                                     QString::number(120 - 80 * season + (month * 5) % 11),
                                     QString::fromUtf8(places[month % 4])};
            table->Sources().All().Add(std::make_unique<TRecord>(TFieldValues(values)));
        }
        qAddPostRoutine([] {
            for (TTable*& kept : tables) {
                delete kept;
                kept = nullptr;
            }
        });
    }
    return *table;
}

std::unique_ptr<QWidget> MakeChartForm()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TChartForm>();
    form->SetTable(SampleTable());
    return form;
}

void ChartRainAndSun(QWidget& widget)
{
    auto& form = static_cast<TChartForm&>(widget);
    for (int column : {1, 2}) form.tvColumns()->SetNodeChecked(form.tvColumns()->topLevelItem(column), true);
    form.btRefresh()->click();
}

TScreenshot s_chartEmpty(QStringLiteral("dialog-chart-empty"), {640, 520}, MakeChartForm);
TScreenshot s_chart(QStringLiteral("dialog-chart"), {640, 520}, MakeChartForm, ChartRainAndSun);

// A chart of a million values: every pixel column shows the span of its values.
std::unique_ptr<QWidget> MakeMillionChart()
{
    auto chart = std::make_unique<TLineChart>();
    std::vector<double> wave(1000000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = std::sin(double(i) / 40000) * 100 + double(i % 977) / 20;
    chart->AddSeries(std::move(wave));
    chart->AddSeries({-50, 150});
    return chart;
}

TScreenshot s_chartMillion(QStringLiteral("chart-million"), {600, 300}, MakeMillionChart);

std::unique_ptr<QWidget> MakeOperationsForm()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TOperationsForm>();
    form->Setup(SampleTable());
    return form;
}

// Past the initial data with a kind of task chosen, onto the first page of that kind.
TOperationsForm& TasksOfKind(QWidget& widget, TAutomatedTaskKind kind)
{
    auto& form = static_cast<TOperationsForm&>(widget);
    if (form.Wizard().CurrentPage()->objectName() == QStringLiteral("wp1")) form.Wizard().Next();
    auto* kinds = form.findChild<TTreeViewEx*>(QStringLiteral("tvOperation"));
    kinds->SetSelected(kinds->topLevelItem(kind));
    form.Wizard().Next();
    return form;
}

// The column "Place" chosen on the one-column page.
TOperationsForm& TasksOnPlace(QWidget& widget, TAutomatedTaskKind kind)
{
    TOperationsForm& form = TasksOfKind(widget, kind);
    auto* columns = form.findChild<TColumnsView*>(QStringLiteral("tv2"));
    columns->SetSelected(columns->topLevelItem(3));
    form.Wizard().Next();
    return form;
}

// Upper case over the column "Place", from the second character to the fourth from the end.
void TasksToInterval(QWidget& widget)
{
    TOperationsForm& form = TasksOnPlace(widget, atUpperCase);
    form.findChild<TIntegerEdit*>(QStringLiteral("ve2"))->SetValue(1);
    form.findChild<TIntegerEdit*>(QStringLiteral("ve3"))->SetValue(3);
}

TScreenshot s_tasksWelcome(QStringLiteral("dialog-tasks-welcome"), {}, MakeOperationsForm);
TScreenshot s_tasksStart(QStringLiteral("dialog-tasks-initial"), {}, MakeOperationsForm, [](QWidget& widget) {
    auto& form = static_cast<TOperationsForm&>(widget);
    form.Wizard().Next();
});
// The task names of the longer languages, whole.
TScreenshot s_tasksStartGerman(QStringLiteral("dialog-tasks-initial-german"), {},
                               [] { return MakeInLanguage(QStringLiteral("DEU"), MakeOperationsForm); },
                               [](QWidget& widget) { static_cast<TOperationsForm&>(widget).Wizard().Next(); });
TScreenshot s_tasksStartRussian(QStringLiteral("dialog-tasks-initial-russian"), {},
                                [] { return MakeInLanguage(QStringLiteral("RUS"), MakeOperationsForm); },
                                [](QWidget& widget) { static_cast<TOperationsForm&>(widget).Wizard().Next(); });
// Both lists of the initial data whole in Bulgarian, whose list captions are long.
TScreenshot s_tasksStartBulgarian(QStringLiteral("dialog-tasks-initial-bulgarian"), {},
                                  [] { return MakeShownInLanguage(QStringLiteral("BGR"), MakeOperationsForm); },
                                  [](QWidget& widget) { static_cast<TOperationsForm&>(widget).Wizard().Next(); });
// The interval's number boxes right to left.
TScreenshot s_tasksIntervalArabic(QStringLiteral("dialog-tasks-interval-arabic"), {},
                                  [] { return MakeShownInLanguage(QStringLiteral("ARA"), MakeOperationsForm); },
                                  [](QWidget& widget) { TasksToInterval(widget); });
TScreenshot s_tasksOneColumn(QStringLiteral("dialog-tasks-onecolumn"), {}, MakeOperationsForm,
                             [](QWidget& widget) { TasksOfKind(widget, atInsert); });
TScreenshot s_tasksColumns(QStringLiteral("dialog-tasks-columns"), {}, MakeOperationsForm,
                           [](QWidget& widget) { TasksOfKind(widget, atFill); });
// Insert into "Place" after its third character, then a counter to paste.
TScreenshot s_tasksPosition(QStringLiteral("dialog-tasks-position"), {}, MakeOperationsForm, [](QWidget& widget) {
    TasksOnPlace(widget, atInsert).findChild<TIntegerEdit*>(QStringLiteral("ve1"))->SetValue(3);
});
// Insert after the third character of values written right to left, and of mixed ones: each
// mark stands after that character where the value shows it.
std::unique_ptr<QWidget> MakeOperationsFormRightToLeft()
{
    ScreenshotGlobal();
    auto form = std::make_unique<TOperationsForm>();
    form->Setup(SampleTable(true));
    return form;
}
TScreenshot s_tasksPositionRightToLeft(QStringLiteral("dialog-tasks-position-rtl"), {}, MakeOperationsFormRightToLeft,
                                       [](QWidget& widget) {
                                           TasksOnPlace(widget, atInsert).findChild<TIntegerEdit*>(QStringLiteral("ve1"))->SetValue(3);
                                       });
TScreenshot s_tasksPasteData(QStringLiteral("dialog-tasks-pastedata"), {}, MakeOperationsForm, [](QWidget& widget) {
    TOperationsForm& form = TasksOnPlace(widget, atInsert);
    form.Wizard().Next();
    auto* kinds = form.findChild<TTreeViewEx*>(QStringLiteral("tvDataKind"));
    kinds->SetSelected(kinds->topLevelItem(pdCounter));
});
TScreenshot s_tasksInterval(QStringLiteral("dialog-tasks-interval"), {}, MakeOperationsForm, TasksToInterval);
TScreenshot s_tasksPreview(QStringLiteral("dialog-tasks-preview"), {}, MakeOperationsForm, [](QWidget& widget) {
    TasksToInterval(widget);
    static_cast<TOperationsForm&>(widget).Wizard().Next();
});

} // namespace
