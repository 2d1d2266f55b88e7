#include "unPrintFrm.h"

#include "ui_unPrintFrm.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "baFileLock.h"
#include "baFileStream.h"
#include "baHtmlPrint.h"
#include "baStream.h"
#include "cuEdition.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unAutomationFiles.h"
#include "unColumns.h"
#include "unExport.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"
#include "unPicturesStorage.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace {

enum : int {
    msgCancel = 2024,
    msgSource = 3007,
    msgSourceEmpty = 3008,
    msgPrint = 3129,
    msgPrintButton = 3130,
    msgColumns = 3231,
    msgCannotPrint = 3350,
    msgPrinterFailed = 3351,
};

constexpr int kFormIcon = 16;

constexpr char kPrintFileFormat[] = "QuilleryPrint%d";
constexpr char kPrintFileNames[] = "QuilleryPrint*.html";
// A print file holds records: made for the owner alone, as no file of the user's own is.
constexpr QFile::Permissions kPrintFilePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
// A cleaner that takes a page being made makes its maker try another name; never for long.
constexpr int kPrintFileAttempts = 16;

QStringList& PrintFiles()
{
    static QStringList files;
    return files;
}

// The open, locked print files of this run: a start-up of another instance leaves them be.
std::vector<std::unique_ptr<TStream>>& HeldPrintFiles()
{
    static std::vector<std::unique_ptr<TStream>> files;
    return files;
}

// A new print file, listed and held locked at once, so that a page whose writing fails goes
// at the end too and a start-up of another instance leaves it be; written through the stream
// returned, which stays open until the file goes.
TStream& CreatePrintFile(QString& fileName)
{
    for (int attempt = 0; attempt < kPrintFileAttempts; ++attempt) {
        // Owner-only: the page holds the user's records, and the folder may be shared.
        std::unique_ptr<TStream> stream = CreateUniqueFile(QLatin1String(kPrintFileFormat), QStringLiteral("html"),
                                                           fileName, PrintFolder(), true);
        if (!HoldCreatedFile(static_cast<TFileStream&>(*stream).Handle(), fileName)) continue;
        PrintFiles().append(fileName);
        HeldPrintFiles().push_back(std::move(stream));
        return *HeldPrintFiles().back();
    }
    throw EFileError(QStringLiteral("Cannot create a print file in \"%1\".").arg(PrintFolder()));
}

// A picture prints as the record lists show it: read by the program's own readers, the
// no-picture bitmap when it cannot be read.
QImage LoadPrintPicture(const QString& fileName)
{
    try {
        return LoadPictureFile(fileName);
    } catch (const Exception&) {
        return LoadResourceImage(TPicturesStorage::kNoPictureResource);
    }
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

QString PrintFolder()
{
    const QString documents = DocumentsFolder();
    const bool usable = Edition() == TEdition::Portable ? QFileInfo(documents).isDir() : QDir().mkpath(documents);
    if (!documents.isEmpty() && usable) return IncludeTrailingPathDelimiter(documents);
    return IncludeTrailingPathDelimiter(ProgramTempFolder());
}

const QStringList& PrintTempFiles()
{
    return PrintFiles();
}

void DeletePrintTempFiles()
{
    for (const QString& file : PrintFiles()) QFile::remove(file);
    PrintFiles().clear();
    HeldPrintFiles().clear();
}

void RemoveStalePrintFiles()
{
    // A run that found no documents folder left its pages in its temporary folder, which
    // goes as a whole.
    const QString documents = DocumentsFolder();
    if (documents.isEmpty() || !QFileInfo(documents).isDir()) return;
    const QDir folder(documents);
    for (const QFileInfo& entry : folder.entryInfoList({QLatin1String(kPrintFileNames)}, QDir::Files | QDir::Hidden))
        if (entry.permissions() == kPrintFilePermissions) RemoveUnlockedFile(entry.absoluteFilePath());
}

TPrintForm::TPrintForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::PrintForm>())
{
    m_ui->setupUi(this);
    SetSingleBorder(this);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TPrintForm::~TPrintForm()
{
    if (m_shown) Guard([this] { WriteFormPlacement(*GetFormSessionKnot(this), this); });
}

void TPrintForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_shown = true;
}

TSourcesView* TPrintForm::tvSource() const
{
    return m_ui->tvSource;
}

QPlainTextEdit* TPrintForm::mm1() const
{
    return m_ui->mm1;
}

TColumnsView* TPrintForm::tv1() const
{
    return m_ui->tv1;
}

QPushButton* TPrintForm::bt1() const
{
    return m_ui->bt1;
}

QPushButton* TPrintForm::bt2() const
{
    return m_ui->bt2;
}

void TPrintForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgPrint));
    m_ui->lb3->setText(LoadMessage(msgSource));
    m_ui->lb2->setText(LoadMessage(msgColumns));
    m_ui->bt1->setText(LoadMessage(msgPrintButton));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    m_ui->tv1->SetCheckboxes(true);
    m_ui->tv1->SetCheckByKeys(true);
    Global().SetFormIcon(this, kFormIcon);
    Global().CreateHelpButton(m_ui->pb1, QStringLiteral("print"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
    ReadFormPlacement(*GetFormSessionKnot(this), this);
}

void TPrintForm::Setup(TSources* sources, TRecord* record, const QString& title, TColumns* columns)
{
    m_title = title;
    m_record = record;
    if (sources) {
        m_ui->tvSource->SetSources(sources);
        m_ui->tv1->SetColumns(&sources->Columns());
    }
    if (record) {
        QStringList lines;
        for (int i = 0; i < columns->Count(); ++i) lines << record->GetField(*(*columns)[i]);
        m_ui->mm1->setPlainText(lines.join(u'\n'));
        m_ui->tvSource->hide();
        m_ui->mm1->show();
        m_ui->tv1->SetColumns(columns);
    }
    m_ui->tv1->SetColumnsChecking(ccToPrint);
}

void TPrintForm::bt1Click()
{
    if (m_ui->tv1->CheckedCount() == 0) return;
    QString fileName;
    if (m_record) {
        // A list of its own over an empty master, so that the record stays the table's.
        TRecords owner(*m_ui->tv1->Columns());
        TRecords single(*m_ui->tv1->Columns(), &owner);
        single.Add(m_record);
        m_ui->tv1->ApplyChecks();
        fileName = WritePrintFile(single);
    } else {
        const TRecords* list = m_ui->tvSource->SelectedSource();
        if (!list || list->Count() == 0) throw Exception(LoadMessage(msgSourceEmpty));
        m_ui->tv1->ApplyChecks();
        fileName = WritePrintFile(*list);
    }
    // The document is the table's: the PDF file proposed and its title are named after it.
    TPrintFailure failure;
    const TPrintHtmlResult result =
        PrintHtmlFile(fileName, LoadPrintPicture, Options().Other().ShowProgress().Value(), m_title, &failure);
    if (result == phCancelled) return;
    if (result != phPrinted) {
        const QString reason = failure.Reason.isEmpty() ? LoadMessage(msgPrinterFailed) : failure.Reason;
        throw Exception(LoadMessageFmt(msgCannotPrint, {failure.Target, reason}));
    }
    accept();
}

QString TPrintForm::WritePrintFile(const TRecords& records) const
{
    QString fileName;
    TStream& stream = CreatePrintFile(fileName);
    const bool cardMode = m_record || Options().Print().CardMode().Value();
    TRecordsExporter(records).ExportHtmlForPrint(stream, m_title, cardMode);
    return fileName;
}

void ExecutePrint(TSources& sources, const QString& title)
{
    TPrintForm form(QApplication::activeWindow());
    form.Setup(&sources, nullptr, title, nullptr);
    form.exec();
}

void ExecutePrintRecord(TRecord& record, TColumns& columns, const QString& title)
{
    TPrintForm form(QApplication::activeWindow());
    form.Setup(nullptr, &record, title, &columns);
    form.exec();
}
