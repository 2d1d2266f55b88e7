#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace Ui {
class SetPasswordForm;
}

// Sets, changes or removes the password of a table: the current password must be typed
// (unless there is none), the new one twice; an empty new password removes the protection.
// The edits are emptied when the dialog closes, so that no password stays in a hidden window.
class TSetPasswordForm : public QDialog {
public:
    explicit TSetPasswordForm(QWidget* parent = nullptr);
    ~TSetPasswordForm() override;

    // The current password when the dialog opens; the new one once it closed with OK.
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& password) { m_password = password; }

    QLineEdit* ed1() const;
    QLineEdit* ed2() const;
    QLineEdit* ed3() const;
    QLabel* lb2() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void bt1Click();

    std::unique_ptr<Ui::SetPasswordForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
    QString m_password;
};

// Shows the password dialog over the active window; true when confirmed, password then
// holding the new one (empty for none).
bool ExecuteSetPassword(QString& password);
