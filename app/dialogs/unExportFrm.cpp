/*
 * Exports the records of a chosen list to a chosen format, with the checked columns. Setup fills
 * the list and column trees, and the first show fills the formats and selects the one used last.
 * The export button and a double click on a format both run bt1Click, which checks the input, lets
 * DoExport ask for a file name where the format needs one and closes the dialog after the export.
 * Setup must run before the dialog is shown to the user.
 */
#include "unExportFrm.h"

#include "ui_unExportFrm.h"

#include "baDialogServices.h"
#include "baException.h"
#include "baExceptionGuard.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "unExport.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unMacros.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"
#include "unValues.h"

#include <QApplication>
#include <QPushButton>

namespace {

enum : int {
    msgCancel = 2024,
    msgSource = 3007,
    msgSourceEmpty = 3008,
    msgExport = 3126,
    msgFileType = 3127,
    msgExportButton = 3128,
    msgColumns = 3231,
};

constexpr int kFormIcon = 21;
const QString kFormatKey = QStringLiteral("Format");
// "*.*" would miss the names without a dot here.
const QString kAllFilesEntry = QStringLiteral("|All files (*)|*");

} // namespace

QString ProposedExportFileName(const QString& pattern, const QString& extension)
{
    // The cleaning comes last so that it also covers characters the expanded macros bring in, such
    // as the slashes or colons of a date or time.
    QString name = ExpandDateTimeMacros(pattern) + u'.' + extension;
    RemoveInvalidFileNameChars(name);
    return name;
}

TExportForm::TExportForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::ExportForm>())
{
    m_ui->setupUi(this);
    SetSingleBorder(this);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->tvFormat->SetOnDblClick(TNotifyEvent::Make<&TExportForm::tvFormatDblClick>(this));
    FormCreate();
}

TExportForm::~TExportForm() = default;

TSourcesView* TExportForm::tvSource() const
{
    return m_ui->tvSource;
}

TTreeViewEx* TExportForm::tvFormat() const
{
    return m_ui->tvFormat;
}

TColumnsView* TExportForm::tv1() const
{
    return m_ui->tv1;
}

QPushButton* TExportForm::bt1() const
{
    return m_ui->bt1;
}

QPushButton* TExportForm::bt2() const
{
    return m_ui->bt2;
}

void TExportForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgExport));
    m_ui->lb3->setText(LoadMessage(msgSource));
    m_ui->lb1->setText(LoadMessage(msgFileType));
    m_ui->lb2->setText(LoadMessage(msgColumns));
    m_ui->bt1->setText(LoadMessage(msgExportButton));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    m_ui->tvFormat->SetRowSelect(true);
    m_ui->tvFormat->SetShowRoot(false);
    m_ui->tv1->SetCheckboxes(true);
    m_ui->tv1->SetCheckByKeys(true);
    Global().SetFormIcon(this, kFormIcon);
    Global().CreateHelpButton(m_ui->pb1, QStringLiteral("export"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
}

void TExportForm::Setup(TSources& sources, const QString& title)
{
    m_title = title;
    m_ui->tvSource->SetSources(&sources);
    m_ui->tv1->SetColumns(&sources.Columns());
    // The tree works on the columns' export checks; DoExport applies them just before exporting.
    m_ui->tv1->SetColumnsChecking(ccToExport);
}

void TExportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event. Filling the formats again would throw away the
    // user's selection, so only the first one does it.
    if (m_shown) return;
    m_shown = true;
    Guard([this] { FormShow(); });
}

void TExportForm::FormShow()
{
    TTreeViewEx* formats = m_ui->tvFormat;
    formats->clear();
    // Rows are added in enum order, so a row's index is its TExportFormat value. SelectedFormat
    // and the stored setting both depend on this; sorting or filtering the tree would break them.
    for (int format = 0; format < kExportFormatCount; ++format)
        formats->AddNode(TRecordsExporter::GetFormatName(TExportFormat(format)));
    // The range passed along matches the rows just added, as topLevelItem gives null for an index
    // outside them.
    const int stored = GetFormSessionKnot(this)->ReadInteger(kFormatKey, 0, 0, kExportFormatCount - 1);
    formats->SetSelected(formats->topLevelItem(stored));
}

int TExportForm::SelectedFormat() const
{
    QTreeWidgetItem* node = m_ui->tvFormat->Selected();
    // With nothing selected, the first format counts as chosen.
    return node ? m_ui->tvFormat->indexOfTopLevelItem(node) : 0;
}

void TExportForm::tvFormatDblClick(QObject*)
{
    bt1Click();
}

// With no column checked nothing happens, and an empty or missing list throws. If the file dialog
// is cancelled or the export throws, this dialog stays open and the remembered format is not
// changed.
void TExportForm::bt1Click()
{
    if (m_ui->tv1->CheckedCount() == 0) return;
    const TRecords* list = m_ui->tvSource->SelectedSource();
    if (!list || list->Count() == 0) throw Exception(LoadMessage(msgSourceEmpty));
    if (!DoExport(*list)) return;
    GetFormSessionKnot(this)->WriteInteger(kFormatKey, SelectedFormat());
    accept();
}

bool TExportForm::DoExport(const TRecords& list)
{
    const auto format = TExportFormat(SelectedFormat());
    QString fileName;
    // A format that needs no file skips the file dialog and is exported with an empty name.
    if (TRecordsExporter::NeedsFileName(format)) {
        TFileDialogRequest request;
        request.Kind = fdkSave;
        request.Filter = TRecordsExporter::GetFilter(format) + kAllFilesEntry;
        request.DefaultExt = TRecordsExporter::GetDefaultExt(format);
        request.FileName = ProposedExportFileName(Options().Export().FileNameMacros().Value(), request.DefaultExt);
        TFileDialogResult result;
        // Leaving here, before ApplyChecks, means a cancelled export does not apply the column
        // checks.
        if (!DialogServices().ExecuteFileDialog(request, result) || result.Files.isEmpty()) return false;
        fileName = result.Files.first();
        repaint(); // the file dialog's area, before the export keeps the event loop waiting
    }
    // The exporter is given the list but no column choice, so the checks have to be applied before
    // it runs.
    m_ui->tv1->ApplyChecks();
    TRecordsExporter(list).Export(format, fileName, m_title, false, false);
    return true;
}

void ExecuteExport(TSources& sources, const QString& title)
{
    TExportForm form(QApplication::activeWindow());
    form.Setup(sources, title);
    form.exec();
}
