#pragma once

#include "baCanvas.h"
#include "baControl.h"
#include "baEvents.h"
#include "baPainterStyles.h"

#include <QFlags>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QPushButton;
class TWizard;

// A dialog turned into a step-by-step wizard: the pages designed on the form, one TWizard
// over them and four buttons (Back, Next, Done, Cancel) under the pages. Each page names its
// successor; the wizard remembers the path taken, so Back returns along it. A page keeps the
// user on it by raising from OnBeforeNext: an error (shown to the user) or EAbort (silent).

enum TWizardPageKind {
    pkHalf,   // a welcome page: a coloured panel down the left side and a large caption
    pkHeaded, // a band at the top with the caption and a sub-caption
};

enum TWizardOption : unsigned {
    woNoAutoExecute = 0x01, // Loaded does not start the wizard; the form calls Execute
    woSkipFirstPage = 0x02, // go on past the start page at once
    woDoneDisabled = 0x04,
};
Q_DECLARE_FLAGS(TWizardOptions, TWizardOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TWizardOptions)

// (sender, canvas, rectangle of the left panel).
using TWizardPaintEvent = TDelegate<QObject*, TCanvas&, const TRect&>;

// The design sizes of a wizard, before scaling.
constexpr int kWizardPageWidth = 545;
constexpr int kWizardPageHeight = 347;
constexpr int kWizardButtonTop = 356;
constexpr int kWizardButtonWidth = 89;
constexpr int kWizardButtonHeight = 25;
constexpr int kWizardButtonGap = 8;
constexpr int kWizardBandHeight = 56;  // the top band of headed pages
constexpr int kWizardPanelWidth = 160; // the left panel of half pages

// size * m / d, rounded half away from zero.
int MulDiv(int size, int m, int d);

// A button's caption as page texts quote it ("To continue click ..."): the localised message
// without its accelerator marks.
QString WizardButtonCaption(int messageId);

class TWizardPage : public TControl {
public:
    explicit TWizardPage(QWidget* parent = nullptr);
    ~TWizardPage() override;

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    const QString& SubCaption() const { return m_subCaption; }
    void SetSubCaption(const QString& value);
    // Shown at the bottom left of the content area.
    const QString& NoteText() const { return m_noteText; }
    void SetNoteText(const QString& value);
    TWizardPageKind PageKind() const { return m_pageKind; }
    // Also colours the page: the button face for headed pages, white for half pages.
    void SetPageKind(TWizardPageKind value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    // The successor; never the page itself. While the wizard runs, the buttons follow, so
    // that a page can switch between Next and Done.
    TWizardPage* NextPage() const { return m_nextPage; }
    void SetNextPage(TWizardPage* page);
    TWizard* Wizard() const { return m_wizard; }
    void SetWizard(TWizard* wizard);

    const TNotifyEvent& OnBeforeNext() const { return m_onBeforeNext; }
    void SetOnBeforeNext(const TNotifyEvent& handler) { m_onBeforeNext = handler; }
    const TNotifyEvent& OnShow() const { return m_onShow; }
    void SetOnShow(const TNotifyEvent& handler) { m_onShow = handler; }

    // The room left for the page's own controls.
    TRect GetContentRect() const;
    // Takes the wizard's size again (after its scale changed).
    void UpdateSize();

    void DoBeforeNext();
    void DoShow();

protected:
    void Paint() override;

private:
    int Scale(int size) const;
    void PaintBackground(TCanvas& canvas);
    void PaintImage(TCanvas& canvas);
    void PaintTexts(TCanvas& canvas);
    void PaintSeparator(TCanvas& canvas, int y);

    QString m_caption;
    QString m_subCaption;
    QString m_noteText;
    TWizardPageKind m_pageKind = pkHeaded;
    TColor m_color;
    QPointer<TWizardPage> m_nextPage;
    QPointer<TWizard> m_wizard;
    TNotifyEvent m_onBeforeNext;
    TNotifyEvent m_onShow;
};

class TWizard : public QObject {
public:
    // owner: the form, or an object on it.
    explicit TWizard(QObject* owner);
    ~TWizard() override;

    // The band at the top of headed pages (a solid fill in the window colour) and the panel
    // on the left of half pages (a solid light blue).
    TBackground& HeadBackground() const { return *m_headBackground; }
    TBackground& HalfBackground() const { return *m_halfBackground; }
    // At the right end of the band, and on the panel.
    const QImage& HeadImage() const { return m_headImage; }
    void SetHeadImage(const QImage& image);
    const QImage& HalfImage() const { return m_halfImage; }
    void SetHalfImage(const QImage& image);
    TWizardOptions Options() const { return m_options; }
    void SetOptions(TWizardOptions options);
    TWizardPage* StartPage() const { return m_startPage; }
    void SetStartPage(TWizardPage* page) { m_startPage = page; }
    // Paints the left panel of half pages in place of the half background.
    const TWizardPaintEvent& OnHalfPaint() const { return m_onHalfPaint; }
    void SetOnHalfPaint(const TWizardPaintEvent& handler);

    // Sizes scale by m / d (1 / 1 by default), each size on its own.
    void SetScale(int m, int d);
    int Scale(int size) const { return MulDiv(size, m_scaleM, m_scaleD); }

    // The form's design is complete: starts the wizard unless woNoAutoExecute is set or there
    // is no start page.
    void Loaded();
    // Makes the buttons, sizes the form and shows the start page.
    void Execute();
    void ShowPage(TWizardPage* page);
    void UpdateButtons();
    // The actions of the four buttons. Next and Done raise what the page's OnBeforeNext
    // raises, and then the page stays.
    void Next();
    void Back();
    void Done();
    void Cancel();

    QWidget* Form() const { return m_form; }
    TWizardPage* CurrentPage() const { return m_currentPage; }
    // The pages passed, the last one passed at the end.
    const QList<TWizardPage*>& History() const { return m_history; }
    QPushButton* BackButton() const { return m_buttons[btBack]; }
    QPushButton* NextButton() const { return m_buttons[btNext]; }
    QPushButton* DoneButton() const { return m_buttons[btDone]; }
    QPushButton* CancelButton() const { return m_buttons[btCancel]; }

    // Repaints the pages after a change of a background or a picture.
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TButton { btBack, btNext, btDone, btCancel, btCount };

    void BackgroundChanged(TBackground*) { Changed(); }
    void CreateButton(TButton button, int messageId, int left);
    void ButtonClick(TButton button);
    void FocusFirstControl(TWizardPage* page);
    QList<TWizardPage*> Pages() const;

    std::unique_ptr<TBackground> m_headBackground;
    std::unique_ptr<TBackground> m_halfBackground;
    QImage m_headImage;
    QImage m_halfImage;
    TWizardOptions m_options;
    QPointer<TWizardPage> m_startPage;
    TWizardPaintEvent m_onHalfPaint;
    int m_scaleM = 1;
    int m_scaleD = 1;

    QWidget* m_form = nullptr;
    TWizardPage* m_currentPage = nullptr;
    QList<TWizardPage*> m_history;
    QPushButton* m_buttons[btCount] = {}; // owned through their Qt parent, the form
};
