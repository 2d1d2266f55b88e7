/*
 * Lets the search manager reach the real dialogs through one object that installs itself when made
 * and clears the installation when destroyed. Only one should therefore live at a time, as the end
 * of either would uninstall both.
 */
#include "unSearchDialogs.h"

#include "baComEdit.h"
#include "unCardFrm.h"
#include "unSearchExFrm.h"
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
    // Cancelling leaves the caller's text as it was.
    if (form.exec() != QDialog::Accepted) return false;
    text = form.ce1()->text();
    return true;
}

bool TQtSearchDialogs::ExecuteAdvancedSearch(TTableSources& sources, std::unique_ptr<TSearch>& search)
{
    TSearchExForm form(QApplication::activeWindow());
    form.Setup(sources);
    if (form.exec() != QDialog::Accepted || !form.Search()) return false;
    search = form.TakeSearch();
    return true;
}
