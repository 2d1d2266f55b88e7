#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the keyboard back to the window that opened a modal window (a dialog or a message
// box) when that closes. The window manager chooses on its own what becomes active once a
// window goes, and after a box that closes its dialog at once it may choose nothing: keys
// then go nowhere until a click. One object watches every modal window of the application
// while it lives; the program holds one for its run.
class TModalFocusReturn : public QObject {
public:
    TModalFocusReturn();
    ~TModalFocusReturn() override;
    TModalFocusReturn(const TModalFocusReturn&) = delete;
    TModalFocusReturn& operator=(const TModalFocusReturn&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ModalShown(QWidget* modal);
    void ModalHidden(QWidget* modal);
    // Activates the window unless it is gone, hidden or shut out by another modal window.
    static void Reactivate(const QPointer<QWidget>& window);

    QHash<QObject*, QPointer<QWidget>> m_openers;
};

