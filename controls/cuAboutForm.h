#pragma once

#include "umBitmap32.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <memory>

namespace Ui {
class AboutForm;
}

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The about box: the program's icon, title and version on a white band, a read-only text
// that the caller supplies, and the maker's small logo, which opens the maker's web site.
class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget* owner = nullptr);
    ~TAboutForm() override;

    QLineEdit* edProduct() const;
    QPlainTextEdit* mm1() const;
    QWidget* pbLogo() const;
    QPushButton* btOK() const;
    // The logo as drawn on the form's colour; empty when there is none.
    const TBitmap32& Logo() const { return m_logo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void LoadLogo();
    void pnTopWhitePaint();
    void pbProductIconPaint();
    void pbLogoPaint();
    void pbLogoClick();

    std::unique_ptr<Ui::AboutForm> m_ui;
    QPixmap m_icon;
    TBitmap32 m_logo;
};

// Shows the about box modally over owner with text in its memo and link behind the logo.
void ShowAboutBox(QWidget* owner, const QString& text, const QString& link);
