/*
 * Asks for a line of search text and keeps a list of earlier ones. The constructor loads the
 * stored list into the edit when the option allows it, and the caller sets the text and runs the
 * dialog. The page keys walk through the list with HistoryStep, and OK moves the text to the front
 * with AddToHistory before the dialog is accepted. Those two functions work on plain string lists
 * and need no form.
 */
#include "unSearchFastFrm.h"

#include "ui_unSearchFastFrm.h"

#include "baComEdit.h"
#include "baExceptionGuard.h"
#include "baFonts.h"
#include "baThemes.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuProperties.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"

#include <QPushButton>
#include <QToolBar>

namespace {

constexpr int msgOK = 2023;
constexpr int msgCancel = 2024;
constexpr int msgFind = 3046;
constexpr int kFormIcon = 14;
const QString kHistoryKey = QStringLiteral("History");

// Gives the first entry equal to the text without regard to case, or -1 when there is none.
int HistoryIndexOf(const QStringList& history, const QString& text)
{
    for (int i = 0; i < history.size(); ++i)
        if (history[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TKnot& SessionKnot(const QWidget* form)
{
    return *GetFormSessionKnot(form);
}

} // namespace

QStringList AddToHistory(const QStringList& history, const QString& text)
{
    if (text.isEmpty()) return history;
    QStringList result = history;
    const int index = HistoryIndexOf(result, text);
    // Removing the old entry first lets the new spelling replace it: searching for "A" over "b",
    // "a" gives "A", "b".
    if (index >= 0) result.removeAt(index);
    result.prepend(text);
    if (result.size() > TSearchFastForm::kMaxHistory) result.resize(TSearchFastForm::kMaxHistory);
    return result;
}

int HistoryStep(const QStringList& history, const QString& text, bool back)
{
    if (history.isEmpty()) return -1;
    // With three entries and a text that is not among them, PgDn gives -1 + 1 = 0, while PgUp
    // gives -2, which is raised to 0. From the last entry, index 2, PgDn gives 3 and is held at 2.
    const int index = HistoryIndexOf(history, text) + (back ? -1 : 1);
    return qBound(0, index, int(history.size()) - 1);
}

TSearchFastForm::TSearchFastForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SearchFastForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsSizeable);
    connect(m_ui->bt1, &QPushButton::clicked, this, Guarded([this] { bt1Click(); }));
    connect(m_ui->bt2, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->ce1->SetOnKeyDown(TKeyEvent::Make<&TSearchFastForm::ce1KeyDown>(this));
    FormCreate();
}

TSearchFastForm::~TSearchFastForm() = default;

TComEdit* TSearchFastForm::ce1() const
{
    return m_ui->ce1;
}

QPushButton* TSearchFastForm::bt1() const
{
    return m_ui->bt1;
}

QPushButton* TSearchFastForm::bt2() const
{
    return m_ui->bt2;
}

void TSearchFastForm::FormCreate()
{
    setWindowTitle(LoadMessage(msgFind));
    m_ui->bt1->setText(LoadMessage(msgOK));
    m_ui->bt2->setText(LoadMessage(msgCancel));
    Global().SetFormIcon(this, kFormIcon);
    m_help = Global().CreateHelpButton(m_ui->pb1, QStringLiteral("quicksearch"));
    m_ui->pb1 = nullptr; // freed by CreateHelpButton

    const TOptions& options = Options();
    if (options.Search().StoreQuickSearchHistory().Value()) {
        m_ui->ce1->SetItems(CommaTextToStrings(SessionKnot(this).ReadString(kHistoryKey, QString())));
        TComEditOptions editOptions = eoAllowDropDown;
        if (options.Card().AutoDropDown().Value()) editOptions |= eoDropDownByTyping;
        if (options.Card().HideButtons().Value()) editOptions |= eoHideButton;
        m_ui->ce1->SetOptions(editOptions);
        m_ui->ce1->SetEditKind(ekDropDown);
    }
    const TFontSpec& font = options.Card().Font().Font();
    m_ui->ce1->setFont(FontSpecToQFont(font));
    QPalette palette = m_ui->ce1->palette();
    // A QFont has no colour, so the colour of the font option has to go through the palette.
    palette.setColor(QPalette::Text, ColorToQColor(font.Color));
    m_ui->ce1->setPalette(palette);
}

void TSearchFastForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guard([this] { FormShow(); });
}

// Only the width can change. The box opens on the last text selected, so that typing
// replaces it, as an edit does when a dialog opens on it.
void TSearchFastForm::FormShow()
{
    // Fixing the height at its current value leaves the width free.
    setFixedHeight(height());
    FormResize();
    m_ui->ce1->selectAll();
}

void TSearchFastForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Guard([this] { FormResize(); });
}

void TSearchFastForm::FormResize()
{
    // The left margin of the edit serves as the gap everywhere. With a gap of 8, a width of 400
    // and buttons 75 wide, the edit becomes 384 wide, bt2 goes to x 317 and bt1 to 234.
    const int gap = m_ui->ce1->x();
    const QSize client = size();
    m_ui->ce1->resize(client.width() - 2 * gap, m_ui->ce1->height());
    QPushButton* bt1 = m_ui->bt1;
    QPushButton* bt2 = m_ui->bt2;
    bt2->move(client.width() - gap - bt2->width(), client.height() - gap - bt2->height());
    bt1->move(bt2->x() - gap - bt1->width(), bt2->y());
    if (m_help) m_help->move(m_help->x(), bt2->y());
}

void TSearchFastForm::ce1KeyDown(QObject*, int& key, TShiftState)
{
    TComEdit* edit = m_ui->ce1;
    // While the list is dropped down the page keys are left to it.
    if ((key != Qt::Key_PageUp && key != Qt::Key_PageDown) || edit->DroppedDown()) return;
    const int index = HistoryStep(edit->Items(), edit->text(), key == Qt::Key_PageUp);
    if (index >= 0) edit->setText(edit->Items()[index]);
    edit->selectAll();
    // Cleared through the reference even when the history is empty, so the caller no longer sees a
    // page key.
    key = 0;
}

void TSearchFastForm::bt1Click()
{
    const QString text = m_ui->ce1->text();
    // An empty text is accepted too, but it does not touch the history.
    if (!text.isEmpty()) {
        m_ui->ce1->SetItems(AddToHistory(m_ui->ce1->Items(), text));
        SessionKnot(this).WriteString(kHistoryKey, StringsToCommaText(m_ui->ce1->Items()));
    }
    accept();
}
