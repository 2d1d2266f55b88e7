/*
 * Edits the Main.WorkDir option as plain text, one folder a line. The constructor loads the option
 * into the memo, and a folder picked by browsing is added to that text. The option changes only in
 * the OK handler, which checks the lines, shows the checked list, warns of missing folders, stores
 * the list and closes the dialog. Cancelling leaves the option as it was.
 */
#include "unWorkDirSettingsFrm.h"

#include "ui_unWorkDirSettingsFrm.h"

#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unForms.h"
#include "unOptions.h"
#include "unValues.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgWarning = 2032;
constexpr int msgCaption = 3043;
constexpr int msgAddPath = 3044;
constexpr int msgMissingFolders = 3045;

// An empty memo splits into one empty string, which is taken off too, so the result is an empty
// list. Only one trailing empty line goes: "a\n\n" still gives "a" and "".
QStringList MemoLines(const QPlainTextEdit& memo)
{
    QStringList lines = memo.toPlainText().split(u'\n');
    // A text that ends with a line break has no further line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

TWorkDirSettingsForm::TWorkDirSettingsForm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::WorkDirSettingsForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsSizeable);
    connect(m_ui->btAddPath, &QPushButton::clicked, this, Guarded([this] { btAddPathClick(); }));
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    // Esc in the memo reaches the dialog, which cancels.
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TWorkDirSettingsForm::~TWorkDirSettingsForm() = default;

QPlainTextEdit* TWorkDirSettingsForm::mmDirs() const { return m_ui->mmDirs; }
QPushButton* TWorkDirSettingsForm::btAddPath() const { return m_ui->btAddPath; }
QPushButton* TWorkDirSettingsForm::bt1() const { return m_ui->bt1; }
QPushButton* TWorkDirSettingsForm::bt2() const { return m_ui->bt2; }

void TWorkDirSettingsForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    m_ui->btAddPath->setText(LoadMessage(msgAddPath));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    const QStringList folders = Options().Main().WorkDir().Value();
    m_ui->mmDirs->setPlainText(folders.join(u'\n'));
}

// Browsing starts at the folder of the caret's line (the last line when the caret is below
// the lines), or at the default working folder when there are no lines.
void TWorkDirSettingsForm::btAddPathClick()
{
    QPlainTextEdit* memo = m_ui->mmDirs;
    const QStringList lines = MemoLines(*memo);
    QString folder = GetDefaultWorkDir();
    // blockNumber counts from 0 and includes the empty block after a final line break. With
    // "a\nb\n" and the caret at the end it is 2 while the last index is 1, so the smaller one is
    // used.
    if (!lines.isEmpty())
        folder = lines[std::min<qsizetype>(memo->textCursor().blockNumber(), lines.size() - 1)].trimmed();
    if (!SelectFolder(m_ui->btAddPath->text(), QString(), folder)) return;
    QStringList result = lines;
    // The folder goes to the end of the list, wherever the caret stands.
    result.append(IncludeTrailingPathDelimiter(folder));
    memo->setPlainText(result.join(u'\n'));
}

void TWorkDirSettingsForm::bt1Click()
{
    QStringList lines = MemoLines(*m_ui->mmDirs);
    QString missing;
    CheckFolderList(lines, missing);
    m_ui->mmDirs->setPlainText(lines.join(u'\n'));
    // chopped(1) takes the separator off after the last name; it needs at least one character,
    // which the test ensures.
    if (!missing.isEmpty())
        ShowMessageBox(LoadMessage(msgMissingFolders) + QStringLiteral("\n\n") + missing.chopped(1),
                       LoadMessage(msgWarning), mbIconInformation);
    // Stored before accept, so a caller that sees Accepted finds the new list in the option.
    Options().Main().WorkDir().SetValue(lines);
    accept();
}

bool ExecuteWorkDirSettings(QWidget* owner)
{
    TWorkDirSettingsForm form(owner);
    return form.exec() == QDialog::Accepted;
}
