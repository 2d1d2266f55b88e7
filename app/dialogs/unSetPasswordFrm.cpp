/*
 * Asks for a new table password in a modal dialog and hands it back through a string.
 * ExecuteSetPassword seeds m_password with the current password, runs the form and copies
 * m_password out only when it was accepted. bt1Click checks the typed texts against m_password and
 * against each other, throws on a mismatch, and otherwise stores the new password before it
 * accepts. Closing empties the edits, so m_password alone carries the result past the end of the
 * dialog.
 */
#include "unSetPasswordFrm.h"

#include "ui_unSetPasswordFrm.h"

#include "baException.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "unForms.h"
#include "unGlobal.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgCaption = 3115;
constexpr int msgWarning = 3116;
constexpr int msgCurrent = 3117;
constexpr int msgNew = 3118;
constexpr int msgRepeat = 3119;
constexpr int msgRemoveHint = 3120;
constexpr int msgDifferent = 3121;
constexpr int msgChanged = 3122;
constexpr int msgInvalidPassword = 3233;
constexpr int kFormIcon = 24;

} // namespace

TSetPasswordForm::TSetPasswordForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SetPasswordForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsDialog);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TSetPasswordForm::~TSetPasswordForm() = default;

QLineEdit* TSetPasswordForm::ed1() const { return m_ui->ed1; }
QLineEdit* TSetPasswordForm::ed2() const { return m_ui->ed2; }
QLineEdit* TSetPasswordForm::ed3() const { return m_ui->ed3; }
QLabel* TSetPasswordForm::lb2() const { return m_ui->lb2; }
QPushButton* TSetPasswordForm::bt1() const { return m_ui->bt1; }
QPushButton* TSetPasswordForm::bt2() const { return m_ui->bt2; }

void TSetPasswordForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgCaption));
    m_ui->lb1->setText(LoadMessage(msgWarning));
    m_ui->lb2->setText(LoadMessage(msgCurrent));
    m_ui->lb3->setText(LoadMessage(msgNew));
    m_ui->lb4->setText(LoadMessage(msgRepeat));
    m_ui->lb5->setText(LoadMessage(msgRemoveHint));
    // A layout sizes wrapped text by a guess; the warning must show whole in any language.
    for (QLabel* label : {m_ui->lb1, m_ui->lb5}) label->setFixedHeight(label->heightForWidth(label->minimumWidth()));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    m_ui->lb2->setBuddy(m_ui->ed1);
    m_ui->lb3->setBuddy(m_ui->ed2);
    m_ui->lb4->setBuddy(m_ui->ed3);
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("password"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton
}

void TSetPasswordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The edits are set up here and not in the constructor, because SetPassword is called only
    // after construction.
    Guard([this] { FormShow(); });
}

// Without a password there is nothing to confirm: the current-password edit is out of use
// and looks it.
void TSetPasswordForm::FormShow()
{
    const bool hasPassword = !m_password.isEmpty();
    m_ui->lb2->setEnabled(hasPassword);
    m_ui->ed1->setEnabled(hasPassword);
    m_ui->ed1->setBackgroundRole(hasPassword ? QPalette::Base : QPalette::Window);
    (hasPassword ? m_ui->ed1 : m_ui->ed2)->setFocus();
}

void TSetPasswordForm::bt1Click()
{
    // With no current password the disabled edit stays empty and equals the empty m_password, so
    // this check needs no special case. The comparison is exact, letter case included.
    if (m_ui->ed1->text() != m_password) {
        m_ui->ed1->setFocus();
        throw Exception(LoadMessage(msgInvalidPassword));
    }
    // Two empty edits are equal too, which is how a password gets removed.
    if (m_ui->ed2->text() != m_ui->ed3->text()) {
        m_ui->ed2->setFocus();
        throw Exception(LoadMessage(msgDifferent));
    }
    // Must come before accept, which runs done and empties ed2.
    m_password = m_ui->ed2->text();
    ShowMessageBox(LoadMessage(msgChanged), QString(), mbOK | mbIconInformation);
    accept();
}

void TSetPasswordForm::done(int result)
{
    // QDialog's accept and reject both end in done, so the edits are emptied after OK and after
    // Cancel alike.
    for (QLineEdit* edit : {m_ui->ed1, m_ui->ed2, m_ui->ed3}) edit->clear();
    QDialog::done(result);
}

bool ExecuteSetPassword(QString& password)
{
    TSetPasswordForm form(QApplication::activeWindow());
    form.SetPassword(password);
    // On Cancel the caller's string is left as it was.
    if (form.exec() != QDialog::Accepted) return false;
    password = form.Password();
    return true;
}
