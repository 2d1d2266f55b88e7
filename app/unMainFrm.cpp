#include "unMainFrm.h"

#include "baExceptionGuard.h"
#include "cuKnot.h"
#include "unForms.h"
#include "unGlobal.h"
#include "unOptions.h"

#include <QDir>
#include <QPalette>

namespace {

const QString kOptionsKnot = QStringLiteral("Options");

// The toolbar's buttons when the settings name none; an empty entry is a separator.
const QStringList kDefaultToolItems = {
    QStringLiteral("f_New"),  QStringLiteral("f_Open"),    QStringLiteral("f_Save"),     QString(),
    QStringLiteral("r_Add"),  QStringLiteral("r_Delete"),  QStringLiteral("r_FindFast"), QString(),
    QStringLiteral("t_Table"), QString(),                  QStringLiteral("t_Options"),
};

} // namespace

TMainForm::TMainForm() : pn1(new QWidget(this))
{
    setObjectName(QStringLiteral("MainForm"));
    pn1->setObjectName(QStringLiteral("pn1"));
    pn1->setAutoFillBackground(true);
    pn1->setBackgroundRole(QPalette::Dark); // the application work space
    setCentralWidget(pn1);
    resize(800, 600);
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::FormCreate()
{
    // A failure here is shown, and the program starts with what was read.
    Guard([this] { LoadOptions(); });
    UpdateCaption();
}

// The options element is emptied once read: the options write it anew at exit, so the file
// keeps only what they write then.
void TMainForm::LoadOptions()
{
    TKnot* options = Global().Settings()->GetKnot(kOptionsKnot);
    Options().LoadFromKnot(*options);
    options->TNode::Clear();
    TStringListProperty& toolItems = Options().Tools().Items();
    toolItems.DefaultList() = kDefaultToolItems;
    if (toolItems.Value().isEmpty()) toolItems.SetValue(kDefaultToolItems);
    ReadFormPlacement(*GetFormSessionKnot(this), this);
    const QStringList& workDirs = Options().Main().WorkDir().Value();
    if (!workDirs.isEmpty()) QDir::setCurrent(workDirs.first());
}

void TMainForm::FormDestroy()
{
    Guard([this] { SaveState(); });
}

void TMainForm::SaveState()
{
    if (!Options().Search().StoreQuickSearchHistory().Value())
        GetFormSessionKnot(QStringLiteral("SearchFastForm"))->WriteString(QStringLiteral("History"), QString());
    WriteFormPlacement(*GetFormSessionKnot(this), this);
    Options().SaveToKnot(*Global().Settings()->GetKnot(kOptionsKnot));
}

void TMainForm::UpdateCaption()
{
    setWindowTitle(Global().ApplicationTitle());
}
