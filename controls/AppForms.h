#pragma once

#include "baEdit.h"
#include "baEvents.h"

#include <QDialog>
#include <QPushButton>

#include <memory>

// Small modal dialogs built in code: TFormer makes a bare dialog with an OK button and,
// normally, a Cancel button; the caller places its controls; ShowDialog puts the buttons
// under them, right-aligned, sizes the dialog to fit and runs it. InputQueryEx asks for one
// line of text with it.

// A push button that first asks a validation handler (with the control it validates as
// sender) and then ends its dialog with its modal result. When the handler raises, the
// control takes the focus, the dialog stays open and the exception reaches the application's
// handler, which shows it.
class TExButton : public QPushButton {
public:
    explicit TExButton(const QString& caption, QWidget* parent = nullptr);

    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    const TNotifyEvent& OnValidate() const { return m_onValidate; }
    void SetOnValidate(const TNotifyEvent& handler) { m_onValidate = handler; }
    QWidget* ValidateControl() const { return m_validateControl; }
    void SetValidateControl(QWidget* control) { m_validateControl = control; }

private:
    void Click();

    TModalResult m_modalResult = mrNone;
    TNotifyEvent m_onValidate;
    QWidget* m_validateControl = nullptr;
};

// An edit that keeps an OK button enabled only while it holds an answer: a text that is not
// blank, or any text at all for a password.
class TExEdit : public TCustomEdit {
public:
    explicit TExEdit(QWidget* parent = nullptr);

    bool AllowEmpty() const { return m_allowEmpty; }
    void SetAllowEmpty(bool allowEmpty) { m_allowEmpty = allowEmpty; }
    QPushButton* OKButton() const { return m_okButton; }
    void SetOKButton(QPushButton* button) { m_okButton = button; }

protected:
    void Change() override;

private:
    bool m_allowEmpty = false;
    QPushButton* m_okButton = nullptr;
};

class TFormerDialog;

class TFormer {
public:
    // A dialog captioned caption in the message font, centred on the screen. Without
    // noCancel it gets a Cancel button; with it, Escape confirms through OK.
    TFormer(const QString& caption, bool noCancel);
    ~TFormer();
    TFormer(const TFormer&) = delete;
    TFormer& operator=(const TFormer&) = delete;

    QDialog* Form() const;
    TExButton* OKButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

    // Places control on the dialog at (left, top), keeping its size; returns it.
    QWidget* AddControl(QWidget* control, int left, int top);
    // Puts the buttons 8 pixels under the controls (at least under minBottom), their right
    // edge on the controls' (at least on minRight) and sizes the dialog to leave 8 pixels
    // around. OK validates control with onValidate first.
    void Arrange(QWidget* control, int minRight, const TNotifyEvent& onValidate, int minBottom);
    // Runs the arranged dialog; true when the user confirmed.
    bool Run();
    // Arrange and Run.
    bool ShowDialog(QWidget* control, int minRight, const TNotifyEvent& onValidate, int minBottom);
    // Hands the dialog, with its controls, to the caller.
    std::unique_ptr<QDialog> ReleaseForm();

private:
    std::unique_ptr<TFormerDialog> m_form;
    TExButton* m_okButton;              // owned through its Qt parent, the form
    QPushButton* m_cancelButton = nullptr; // likewise; null without one
};

// The dialog of InputQueryEx, arranged and not yet run; edit receives its edit.
std::unique_ptr<TFormer> CreateInputQuery(const QString& caption, const QString& prompt, const QString& value,
                                          const TNotifyEvent& onValidate, bool allowEmpty, bool password,
                                          bool readOnly, TExEdit*& edit);

// Asks for one line of text (at most 255 typed characters) under prompt. The text shows
// masked with password, cannot be changed with readOnly (then there is no Cancel button);
// OK stays disabled for a blank text unless allowEmpty. On confirmation value takes the
// text, trimmed unless it is a password, and the answer is true; otherwise value stays.
bool InputQueryEx(const QString& caption, const QString& prompt, QString& value,
                  const TNotifyEvent& onValidate = TNotifyEvent(), bool allowEmpty = false,
                  bool password = false, bool readOnly = false);
