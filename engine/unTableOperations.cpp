/*
 * Carries out table changes so that each can be undone and redone: columns added, deleted, moved,
 * shown or resized, settings trees loaded, the password replaced. Run hands an operation to the
 * table's undo manager; the base class then notes the current record of three lists, calls the
 * operation's own step, and on undo reverses that step before it puts the current records back.
 * Columns are looked up by position each time, so a position is right only while undo and redo run
 * in strict order.
 */
#include "unTableOperations.h"

#include "baException.h"
#include "cuLocalization.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <memory>

namespace {

constexpr int msgLastRealColumn = 3058;

} // namespace

// ---- TTableOperation ----

void TTableOperation::Run(TNodePtr<TTableOperation> operation)
{
    // Fetched before the move: once the operation is handed over, the pointer can no longer be
    // used to reach the table.
    TUndoRedo* undoRedo = &operation->Table().UndoRedo();
    TOperation::Perform(std::move(operation), undoRedo);
}

void TTableOperation::DoExecute()
{
    TOperation::DoExecute();
    // Noted before the own work and, unlike the undo data, anew at each redo, so undo returns to
    // the records that were current just before the latest run.
    for (int i = 0; i < 3; ++i) m_savedIndexes[size_t(i)] = Sources().Sources(i).ItemIndex();
    DoTableExecute();
}

void TTableOperation::DoUndo()
{
    TOperation::DoUndo();
    DoTableUndo();
    for (int i = 0; i < 3; ++i) Sources().Sources(i).SetItemIndex(m_savedIndexes[size_t(i)]);
}

TTableSources& TTableOperation::Sources() const
{
    return m_table.Sources();
}

TRecords& TTableOperation::All() const
{
    return m_table.Sources().All();
}

TColumns& TTableOperation::Columns() const
{
    return m_table.Sources().Columns();
}

TColumn* TTableOperation::ColumnAt(int position) const
{
    // With 3 columns, positions 0 to 2 pass, while -1 and 3 raise.
    if (position < 0 || position >= Columns().Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(position));
    return Columns()[position];
}

// ---- Columns ----

void TTableAddColumnOperation::DoTableExecute()
{
    auto column = std::make_unique<TColumn>(m_isVirtual);
    column->SetCaption(Columns().UniqueCaption(m_isVirtual));
    column->SetOwner(&Columns()); // a full list raises and the column is freed here
    // The position is read only once the column is in the list; added to 5 columns, it is 5, and
    // undo deletes the column there.
    m_position = column.release()->Position();
}

void TTableAddColumnOperation::DoTableUndo()
{
    delete ColumnAt(m_position);
}

void TTableDeleteColumnOperation::DoTableExecute()
{
    TColumn* column = ColumnAt(m_position);
    // A table without real columns could not be read back: its ".gg" would hold a column
    // count that the reader refuses.
    if (column->IsReal() && Columns().RealCount() == 1) throw Exception(LoadMessage(msgLastRealColumn));
    if (FirstTime()) {
        m_isVirtual = column->IsVirtual();
        m_settings = MakeNode<TKnot>();
        column->SaveToKnot(*m_settings);
        // A virtual column gets its values from formulas, so its settings are enough to restore
        // it.
        if (column->IsReal()) {
            TFieldValuesBuilder values;
            for (const TRecord* record : All()) {
                values.Append(record->Values().Value(column->DataIndex()));
                values.EndValue();
            }
            m_values = values.Build();
        }
    }
    delete column; // the records lose their values of the column
}

void TTableDeleteColumnOperation::DoTableUndo()
{
    // The kind is kept apart from the settings because the constructor needs it before they are
    // loaded.
    auto restored = std::make_unique<TColumn>(m_isVirtual);
    restored->LoadFromNode(*m_settings);
    restored->SetOwner(&Columns());
    TColumn* column = restored.release();
    // The column joins at the end and is then moved back: number 1 of 4 returns at position 3 and
    // goes to 1.
    column->SetIndex(m_position);
    if (column->IsVirtual()) return;
    TRecords& all = All();
    // Values and records are matched by index alone, so "All" must have the order it had when the
    // values were taken.
    for (int i = 0; i < all.Count() && i < m_values.Count(); ++i) all[i]->SetField(*column, m_values.Value(i));
    MsgSender().Send(&all, msgRecordsEdited);
}

void TTableMoveColumnOperation::DoTableExecute()
{
    TColumn* column = ColumnAt(m_oldPosition);
    ColumnAt(m_newPosition); // checked before anything moves
    column->SetIndex(m_newPosition);
}

void TTableMoveColumnOperation::DoTableUndo()
{
    // The column now stands at the new position: a move from 1 to 4 is reversed by taking column 4
    // to 1.
    ColumnAt(m_newPosition)->SetIndex(m_oldPosition);
}

void TTableSetColumnVisibleOperation::DoTableExecute()
{
    if (FirstTime()) m_oldVisible = ColumnAt(m_position)->Visible();
    Apply(m_visible);
}

void TTableSetColumnVisibleOperation::DoTableUndo()
{
    Apply(m_oldVisible);
}

void TTableSetColumnVisibleOperation::Apply(bool visible)
{
    ColumnAt(m_position)->SetVisible(visible);
    // Sent here so that execution, undo and redo all announce the change.
    MsgSender().Send(&Columns(), msgColumnsVisibleChanged);
}

void TTableSetColumnWidthOperation::DoTableExecute()
{
    TColumn* column = ColumnAt(m_position);
    if (FirstTime()) m_oldWidth = column->Width();
    column->SetWidth(m_width);
}

void TTableSetColumnWidthOperation::DoTableUndo()
{
    ColumnAt(m_position)->SetWidth(m_oldWidth);
}

// ---- Whole settings trees ----

void TTableSettingsOperation::DoTableExecute()
{
    // The old state must be saved before the new one is loaded over it; a redo skips this and
    // loads the same new tree again.
    if (FirstTime()) SaveState(*m_oldState);
    LoadState(*m_newState);
}

void TTableSettingsOperation::DoTableUndo()
{
    LoadState(*m_oldState);
}

void TTableSetCardDesignOperation::SaveState(TKnot& state)
{
    Table().CardDesign().SaveToKnot(state);
}

void TTableSetCardDesignOperation::LoadState(const TKnot& state)
{
    Table().CardDesign().LoadFromKnot(state);
}

void TTableSetColumnPropertiesOperation::SaveState(TKnot& state)
{
    // At the first execution a bad position raises here, before any setting has changed.
    ColumnAt(m_position)->SaveToKnot(state);
}

void TTableSetColumnPropertiesOperation::LoadState(const TKnot& state)
{
    ColumnAt(m_position)->LoadFromNode(state);
}

void TTableSetTableOptionsOperation::SaveState(TKnot& state)
{
    Table().Options().SaveToKnot(state);
}

void TTableSetTableOptionsOperation::LoadState(const TKnot& state)
{
    Table().Options().LoadFromKnot(state);
}

// ---- Password ----

void TTablePasswordOperation::DoTableExecute()
{
    // Read before StorePassword replaces it; afterwards the table would return the new password
    // and undo would change nothing.
    if (FirstTime()) m_oldPassword = TSecretText(QStringView(Table().Password()));
    Table().StorePassword(m_password.Text());
}

void TTablePasswordOperation::DoTableUndo()
{
    Table().StorePassword(m_oldPassword.Text());
}
