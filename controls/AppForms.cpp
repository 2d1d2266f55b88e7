/*
 * Builds small modal dialogs with fixed pixel geometry. A former creates its form and buttons
 * first, then takes the caller's controls, and only then can Arrange measure them, place the
 * buttons and fix the size; Run comes last. A click on OK passes through validation before it sets
 * the modal result that Run turns into true or false. The input query is one such dialog, whose
 * edit switches the OK button as its text changes.
 */
#include "AppForms.h"

#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "cuUserInterface.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {

constexpr int kMessageOK = 2023;
constexpr int kMessageCancel = 2024;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 73;
constexpr int kButtonHeight = 25;
constexpr int kButtonStep = 80; // a button's width and the gap of 7 pixels to the next
constexpr int kEditWidth = 320;
constexpr int kMaxTyped = 255;
constexpr int kMinContentBottom = 70;

// Uses the screen of the active window, or the primary screen when no window of the application is
// active. Without a screen the form stays where it is.
void CentreOnScreen(QWidget* form)
{
    const QWidget* active = QApplication::activeWindow();
    const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = form->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
}

} // namespace

// The dialog of a former: without a Cancel button Escape confirms through OK, as the one
// button that also cancels.
class TFormerDialog : public QDialog {
public:
    using QDialog::QDialog;

    void SetEscapeButton(QPushButton* button) { m_escapeButton = button; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // click() does nothing on a disabled button, so Escape cannot confirm while OK is
        // disabled; otherwise it takes the same path as a mouse click, validation included. Escape
        // with a modifier goes to QDialog.
        if (m_escapeButton && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            m_escapeButton->click();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    QPushButton* m_escapeButton = nullptr;
};

// ---- TExButton ----

TExButton::TExButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    connect(this, &QPushButton::clicked, this, Guarded([this] { Click(); }));
}

void TExButton::Click()
{
    // An exception from the handler is passed on after the focus moves, which skips done() below
    // and so keeps the dialog open.
    if (m_onValidate) {
        try {
            m_onValidate(m_validateControl);
        } catch (...) {
            if (m_validateControl) m_validateControl->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
    // With mrNone the button only validates. window() finds the dialog however deeply the button
    // is nested.
    if (m_modalResult == mrNone) return;
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(m_modalResult);
}

// ---- TExEdit ----

TExEdit::TExEdit(QWidget* parent) : TCustomEdit(parent) {}

void TExEdit::Change()
{
    TCustomEdit::Change();
    if (m_allowEmpty || !m_okButton) return;
    // Three spaces count as an answer for a password but not for ordinary text.
    const bool answered = echoMode() == QLineEdit::Password ? !text().isEmpty() : !text().trimmed().isEmpty();
    m_okButton->setEnabled(answered);
}

// ---- TFormer ----

TFormer::TFormer(const QString& caption, bool noCancel)
    : m_form(std::make_unique<TFormerDialog>(QApplication::activeWindow()))
{
    m_form->setWindowTitle(caption);
    m_form->setFont(QApplication::font("QMessageBox"));
    m_okButton = new TExButton(LoadMessage(kMessageOK), m_form.get());
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->SetModalResult(mrOk);
    m_okButton->setDefault(true);
    if (noCancel) {
        m_form->SetEscapeButton(m_okButton);
        // Leaves m_cancelButton null, which Arrange tests to place OK at the right edge.
        return;
    }
    m_cancelButton = new QPushButton(LoadMessage(kMessageCancel), m_form.get());
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // An auto-default button becomes the default when focused; switching that off keeps OK as the
    // default.
    m_cancelButton->setAutoDefault(false);
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_form.get(),
                     Guarded([form = m_form.get()] { form->done(mrCancel); }));
}

// Defined here, where TFormerDialog is complete, because the unique_ptr must be able to delete it.
TFormer::~TFormer() = default;

QDialog* TFormer::Form() const
{
    return m_form.get();
}

QWidget* TFormer::AddControl(QWidget* control, int left, int top)
{
    // The form now owns the control. Changing the parent hides a widget, hence the show() below.
    control->setParent(m_form.get());
    control->move(left, top);
    control->show();
    return control;
}

void TFormer::Arrange(QWidget* control, int minRight, const TNotifyEvent& onValidate, int minBottom)
{
    int right = minRight;
    int bottom = minBottom;
    // Only direct children have positions relative to the form. The buttons are left out so that
    // arranging again does not push them further down.
    for (const QWidget* child : m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == m_okButton || child == m_cancelButton) continue;
        right = qMax(right, child->x() + child->width());
        bottom = qMax(bottom, child->y() + child->height());
    }
    const int buttonTop = bottom + kMargin;
    // With a control 320 wide at left 8, right is 328: OK starts at 328 - 73 - 80 = 175, Cancel at
    // 255, and the form becomes 336 wide.
    const int okLeft = right - kButtonWidth - (m_cancelButton ? kButtonStep : 0);
    m_okButton->setGeometry(okLeft, buttonTop, kButtonWidth, kButtonHeight);
    m_okButton->SetOnValidate(onValidate);
    m_okButton->SetValidateControl(control);
    if (m_cancelButton) m_cancelButton->setGeometry(right - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    m_form->setFixedSize(right + kMargin, buttonTop + kButtonHeight + kMargin);
    // Done before the dialog runs, since changing a window flag hides a visible window.
    m_form->setWindowFlag(Qt::WindowStaysOnTopHint, UserInterface().ActiveWindowStaysOnTop());
    CentreOnScreen(m_form.get());
}

bool TFormer::ShowDialog(QWidget* control, int minRight, const TNotifyEvent& onValidate, int minBottom)
{
    Arrange(control, minRight, onValidate, minBottom);
    return Run();
}

bool TFormer::Run()
{
    return m_form->exec() == mrOk;
}

std::unique_ptr<QDialog> TFormer::ReleaseForm()
{
    // The former is left without a form, so AddControl, Arrange and Run must not be called
    // afterwards.
    return std::move(m_form);
}

// ---- InputQueryEx ----

std::unique_ptr<TFormer> CreateInputQuery(const QString& caption, const QString& prompt, const QString& value,
                                          const TNotifyEvent& onValidate, bool allowEmpty, bool password,
                                          bool readOnly, TExEdit*& edit)
{
    auto former = std::make_unique<TFormer>(caption, readOnly);
    auto* label = new QLabel(prompt);
    // Shows markup characters in a prompt literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(former->Form()->font());
    // The label's size must be settled here, since the edit's width and top are derived from it.
    label->adjustSize();
    former->AddControl(label, kMargin, kMargin);

    edit = new TExEdit;
    edit->setObjectName(QStringLiteral("InputEdit"));
    edit->setFont(former->Form()->font());
    edit->resize(qMax(kEditWidth, label->width()), edit->sizeHint().height());
    former->AddControl(edit, kMargin, label->y() + label->height() + 3);
    edit->SetMaxLength(kMaxTyped);
    if (password) edit->setEchoMode(QLineEdit::Password);
    if (readOnly) {
        edit->setReadOnly(true);
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, former->Form()->palette().color(QPalette::Window));
        edit->setPalette(colours);
    }
    edit->setText(value);
    edit->SetAllowEmpty(allowEmpty);
    edit->SetOKButton(former->OKButton());
    // Set explicitly, because the text went in before the edit knew its button, so Change could
    // not have switched it.
    former->OKButton()->setEnabled(!value.isEmpty() || allowEmpty);
    edit->setFocus();
    former->Arrange(edit, edit->width(), onValidate, kMinContentBottom);
    return former;
}

bool InputQueryEx(const QString& caption, const QString& prompt, QString& value, const TNotifyEvent& onValidate,
                  bool allowEmpty, bool password, bool readOnly)
{
    TExEdit* edit = nullptr;
    const std::unique_ptr<TFormer> former =
        CreateInputQuery(caption, prompt, value, onValidate, allowEmpty, password, readOnly, edit);
    if (!former->Run()) return false;
    // The edit belongs to the form, so its text is read while the former is still alive.
    value = password ? edit->text() : edit->text().trimmed();
    return true;
}
