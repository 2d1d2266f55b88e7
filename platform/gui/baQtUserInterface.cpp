#include "baQtUserInterface.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <vector>

namespace {

using Button = QMessageBox::StandardButton;

// The buttons of each set, in the order the default-button flags count them.
std::vector<Button> ButtonsOf(TMsgBoxFlags flags)
{
    switch (flags & mbButtonsMask) {
    case mbOKCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case mbAbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case mbYesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case mbYesNo: return {QMessageBox::Yes, QMessageBox::No};
    case mbRetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(TMsgBoxFlags flags)
{
    switch (flags & mbIconMask) {
    case mbIconError: return QMessageBox::Critical;
    case mbIconQuestion: return QMessageBox::Question;
    case mbIconWarning: return QMessageBox::Warning;
    case mbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

constexpr QChar kZeroWidthSpace = u'\u200B';

// The width up to which a message box grows with its text before it wraps it: half the
// screen, and no more than 500 pixels, as the box itself keeps it.
int MessageWrapWidth(const QWidget& box)
{
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int half = screen ? screen->availableGeometry().width() / 2 : 500;
    return std::min(half, 500);
}

// Zero-width spaces between the characters of a piece: a line may end after any of them.
QString BreakableAnywhere(QStringView piece)
{
    QString result;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece.data(), piece.size());
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (start > 0) result += kZeroWidthSpace;
        result += piece.sliced(start, end - start);
        start = end;
    }
    return result;
}

// A text copied from the box, to the clipboard or as the mouse selection, is the message as
// it was given: the zero-width spaces that only let its lines wrap are taken out again.
void CopiesWithoutBreakOpportunities(QMessageBox& box)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, &box, [&box, clipboard](QClipboard::Mode mode) {
        const QLabel* label = nullptr;
        for (const QLabel* child : box.findChildren<QLabel*>())
            if (child->text() == box.text()) label = child;
        if (!label || !label->hasSelectedText()) return;
        const QString copied = clipboard->text(mode);
        // Changing it calls here again, and then there is nothing left to take out.
        if (copied.contains(kZeroWidthSpace)) clipboard->setText(QString(copied).remove(kZeroWidthSpace), mode);
    });
}

} // namespace

QString WithLineBreakOpportunities(const QString& text, const QFontMetrics& metrics, int width)
{
    QString result;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > 0; end = breaks.toNextBoundary()) {
        const QStringView run = QStringView(text).sliced(start, end - start);
        result += metrics.horizontalAdvance(run.toString()) > width ? BreakableAnywhere(run) : run.toString();
        start = end;
    }
    return result;
}

TArrowWhileModal::TArrowWhileModal() : m_ui(dynamic_cast<TQtUserInterface*>(&UserInterface()))
{
    if (m_ui) m_ui->ModalShown();
}

TArrowWhileModal::~TArrowWhileModal()
{
    // The interface that was installed then, if it is still the installed one.
    if (m_ui && &UserInterface() == m_ui) m_ui->ModalHidden();
}

TQtUserInterface::~TQtUserInterface()
{
    SetScreenCursor(crDefault);
    if (&UserInterface() == this) SetUserInterface(nullptr);
}

TMsgBoxResult TQtUserInterface::MessageBox(const QString& text, const QString& caption,
                                           TMsgBoxFlags flags, bool topmost)
{
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(text, caption, flags, topmost, QApplication::activeWindow());
    TArrowWhileModal arrow;
    box->exec();
    return MessageBoxResult(box->standardButton(box->clickedButton()));
}

bool TQtUserInterface::ActiveWindowStaysOnTop()
{
    const QWidget* window = QApplication::activeWindow();
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TQtUserInterface::SetScreenCursor(TCursor cursor)
{
    m_cursor = cursor;
    ShowCursor();
}

void TQtUserInterface::ModalShown()
{
    ++m_modalWindows;
    ShowCursor();
}

void TQtUserInterface::ModalHidden()
{
    if (m_modalWindows > 0) --m_modalWindows;
    ShowCursor();
}

// Exactly one override of ours is on Qt's stack while a cursor of ours shows.
void TQtUserInterface::ShowCursor()
{
    const bool show = m_cursor != crDefault;
    const Qt::CursorShape shape = m_modalWindows > 0 ? Qt::ArrowCursor : CursorShape(m_cursor);
    const QCursor* shown = QGuiApplication::overrideCursor();
    if (show && !m_overridden) QGuiApplication::setOverrideCursor(shape);
    else if (!show && m_overridden) QGuiApplication::restoreOverrideCursor();
    else if (show && shown && shown->shape() != shape) QGuiApplication::changeOverrideCursor(shape);
    m_overridden = show;
}

bool TQtUserInterface::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool TQtUserInterface::StartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString TQtUserInterface::ChooseProgram(const QString& fileName)
{
    TArrowWhileModal arrow;
    const QString title = QStringLiteral("Open \"%1\" with").arg(QFileInfo(fileName).fileName());
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QStringLiteral("/usr/bin"));
}

bool TQtUserInterface::BrowseForFolder(const QString& caption, const QString& root, QString& folder)
{
    TArrowWhileModal arrow;
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption,
                                                             folder.isEmpty() ? root : folder);
    if (chosen.isEmpty()) return false;
    folder = chosen;
    return true;
}

void TQtUserInterface::Beep()
{
    QApplication::beep();
}

std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, const QString& caption,
                                              TMsgBoxFlags flags, bool topmost, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    // Texts carry file names and values from tables: never read them as markup. A long name
    // without blanks would be cut at the box's edge: it may wrap anywhere instead.
    box->setTextFormat(Qt::PlainText);
    // A message holding zero-width spaces of its own is shown as it is: a copy of it could not
    // tell them from added ones.
    if (text.contains(kZeroWidthSpace)) {
        box->setText(text);
    } else {
        box->setText(WithLineBreakOpportunities(text, box->fontMetrics(), MessageWrapWidth(*box)));
        CopiesWithoutBreakOpportunities(*box);
    }
    box->setIcon(IconOf(flags));
    const std::vector<Button> buttons = ButtonsOf(flags);
    for (Button button : buttons) box->addButton(button);
    const std::size_t defaultIndex = (flags & mbDefButtonMask) >> 8;
    box->setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    return box;
}

TMsgBoxResult MessageBoxResult(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return idOK;
    case QMessageBox::Abort: return idAbort;
    case QMessageBox::Retry: return idRetry;
    case QMessageBox::Ignore: return idIgnore;
    case QMessageBox::Yes: return idYes;
    case QMessageBox::No: return idNo;
    default: return idCancel;
    }
}

Qt::CursorShape CursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}
