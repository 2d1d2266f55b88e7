// The export, print, automated tasks and chart dialogs, a chart, and the first page of a
// print.

#include "ssGlobal.h"
#include "ssRegistry.h"

#include "unColumns.h"
#include "unExportFrm.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"

#include <QCoreApplication>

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
        bmi->Properties().Formula()->SetValue(QStringLiteral("[Weight] / ([Height] / 100) ^ 2"));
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

} // namespace
