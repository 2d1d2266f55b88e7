#pragma once

#include "baEvents.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QPushButton;
class QToolBar;
class TComEdit;

namespace Ui {
class SearchFastForm;
}

// The quick search dialog: one line of text over a remembered history of the texts searched
// for, newest first. The history lives in the settings while the option
// Search.StoreQuickSearchHistory is on; PgUp and PgDn step through it.
class TSearchFastForm : public QDialog {
public:
    static constexpr int kMaxHistory = 32;

    explicit TSearchFastForm(QWidget* parent = nullptr);
    ~TSearchFastForm() override;

    TComEdit* ce1() const;
    QPushButton* bt1() const;
    QPushButton* bt2() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void ce1KeyDown(QObject* sender, int& key, TShiftState shift);
    void bt1Click();

    std::unique_ptr<Ui::SearchFastForm> m_ui;
    QToolBar* m_help = nullptr; // owned through its Qt parent, the form
};

// ---- The history, free of widgets. ----

// The history after a search for text: the text first, an entry equal to it without regard
// to case taken out, at most kMaxHistory entries. An empty text leaves it as it is.
QStringList AddToHistory(const QStringList& history, const QString& text);
// The entry that PgUp (back, towards the newest) or PgDn shows after text: one step from the
// text's entry (found without regard to case; not found counts as -1), kept within the
// history; -1 for an empty history.
int HistoryStep(const QStringList& history, const QString& text, bool back);
