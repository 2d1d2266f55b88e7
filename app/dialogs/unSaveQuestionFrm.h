#pragma once

#include "cuUserInterface.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class SaveQuestionForm;
}

// The question whether to save a modified table before it is closed: "Save", "Do not Save"
// and Cancel, in that order, Save the default. A plain layout keeps the order that a button
// box would change by the buttons' roles on some desktops.
class TSaveQuestionForm : public QDialog {
public:
    explicit TSaveQuestionForm(const QString& question, QWidget* parent = nullptr);
    ~TSaveQuestionForm() override;

    // idYes (Save), idNo (Do not Save) or idCancel (Cancel, Esc, closing the window).
    TMsgBoxResult Answer() const { return m_answer; }

    QLabel* lbQuestion() const;
    QPushButton* btSave() const;
    QPushButton* btDontSave() const;
    QPushButton* btCancel() const;

private:
    void Close(TMsgBoxResult answer);

    std::unique_ptr<Ui::SaveQuestionForm> m_ui;
    TMsgBoxResult m_answer = idCancel;
};

// Where the save question is asked: the program shows the dialog above; tests install a
// double that answers from a script.
class TSaveQuestion {
public:
    virtual ~TSaveQuestion() = default;
    // The question is the whole text of the heading.
    virtual TMsgBoxResult Ask(const QString& question) = 0;
};

// The one in use: the installed one, else the dialog over the active window.
TSaveQuestion& SaveQuestion();
// Installs one (not owned; it must outlive its use); null goes back to the dialog.
void SetSaveQuestion(TSaveQuestion* question);

// Asks whether the changes of the table with that display name are to be saved.
TMsgBoxResult AskSaveChanges(const QString& displayName);
