/*
 * Runs a sequence of pages on a form: one page shows at a time, and Back, Next, Done and Cancel
 * buttons move through them or close the form. Execute finds the form, creates the buttons and
 * shows the start page; from then on Next follows each page's link and records the page it leaves,
 * and Back takes the latest one from that history. ShowPage is the one place where the current
 * page changes, and UpdateButtons derives the buttons' state from the page's link, the history and
 * the options. Pages paint themselves with the backgrounds, pictures and scale of their wizard.
 */
#include "baWizards.h"

#include "baUtils.h"
#include "cuLocalization.h"
#include "cuSystemColors.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPushButton>

#include <cmath>

namespace {

// These ids go to LoadMessage, which supplies the button captions.
constexpr int msgCancel = 2024;
constexpr int msgBack = 2074;
constexpr int msgNext = 2075;
constexpr int msgDone = 2076;

constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor kHalfBackgroundColor = 0xFCAD83; // a light blue

// The band and panel texts and pictures, at the wizard's scale.
constexpr int kCaptionLeft = 24;
constexpr int kCaptionTop = 12;
constexpr int kSubCaptionLeft = 48;
constexpr int kSubCaptionGap = 6; // not scaled
constexpr int kHalfCaptionLeft = 175;
constexpr int kHalfCaptionBand = 64;
// A font size in points, given to the font as it is and not through Scale.
constexpr int kHalfCaptionPoints = 20;
constexpr int kHalfImageRight = 140;
constexpr int kHalfImageTop = 20;
constexpr int kFormMargin = 9;

} // namespace

QString WizardButtonCaption(int messageId)
{
    // Every ampersand goes, a doubled one as well: "&Next" becomes "Next".
    return LoadMessage(messageId).remove(QLatin1Char('&'));
}

// Multiplies before dividing, in double, so the product cannot overflow an int. Halves round away
// from zero: 5 * 3 / 2 = 7.5 gives 8, and -7.5 gives -8. A zero divisor gives -1.
int MulDiv(int size, int m, int d)
{
    if (d == 0) return -1;
    return int(std::llround(double(size) * m / d));
}

// ---- TWizardPage ----

TWizardPage::TWizardPage(QWidget* parent) : TControl(parent), m_color(clBtnFace)
{
    // Nothing is erased before Paint, so Paint has to cover every pixel of the page.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A child widget would otherwise appear together with its form; ShowPage shows the page when
    // its turn comes.
    hide();
    // There is no wizard yet, so this is the unscaled size; SetWizard works it out again.
    UpdateSize();
}

TWizardPage::~TWizardPage() = default;

void TWizardPage::SetCaption(const QString& value)
{
    if (value == m_caption) return;
    m_caption = value;
    update();
}

void TWizardPage::SetSubCaption(const QString& value)
{
    if (value == m_subCaption) return;
    m_subCaption = value;
    update();
}

void TWizardPage::SetNoteText(const QString& value)
{
    if (value == m_noteText) return;
    m_noteText = value;
    update();
}

void TWizardPage::SetPageKind(TWizardPageKind value)
{
    if (value == m_pageKind) return;
    m_pageKind = value;
    // A change of kind replaces the colour, so a colour of one's own must be set after the kind.
    // The update below is still needed, since SetColor does nothing when the colour happens to be
    // the same.
    SetColor(value == pkHeaded ? clBtnFace : clWhite);
    update();
}

void TWizardPage::SetColor(TColor value)
{
    if (value == m_color) return;
    m_color = value;
    update();
}

void TWizardPage::SetNextPage(TWizardPage* page)
{
    // A page linked to itself would never be the last, and Done would not appear. Null is a valid
    // value and ends the chain.
    if (page == this) return;
    m_nextPage = page;
    // The link decides between Next and Done, so a change while a page is showing must reach the
    // buttons at once.
    if (m_wizard && m_wizard->CurrentPage()) m_wizard->UpdateButtons();
}

void TWizardPage::SetWizard(TWizard* wizard)
{
    m_wizard = wizard;
    UpdateSize();
}

int TWizardPage::Scale(int size) const
{
    return m_wizard ? m_wizard->Scale(size) : size;
}

void TWizardPage::UpdateSize()
{
    setFixedSize(Scale(kWizardPageWidth), Scale(kWizardPageHeight));
}

void TWizardPage::DoBeforeNext()
{
    if (m_onBeforeNext) m_onBeforeNext(this);
}

void TWizardPage::DoShow()
{
    if (m_onShow) m_onShow(this);
}

TRect TWizardPage::GetContentRect() const
{
    // The lowest two pixel rows belong to the separator line: a page 300 high has its bottom at
    // 298 and, at scale 1, its content ends at 290.
    const int bottom = height() - 2;
    if (m_pageKind == pkHeaded)
        return TRect(Scale(48), Scale(kWizardBandHeight) + Scale(15), width() - Scale(48), bottom - Scale(8));
    return TRect(Scale(kWizardPanelWidth) + Scale(15), Scale(kHalfCaptionBand) + Scale(15), width() - Scale(7),
                 bottom - Scale(8));
}

void TWizardPage::Paint()
{
    TCanvas canvas(this, CurrentEvent<QPaintEvent>()->region());
    canvas.Font().Font = font();
    // Backgrounds and pictures belong to the wizard, so a page without one only fills itself,
    // which still covers the whole opaque area.
    if (!m_wizard) {
        canvas.Brush().Color = clBtnFace;
        canvas.FillRect(TRect(rect()));
        return;
    }
    // Each step paints over the one before, so the order matters.
    PaintBackground(canvas);
    PaintImage(canvas);
    PaintTexts(canvas);
}

// A dark line at y with a light one beneath it at y + 1 looks like a groove. Callers pass a y two
// rows above the edge they want to close.
void TWizardPage::PaintSeparator(TCanvas& canvas, int y)
{
    canvas.Pen().Color = clBtnShadow;
    canvas.MoveTo(0, y);
    canvas.LineTo(width(), y);
    canvas.Pen().Color = clBtnHighlight;
    canvas.MoveTo(0, y + 1);
    canvas.LineTo(width(), y + 1);
}

void TWizardPage::PaintBackground(TCanvas& canvas)
{
    const int bottom = height() - 2;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = m_color;
    TRect content;
    if (m_pageKind == pkHeaded) {
        const TBackground& head = m_wizard->HeadBackground();
        const int band = Scale(kWizardBandHeight);
        // The page colour normally starts under the band, which the head background covers. When
        // that background needs what lies beneath it, the colour is laid from the top first.
        canvas.FillRect(TRect(0, head.NeedsParentBackground() ? 0 : band, width(), bottom));
        // The band's last two rows are left out here; the separator drawn in PaintTexts fills
        // them.
        DrawBackground(head, canvas, TRect(0, 0, width(), band - 2), content, nullptr, false, m_color);
    } else {
        const TBackground& half = m_wizard->HalfBackground();
        const TWizardPaintEvent& onHalfPaint = m_wizard->OnHalfPaint();
        const int panel = Scale(kWizardPanelWidth);
        // A paint handler, too, finds the panel already filled with the page colour, so it may
        // leave parts unpainted. The handler replaces the half background; the two are not
        // combined.
        canvas.FillRect(TRect(onHalfPaint || half.NeedsParentBackground() ? 0 : panel, 0, width(), bottom));
        const TRect panelRect(0, 0, panel, bottom);
        if (onHalfPaint)
            onHalfPaint(this, canvas, panelRect);
        else
            DrawBackground(half, canvas, panelRect, content, nullptr, false, m_color);
    }
    // The fills above stop at bottom, so this line is what covers the last two rows.
    PaintSeparator(canvas, bottom);
}

void TWizardPage::PaintImage(TCanvas& canvas)
{
    if (m_pageKind == pkHeaded) {
        const QImage& image = m_wizard->HeadImage();
        if (image.isNull()) return;
        // The picture is centred in the band above its separator, and the same margin is kept on
        // the right: a band of 60 and a picture 48 high give (60 - 48 - 2) / 2 = 5. The picture
        // itself is not scaled.
        const int margin = (Scale(kWizardBandHeight) - image.height() - 2) / 2;
        canvas.Draw(width() - margin - image.width(), margin, image);
    } else {
        const QImage& image = m_wizard->HalfImage();
        // The right edge is fixed and wider pictures grow to the left: at scale 1 one of 100
        // pixels starts at 40.
        if (!image.isNull()) canvas.Draw(Scale(kHalfImageRight) - image.width(), Scale(kHalfImageTop), image);
    }
}

void TWizardPage::PaintTexts(TCanvas& canvas)
{
    // The texts are drawn without a background of their own, so the band or page behind them stays
    // visible.
    canvas.Brush().Style = bsClear;
    const QFont regular = canvas.Font().Font;
    QFont bold = regular;
    bold.setBold(true);
    if (m_pageKind == pkHeaded) {
        PaintSeparator(canvas, Scale(kWizardBandHeight) - 2);
        canvas.Font().Font = bold;
        canvas.TextOut(Scale(kCaptionLeft), Scale(kCaptionTop), m_caption);
        canvas.Font().Font = regular;
        // The height of a fixed letter is used, so the subcaption's place does not depend on the
        // caption's text.
        const int top = Scale(kCaptionTop) + canvas.TextHeight(QStringLiteral("A")) + kSubCaptionGap;
        canvas.TextOut(Scale(kSubCaptionLeft), top, m_subCaption);
    } else {
        bold.setPointSize(kHalfCaptionPoints);
        canvas.Font().Font = bold;
        // Centres the caption in its band: at scale 1 a text 32 high starts at (64 - 32) / 2 = 16.
        const int top = (Scale(kHalfCaptionBand) - canvas.TextHeight(m_caption)) / 2;
        canvas.TextOut(Scale(kHalfCaptionLeft), top, m_caption);
        canvas.Font().Font = regular;
    }
    if (m_noteText.isEmpty()) return;
    const TRect content = GetContentRect();
    // The note sits at the lower left of the content area, one pixel inside it, so controls placed
    // there must leave it room.
    canvas.TextOut(int(content.Left) + 1, int(content.Bottom) - canvas.TextHeight(m_noteText) - 1, m_noteText);
}

// ---- TWizard ----

TWizard::TWizard(QObject* owner)
    : QObject(owner), m_headBackground(std::make_unique<TBackground>()),
      m_halfBackground(std::make_unique<TBackground>())
{
    m_headBackground->SetFillKind(fkSolid);
    m_headBackground->SetFillColor(clWindow);
    m_halfBackground->SetFillKind(fkSolid);
    m_halfBackground->SetFillColor(kHalfBackgroundColor);
    // The handlers are attached after the initial fills, which therefore raise no change
    // notifications.
    m_headBackground->SetOnChange(TBackgroundChangeEvent::Make<&TWizard::BackgroundChanged>(this));
    m_halfBackground->SetOnChange(TBackgroundChangeEvent::Make<&TWizard::BackgroundChanged>(this));
}

TWizard::~TWizard()
{
    if (m_form) m_form->removeEventFilter(this);
}

void TWizard::SetHeadImage(const QImage& image)
{
    m_headImage = image;
    Changed();
}

void TWizard::SetHalfImage(const QImage& image)
{
    m_halfImage = image;
    Changed();
}

void TWizard::SetOptions(TWizardOptions options)
{
    m_options = options;
    // Before the first page is showing, the options are only stored; ShowPage applies them later
    // through UpdateButtons.
    if (m_currentPage) UpdateButtons();
}

void TWizard::SetOnHalfPaint(const TWizardPaintEvent& handler)
{
    m_onHalfPaint = handler;
    Changed();
}

// Only the pages are resized here. The form and the buttons take their sizes from the scale during
// Execute, so it should be set before that.
void TWizard::SetScale(int m, int d)
{
    m_scaleM = m;
    m_scaleD = d;
    for (TWizardPage* page : Pages()) page->UpdateSize();
}

QList<TWizardPage*> TWizard::Pages() const
{
    QList<TWizardPage*> pages;
    // Before Execute m_form is not set and the form is looked up instead. The search goes through
    // all levels of child widgets, and the test of Wizard() leaves out pages of another wizard on
    // the same form. Without a form the list is empty.
    if (QWidget* form = m_form ? m_form : FindOwnerForm(this))
        for (QWidget* child : form->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<TWizardPage*>(child); page && page->Wizard() == this) pages << page;
    return pages;
}

void TWizard::Changed()
{
    for (TWizardPage* page : Pages()) page->update();
}

void TWizard::Loaded()
{
    if (!(m_options & woNoAutoExecute) && m_startPage) Execute();
}

void TWizard::Execute()
{
    // The form is the buttons' parent and is resized below, so Execute needs a window above the
    // wizard or a widget as its direct parent.
    m_form = FindOwnerForm(this);
    if (!m_form) m_form = qobject_cast<QWidget*>(parent());
    const int width = Scale(kWizardPageWidth);
    const int buttonWidth = Scale(kWizardButtonWidth);
    const int gap = Scale(kWizardButtonGap);
    // The buttons are placed from the right edge. With a width of 500, buttons of 75 and a gap of
    // 8, Back starts at 259, Next at 334 and Cancel at 417. Done shares the place of Next, as only
    // one of the two is visible at a time.
    CreateButton(btBack, msgBack, width - 3 * buttonWidth - 2 * gap);
    CreateButton(btNext, msgNext, width - 2 * buttonWidth - 2 * gap);
    CreateButton(btDone, msgDone, width - 2 * buttonWidth - 2 * gap);
    CreateButton(btCancel, msgCancel, width - buttonWidth - gap);
    m_form->installEventFilter(this);
    m_form->setFixedSize(width, 2 * Scale(kFormMargin) + Scale(kWizardPageHeight) + Scale(kWizardButtonHeight));
    // The buttons must exist by now, because UpdateButtons returns without doing anything when
    // they do not.
    ShowPage(m_startPage);
    // isVisibleTo also works while the form itself is still hidden. Going on through Next puts the
    // start page into the history, so Back can still reach it.
    if ((m_options & woSkipFirstPage) && NextButton()->isVisibleTo(m_form) && NextButton()->isEnabled()) Next();
}

void TWizard::CreateButton(TButton button, int messageId, int left)
{
    auto* pushButton = new QPushButton(LoadMessage(messageId), m_form);
    // The name is picked by the button's enum value, so this list has to keep the order of the
    // enum.
    pushButton->setObjectName(QStringList{"btBack", "btNext", "btDone", "btCancel"}[button]);
    pushButton->setGeometry(left, Scale(kWizardButtonTop), Scale(kWizardButtonWidth), Scale(kWizardButtonHeight));
    // In a dialog an auto-default button takes over Enter when it gets the focus; UpdateButtons
    // alone chooses the default button.
    pushButton->setAutoDefault(false);
    connect(pushButton, &QPushButton::clicked, this, Guarded([this, button] { ButtonClick(button); }));
    pushButton->show();
    m_buttons[button] = pushButton;
}

void TWizard::ButtonClick(TButton button)
{
    switch (button) {
    case btBack:
        Back();
        break;
    case btNext:
        Next();
        break;
    case btDone:
        Done();
        break;
    case btCancel:
        Cancel();
        break;
    case btCount:
        break;
    }
}

void TWizard::ShowPage(TWizardPage* page)
{
    if (page == m_currentPage) return;
    if (m_currentPage) m_currentPage->hide();
    // Set before DoShow, so that a show handler already sees the new page as current and may call
    // Next itself. A null page just leaves no page showing.
    m_currentPage = page;
    if (!page) return;
    page->move(0, 0);
    page->show();
    page->DoShow();
    if (m_currentPage != page) return; // the page moved on while it was shown
    UpdateButtons();
    FocusFirstControl(page);
}

void TWizard::FocusFirstControl(TWizardPage* page)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // page, and widgets outside the page are passed over. If none qualifies, the focus stays where
    // it was.
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page; widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget)) continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(page) && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TWizard::UpdateButtons()
{
    if (!m_buttons[btBack] || !m_currentPage) return;
    const bool last = m_currentPage->NextPage() == nullptr;
    BackButton()->setEnabled(!m_history.isEmpty());
    NextButton()->setVisible(!last);
    DoneButton()->setVisible(last);
    DoneButton()->setEnabled(!(m_options & woDoneDisabled));
    // The visible one of Next and Done answers Enter.
    NextButton()->setDefault(!last);
    DoneButton()->setDefault(last);
}

void TWizard::Next()
{
    TWizardPage* page = m_currentPage;
    if (!page || !page->NextPage()) return;
    // The handler runs before anything changes: if it throws, the page and history are as they
    // were. NextPage is read again afterwards, so the handler can still choose which page follows.
    page->DoBeforeNext();
    // Recorded before ShowPage, whose button update enables Back by the history. It also keeps the
    // order when a show handler moves on: from A through B to C the history is A, B.
    m_history.append(page);
    ShowPage(page->NextPage());
}

void TWizard::Back()
{
    if (m_history.isEmpty()) return;
    // The page is taken out of the history first, so that Back is already disabled when the first
    // page returns. DoBeforeNext does not run on the way back.
    ShowPage(m_history.takeLast());
}

void TWizard::Done()
{
    // The last page gets the same call as one left by Next, so its input can be taken over before
    // the form closes.
    if (m_currentPage) m_currentPage->DoBeforeNext();
    if (auto* dialog = qobject_cast<QDialog*>(m_form))
        dialog->accept();
    else if (m_form)
        m_form->close();
}

void TWizard::Cancel()
{
    if (auto* dialog = qobject_cast<QDialog*>(m_form))
        dialog->reject();
    else if (m_form)
        m_form->close();
}

// A dialog cancels on Esc everywhere; a wizard only on its start page, where nothing was
// entered yet.
bool TWizard::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the form does, and returning true below keeps a dialog from
    // rejecting itself. The current page is compared, not the history, so Esc works again after
    // going back to the start page.
    if (watched == m_form && event->type() == QEvent::KeyPress && m_currentPage != m_startPage) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
