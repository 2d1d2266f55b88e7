/*
 * Builds the about box in its constructor and paints three of its widgets by hand. FormCreate
 * fills in the captions and prepares the icon and logo bitmaps; eventFilter then routes the paint
 * events of the band, the icon box and the logo box to their paint methods, and turns a left click
 * on the logo into opening the link. That link travels from ShowAboutBox to the click in the logo
 * widget's tool tip.
 */
#include "cuAboutForm.h"

#include "ui_cuAboutForm.h"

#include "baExceptionGuard.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "cuUtils.h"
#include "umUniversalImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

enum : int {
    msgOK = 2023,
    msgAboutTitle = 2070,
};

// The product line stands out from the rest of the box.
constexpr int kProductFontGrowth = 10;
const QString kIconResource = QStringLiteral(":/images/QuilleryIcon.png");
const QString kLogoResource = QStringLiteral(":/images/QuilleryLogo.png");

} // namespace

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::AboutForm>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    for (QWidget* box : {m_ui->pnTopWhite, m_ui->pbProductIcon, m_ui->pbLogo}) box->installEventFilter(this);
    // The icon and the product line lie on the band, which paints first.
    m_ui->pnTopWhite->lower();
    connect(m_ui->btOK, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

// Defined here because deleting through the unique_ptr needs the complete Ui::AboutForm, which the
// header only declares.
TAboutForm::~TAboutForm() = default;

QLineEdit* TAboutForm::edProduct() const
{
    return m_ui->edProduct;
}

QPlainTextEdit* TAboutForm::mm1() const
{
    return m_ui->mm1;
}

QWidget* TAboutForm::pbLogo() const
{
    return m_ui->pbLogo;
}

QPushButton* TAboutForm::btOK() const
{
    return m_ui->btOK;
}

void TAboutForm::FormCreate()
{
    setFont(QApplication::font());
    QFont productFont = font();
    productFont.setPointSizeF(productFont.pointSizeF() + kProductFontGrowth);
    m_ui->edProduct->setFont(productFont);
    // The text lies on the form itself, below the white band.
    QPalette memoPalette = m_ui->mm1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Window));
    m_ui->mm1->setPalette(memoPalette);

    const QString title = TitleText();
    setWindowTitle(LoadMessageFmt(msgAboutTitle, {title}));
    m_ui->btOK->setText(LoadMessage(msgOK));
    m_ui->edProduct->setText(title + u' ' + GetAppVersion());
    m_icon = QPixmap(kIconResource);
    // A 256 x 128 picture for a 64 x 64 box becomes 64 x 32; pbProductIconPaint then centres it,
    // 16 pixels from the top.
    if (!m_icon.isNull() && m_icon.size() != m_ui->pbProductIcon->size())
        m_icon = m_icon.scaled(m_ui->pbProductIcon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    LoadLogo();
}

// A logo that is missing or cannot be decoded leaves the box without one, silently.
void TAboutForm::LoadLogo()
{
    try {
        TUniversalImage image;
        image.LoadFromStream(*CreateResourceStream(kLogoResource));
        const TBitmap32* frame = image.FirstImage();
        if (!frame) return;
        // Drawn once on the form's colour, so that the logo's transparent parts show it.
        m_logo.SetSize(frame->Width(), frame->Height());
        m_logo.Clear(palette().color(QPalette::Window).rgba());
        m_logo.SetDrawMode(dmOpaque);
        // A copy, because the frame is const and its draw mode has to change: with dmOpaque a
        // pixel of alpha 0 would replace the form's colour.
        TBitmap32 blended = *frame;
        blended.SetDrawMode(dmBlend);
        blended.DrawTo(m_logo, QPoint(0, 0));
    } catch (const std::exception&) {
        // Drops whatever was drawn before the failure; pbLogoPaint skips an empty bitmap.
        m_logo = TBitmap32();
    }
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        Guard([&] {
            if (watched == m_ui->pnTopWhite) pnTopWhitePaint();
            else if (watched == m_ui->pbProductIcon) pbProductIconPaint();
            else if (watched == m_ui->pbLogo) pbLogoPaint();
        });
        // Ends the event here, so the widget's own paint handler does not run after the drawing
        // above.
        return true;
    }
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rectangle test lets a user call the click off by dragging away.
    if (watched == m_ui->pbLogo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_ui->pbLogo->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Guard([this] { pbLogoClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    // Esc closes like the button: the box has nothing to cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::pnTopWhitePaint()
{
    QWidget* band = m_ui->pnTopWhite;
    QPainter painter(band);
    painter.fillRect(0, 0, band->width(), band->height() - 1, band->palette().color(QPalette::Base));
    // The last pixel row is a grey border: at height 60, rows 0 to 58 take the base colour and row
    // 59 the grey.
    painter.fillRect(0, band->height() - 1, band->width(), 1, QColor(0xC0, 0xC0, 0xC0));
}

void TAboutForm::pbProductIconPaint()
{
    if (m_icon.isNull()) return;
    QWidget* box = m_ui->pbProductIcon;
    QPainter painter(box);
    painter.drawPixmap((box->width() - m_icon.width()) / 2, (box->height() - m_icon.height()) / 2, m_icon);
}

void TAboutForm::pbLogoPaint()
{
    if (m_logo.Empty()) return;
    QWidget* box = m_ui->pbLogo;
    QPainter painter(box);
    // The logo is not scaled: one 120 pixels wide in a box of 100 starts at -10 and loses 10
    // pixels on either side.
    m_logo.DrawTo(painter, QPoint((box->width() - m_logo.Width()) / 2, (box->height() - m_logo.Height()) / 2));
}

void TAboutForm::pbLogoClick()
{
    OpenURL(m_ui->pbLogo->toolTip());
}

void ShowAboutBox(QWidget* owner, const QString& text, const QString& link)
{
    // The constructor has already set the captions and pictures, so just the caller's text and
    // link remain to be filled in before exec blocks.
    TAboutForm form(owner);
    form.mm1()->setPlainText(text);
    form.pbLogo()->setToolTip(link);
    form.exec();
}
