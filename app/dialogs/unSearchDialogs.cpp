#include "unSearchDialogs.h"

#include "baComEdit.h"
#include "unCardFrm.h"
#include "unSearchFastFrm.h"

#include <QApplication>

TQtSearchDialogs::TQtSearchDialogs()
{
    SetSearchDialogs(this);
}

TQtSearchDialogs::~TQtSearchDialogs()
{
    SetSearchDialogs(nullptr);
}

bool TQtSearchDialogs::EditSearchValuesByCard(TRecords& records, QStringList& values)
{
    return ExecuteSearchCard(records, values);
}

bool TQtSearchDialogs::ExecuteQuickSearch(QString& text)
{
    TSearchFastForm form(QApplication::activeWindow());
    form.ce1()->setText(text);
    if (form.exec() != QDialog::Accepted) return false;
    text = form.ce1()->text();
    return true;
}

// The advanced search wizard is not part of the program yet; until it is, the advanced search
// is cancelled as in a run without windows.
bool TQtSearchDialogs::ExecuteAdvancedSearch(TTableSources&, std::unique_ptr<TSearch>&)
{
    return false;
}
