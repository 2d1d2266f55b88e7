#include "baProgressForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <vector>

namespace {

constexpr int kClientWidth = 284;
constexpr int kClientHeight = 91;
constexpr int kLabelSideMargin = 16;
constexpr int kLabelBarMargin = 20;
const QRect kBarGeometry(22, 52, 240, 19);

// A shown TProgressForm with everything its showing took from the rest of the program.
class TProgressFormWindow : public TProgressWindow {
public:
    TProgressFormWindow(const QString& title, QWidget* mainWindow);
    ~TProgressFormWindow() override;

    void SetText(const QString& text) override;
    void SetBar(int position, int maximum) override;
    void ProcessMessages() override;

private:
    // A window disabled while the progress window is up, with the control that had its
    // keyboard: disabling a window takes the keyboard from its controls for good.
    struct TDisabledWindow {
        QPointer<QWidget> Window;
        QPointer<QWidget> Focus;
    };

    void Place(QWidget* owner);
    void DisableOtherWindows();
    void EnableOtherWindows();

    QPointer<QWidget> m_activeWindow;
    QPointer<QWidget> m_focus;
    std::vector<TDisabledWindow> m_disabled;
    std::unique_ptr<TProgressForm> m_form;
};

// The window unless it is a progress window itself or not showing.
QWidget* OwnerFor(QWidget* window)
{
    if (!window || !window->isVisible() || qobject_cast<TProgressForm*>(window)) return nullptr;
    return window;
}

// The window active again afterwards: the active one, else the topmost modal window (the
// others are shut out by it), else the main window.
QWidget* WindowToReactivate(QWidget* mainWindow)
{
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (QWidget* modal = OwnerFor(QApplication::activeModalWidget())) return modal;
    return mainWindow;
}

// The progress window's owner, which the window manager keeps it above: the topmost modal
// window, which stands above every other window of the program (a dialog whose button
// started the work need not be the active window any more), else the window active again
// afterwards.
QWidget* ProgressOwner(QWidget* reactivated)
{
    if (QWidget* modal = OwnerFor(QApplication::activeModalWidget())) return modal;
    return OwnerFor(reactivated);
}

TProgressFormWindow::TProgressFormWindow(const QString& title, QWidget* mainWindow)
    : m_activeWindow(WindowToReactivate(mainWindow)),
      m_focus(QApplication::focusWidget()),
      m_form(std::make_unique<TProgressForm>())
{
    m_form->setWindowTitle(title);
    Place(ProgressOwner(m_activeWindow));
    DisableOtherWindows();
    m_form->show();
    m_form->repaint();
}

TProgressFormWindow::~TProgressFormWindow()
{
    m_form->repaint();
    QThread::msleep(1);
    m_form.reset();
    EnableOtherWindows();
    if (m_activeWindow) m_activeWindow->activateWindow();
    if (m_focus) m_focus->setFocus();
}

// Centred on the owner, else on the screen. The form has no Qt parent, so that an owner
// destroyed during the progress does not take the form with it.
void TProgressFormWindow::Place(QWidget* owner)
{
    QRect area;
    if (owner) {
        area = owner->frameGeometry();
        m_form->winId(); // makes the native window, to which the owner becomes transient
        m_form->windowHandle()->setTransientParent(owner->window()->windowHandle());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    m_form->move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}

void TProgressFormWindow::DisableOtherWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == m_form.get() || !window->isVisible() || !window->isEnabled()) continue;
        m_disabled.push_back({window, window->focusWidget()});
        window->setEnabled(false);
    }
}

// Each window's control takes its keyboard back, so that the window has it again when it is
// next active, as after a dialog (else its first control would, the toolbar's first button).
void TProgressFormWindow::EnableOtherWindows()
{
    for (const TDisabledWindow& disabled : m_disabled) {
        if (!disabled.Window) continue;
        disabled.Window->setEnabled(true);
        if (disabled.Focus && disabled.Focus->window() == disabled.Window) disabled.Focus->setFocus(Qt::OtherFocusReason);
    }
}

void TProgressFormWindow::SetText(const QString& text)
{
    m_form->Label()->setText(text);
}

void TProgressFormWindow::SetBar(int position, int maximum)
{
    m_form->SetBarVisible(true);
    m_form->Bar()->setMaximum(maximum);
    m_form->Bar()->setValue(position);
}

void TProgressFormWindow::ProcessMessages()
{
    QCoreApplication::processEvents();
}

} // namespace

TProgressForm::TProgressForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_label(new QLabel(this)),
      m_bar(new QProgressBar(this))
{
    setFont(QApplication::font("QMessageBox"));
    setFixedSize(kClientWidth, kClientHeight);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    PlaceLabel();
    m_bar->setGeometry(kBarGeometry);
    m_bar->setRange(1, 1);
    m_bar->setTextVisible(false);
    m_bar->hide();
}

void TProgressForm::SetBarVisible(bool visible)
{
    if (visible == m_barVisible) return;
    m_barVisible = visible;
    m_bar->setVisible(visible);
    PlaceLabel();
}

void TProgressForm::PlaceLabel()
{
    const int bottom = m_barVisible ? kLabelBarMargin : 0;
    m_label->setGeometry(kLabelSideMargin, 0, kClientWidth - 2 * kLabelSideMargin, kClientHeight - bottom);
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

std::unique_ptr<TProgressWindow> TProgressFormFactory::ShowProgressWindow(const QString& title)
{
    return std::make_unique<TProgressFormWindow>(title, m_mainWindow);
}
