#pragma once

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace Ui {
class WorkDirSettingsForm;
}

// The editor of the working folders (the option Main.WorkDir), one folder a line. OK trims
// the lines, drops the empty ones, ends every folder with '/' and warns of folders that do
// not exist, which stay in the list; a list left empty holds the program's folder.
class TWorkDirSettingsForm : public QDialog {
public:
    explicit TWorkDirSettingsForm(QWidget* parent = nullptr);
    ~TWorkDirSettingsForm() override;

    QPlainTextEdit* mmDirs() const;
    QPushButton* btAddPath() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

private:
    void FormCreate();
    void btAddPathClick();
    void bt1Click();

    std::unique_ptr<Ui::WorkDirSettingsForm> m_ui;
};

// True when the user confirmed a new list.
bool ExecuteWorkDirSettings(QWidget* owner);
