/*
 * Runs the modal question about unsaved changes behind an object that can be replaced.
 * AskSaveChanges puts the table's name into the message and hands it to whatever SaveQuestion
 * returns, which is the object given to SetSaveQuestion or else the built-in one that opens the
 * form. The form stores its answer before it closes, and the caller reads that answer once exec
 * has returned.
 */
#include "unSaveQuestionFrm.h"

#include "ui_unSaveQuestionFrm.h"

#include "baExceptionGuard.h"
#include "baQtUserInterface.h"
#include "cuLocalization.h"
#include "unForms.h"
#include "unGlobal.h"

#include <QApplication>
#include <QPushButton>

namespace {

constexpr int msgSave = 2028;
constexpr int msgDontSave = 2029;
constexpr int msgCancel = 2024;
constexpr int msgSaveChanges = 2073;
// The heading stands out from ordinary text by size, as a question that needs an answer.
constexpr double kHeadingScale = 1.25;

class TDialogSaveQuestion : public TSaveQuestion {
public:
    TMsgBoxResult Ask(const QString& question) override
    {
        TSaveQuestionForm form(question, QApplication::activeWindow());
        TArrowWhileModal arrow; // the question may come while a command keeps the busy cursor
        // The result of exec is not used: Save and Do not Save both end in accept, so only Answer
        // tells them apart.
        form.exec();
        return form.Answer();
    }
};

TDialogSaveQuestion g_dialogQuestion;
TSaveQuestion* g_question = nullptr;

} // namespace

TSaveQuestionForm::TSaveQuestionForm(const QString& question, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SaveQuestionForm>())
{
    m_ui->setupUi(this);
    SetFormBorderStyle(this, TFormPlacement::bsDialog);
    setWindowTitle(Global().ApplicationTitle());
    m_ui->pnContent->setBackgroundRole(QPalette::Base);
    QFont heading = font();
    // A form font of 10 pt gives a heading of 12.5 pt.
    heading.setPointSizeF(heading.pointSizeF() * kHeadingScale);
    m_ui->lbQuestion->setFont(heading);
    m_ui->lbQuestion->setText(question);
    m_ui->btSave->setText(LoadMessage(msgSave));
    m_ui->btDontSave->setText(LoadMessage(msgDontSave));
    m_ui->btCancel->setText(LoadMessage(msgCancel));
    connect(m_ui->btSave, &QPushButton::clicked, this, Guarded([this] { Close(idYes); }));
    connect(m_ui->btDontSave, &QPushButton::clicked, this, Guarded([this] { Close(idNo); }));
    // Needs no Close: m_answer starts as idCancel and reject leaves it so.
    connect(m_ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->btSave->setFocus();
    // Must stay last, since the size hint depends on the texts and the heading font set above.
    setFixedSize(sizeHint());
}

TSaveQuestionForm::~TSaveQuestionForm() = default;

QLabel* TSaveQuestionForm::lbQuestion() const
{
    return m_ui->lbQuestion;
}

QPushButton* TSaveQuestionForm::btSave() const
{
    return m_ui->btSave;
}

QPushButton* TSaveQuestionForm::btDontSave() const
{
    return m_ui->btDontSave;
}

QPushButton* TSaveQuestionForm::btCancel() const
{
    return m_ui->btCancel;
}

void TSaveQuestionForm::Close(TMsgBoxResult answer)
{
    m_answer = answer;
    accept();
}

TSaveQuestion& SaveQuestion()
{
    return g_question ? *g_question : g_dialogQuestion;
}

void SetSaveQuestion(TSaveQuestion* question)
{
    g_question = question;
}

TMsgBoxResult AskSaveChanges(const QString& displayName)
{
    return SaveQuestion().Ask(LoadMessageFmt(msgSaveChanges, {displayName}));
}
