#pragma once

#include "cuProgress.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

// The progress window: a word-wrapped text centred in a fixed 284 x 91 client area, and below
// it a bar that stays hidden until the first step shows it. The user cannot close it; the
// progress that showed it does.
class TProgressForm : public QDialog {
    Q_OBJECT

public:
    TProgressForm();

    QLabel* Label() const { return m_label; }
    QProgressBar* Bar() const { return m_bar; }
    bool BarVisible() const { return m_barVisible; }
    // Shows or hides the bar; the text gives up the bottom 20 pixels to it.
    void SetBarVisible(bool visible);
    // Escape does nothing.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceLabel();

    QLabel* m_label;
    QProgressBar* m_bar;
    bool m_barVisible = false;
};

// Shows TProgressForm windows for TProgress; the program installs one at start-up. A window
// is owned by the topmost modal window, else by the active window, else by the program's main
// window: it must stand above every window of the program, and right after a dialog closes
// nothing may be active, while a window without an owner may be stacked below the program's
// windows, out of sight.
class TProgressFormFactory : public TProgressWindowFactory {
public:
    std::unique_ptr<TProgressWindow> ShowProgressWindow(const QString& title) override;
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

private:
    QPointer<QWidget> m_mainWindow;
};
