/*
 * Reads the open table into the flags that the enabling rules test, words and enables Undo and
 * Redo from the table's history, and carries out the record commands and the Ctrl+Shift keys. The
 * functions keep no state of their own: they work on the table they are given, mostly through its
 * sources, which are the lists All, Search Results and Chosen with one of them current. Of the
 * functions offered to the window, MainActionContext, UpdateUndoRedo and FormShortCut accept a
 * null table; the commands take a reference, so their caller checks for an open table first.
 */
#include "unMainCommands.h"

#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unCardFrm.h"
#include "unGrid.h"
#include "unOptions.h"
#include "unPrintFrm.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

namespace {

enum : int {
    msgConfirmation = 2031,
    msgUndo = 2047,
    msgRedo = 2048,
    msgDeleteChosen = 3239,
    msgDeleteRecord = 3240,
};

// "Undo: <operation>", or the plain caption for an operation without one.
QString HistoryCaption(int messageId, const TOperation* operation)
{
    QString caption = LoadMessage(messageId);
    const QString name = operation ? operation->GetCaption() : QString();
    return name.isEmpty() ? caption : QStringLiteral("%1: %2").arg(caption, name);
}

// A null operation, meaning that there is nothing to undo or redo, may not run; the flags count
// only when the table is read-only.
bool MayRun(const TOperation* operation, bool readOnly)
{
    return operation && (!readOnly || !(operation->GetFlags() & ofModifiesDocument));
}

bool Writable(const TTable* table)
{
    return table && !table->ReadOnly();
}

} // namespace

TActionContext MainActionContext(const TTable* table)
{
    TActionContext context;
    context.useChoice = Options().Main().UseChoice().Value();
    // The choice option is read before this return because it holds without a table too; the other
    // fields keep their defaults, with all three lists empty.
    if (!table) return context;
    const TTableSources& sources = table->Sources();
    context.table = true;
    context.readOnly = table->ReadOnly();
    context.modified = table->UndoRedo().Modified();
    context.current = sources.CurrentRecord() != nullptr;
    context.list = sources.Current();
    context.allEmpty = sources.Sources(TTableSources::siAll).Count() == 0;
    context.foundEmpty = sources.Sources(TTableSources::siSearchResults).Count() == 0;
    context.chosenEmpty = sources.Sources(TTableSources::siChosen).Count() == 0;
    return context;
}

void UpdateUndoRedo(TMainActions& actions, const TTable* table)
{
    const TUndoRedo* history = table ? &table->UndoRedo() : nullptr;
    // The history is asked for an operation only when it can undo, so one null covers both no
    // table and nothing to undo, and gives the bare caption with a disabled action.
    const TOperation* undo = history && history->CanUndo() ? history->LastDone() : nullptr;
    const TOperation* redo = history && history->CanRedo() ? history->NextUndone() : nullptr;
    const bool readOnly = table && table->ReadOnly();
    actions["e_Undo"]->setText(HistoryCaption(msgUndo, undo));
    actions["e_Undo"]->SetEnabled(MayRun(undo, readOnly));
    actions["e_Redo"]->setText(HistoryCaption(msgRedo, redo));
    actions["e_Redo"]->SetEnabled(MayRun(redo, readOnly));
}

void AddRecords(TTable& table, Qt::KeyboardModifiers modifiers)
{
    TTableSources& sources = table.Sources();
    TRecord* copy = modifiers & Qt::ShiftModifier ? sources.CurrentRecord() : nullptr;
    // Stays -1 unless Alt is held while All is the current list, because the index counts within
    // All.
    int insertIndex = -1;
    if (modifiers & Qt::AltModifier && sources.Current() == TTableSources::siAll)
        insertIndex = sources.Sources(TTableSources::siAll).ItemIndex();
    if (AddRecordsByCard(table, copy, insertIndex) > 0) sources.SetCurrent(TTableSources::siAll);
}

void DeleteCurrentRecord(TTable& table)
{
    TRecord* record = table.Sources().CurrentRecord();
    if (!record) return;
    if (Options().Flip().RecordsDeleteConfirmation().Value()) {
        const QString text = record->Caption() + QStringLiteral("\n\n") + LoadMessage(msgDeleteRecord);
        if (ShowMessageBox(text, LoadMessage(msgConfirmation), mbOKCancel | mbIconWarning) != idOK) return;
    }
    table.DeleteRecord(*record);
}

void DeleteChosenRecords(TTable& table)
{
    const TRecords& chosen = table.Sources().Sources(TTableSources::siChosen);
    const QString text = LoadMessage(msgDeleteChosen).replace(QLatin1String("%s"), IntToStrGrouped(chosen.Count()));
    if (ShowMessageBox(text, LoadMessage(msgConfirmation), mbYesNo | mbIconWarning) == idYes)
        table.DeleteRecords(chosen);
}

void ShowInAll(TTable& table)
{
    TTableSources& sources = table.Sources();
    const TRecord* record = sources.CurrentRecord();
    if (!record) return;
    TRecords& all = sources.Sources(TTableSources::siAll);
    // The record is looked up again in All, as its place in the current list is a different one,
    // and selected there before All becomes current.
    all.SetItemIndex(all.IndexOf(record));
    sources.SetCurrent(TTableSources::siAll);
}

void ToggleChoice(TTable& table)
{
    TRecords* list = table.Sources().CurrentRecords();
    const TRecord* record = table.Sources().CurrentRecord();
    if (!list || !record) return;
    // Read before the status changes, so the step counts from the old place: with index 4 current
    // the list goes to 5, wherever the change left it.
    const int index = list->ItemIndex();
    table.ChangeRecordsStatus(rsToggleChosen, record, nullptr);
    list->SetItemIndex(index + 1);
}

bool FormShortCut(TTable* table, int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::ShiftModifier) || !table) return false;
    const bool chosenMode = modifiers & Qt::AltModifier;
    const int list = table->Sources().Current();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!Writable(table)) return false;
        // The third argument is true for the downward keys and the fourth tells Home and End from
        // the arrows: End gives true and true, Up gives false and false.
        table->MoveRecords(list, chosenMode, key == Qt::Key_Down || key == Qt::Key_End,
                           key == Qt::Key_Home || key == Qt::Key_End);
        return true;
    case Qt::Key_A:
        // The key counts as handled even when the table has no TGrid to fit.
        if (auto* grid = dynamic_cast<TGrid*>(table->Grid())) grid->FitAllColumns();
        return true;
    case Qt::Key_P: {
        TRecord* record = table->Sources().CurrentRecord();
        if (!record) return false;
        ExecutePrintRecord(*record, table->Sources().Columns(), table->GetDisplayName());
        return true;
    }
    case Qt::Key_S:
        if (!Writable(table)) return false;
        table->SortWithoutColumn(list);
        return true;
    default:
        return false;
    }
}
