/*
 * Runs operations as trees and moves them between two histories. A new operation runs first and is
 * recorded afterwards; undo and redo detach an entry, run it and on success file it in the other
 * history. The m_running stack tells which operation is at work, so one recorded meanwhile becomes
 * its child. A failed step is reversed inside TOperation, and m_damaged carries a failed reversal
 * up to the manager, which then drops both histories.
 */
#include "cuUndoRedo.h"

void TOperation::Perform(TNodePtr<TOperation> operation, TUndoRedo* undoRedo)
{
    if (undoRedo) undoRedo->Execute(std::move(operation));
    else operation->Execute(true);
}

void TOperation::Execute(bool firstTime)
{
    m_state = firstTime ? osExecuting : osRedoing;
    TNode* pending = FirstChild(); // the first child that has not run yet
    try {
        // Inside the try, so EndOperation runs even when BeginOperation raises.
        BeginOperation();
        for (; pending; pending = pending->NextSibling()) Sub(pending)->Execute(firstTime);
        // Operations that the own work starts are appended as children and have run.
        DoExecute();
    } catch (...) {
        const bool childDamaged = pending && Sub(pending)->m_damaged;
        // The failed child has dealt with its own steps, so undoing starts before it: if C of A,
        // B, C raises, B and then A are undone. With pending null the own work failed, and the
        // children are undone from the last, including those it started.
        const bool reversed = UndoBackFrom(pending ? pending->PreviousSibling() : LastChild());
        m_damaged = childDamaged || !reversed;
        EndOperation();
        throw;
    }
    EndOperation();
    m_state = osIdle;
}

void TOperation::Undo()
{
    m_state = osUndoing;
    TNode* undoing = nullptr; // the child being undone once the own work is
    bool ownUndone = false;
    try {
        BeginOperation();
        DoUndo();
        ownUndone = true;
        for (undoing = LastChild(); undoing; undoing = undoing->PreviousSibling()) Sub(undoing)->Undo();
    } catch (...) {
        // If DoUndo raised, no child was touched yet. Otherwise undoing is the child that raised:
        // with A, B, C and a failure in B, C runs again and then the own work.
        if (ownUndone) {
            const bool childDamaged = Sub(undoing)->m_damaged;
            const bool reversed = RedoForwardFrom(undoing->NextSibling());
            m_damaged = childDamaged || !reversed;
        }
        EndOperation();
        throw;
    }
    EndOperation();
    m_state = osIdle;
}

bool TOperation::UndoBackFrom(TNode* last) noexcept
{
    try {
        for (TNode* child = last; child; child = child->PreviousSibling()) Sub(child)->Undo();
        return true;
    } catch (...) {
        return false;
    }
}

bool TOperation::RedoForwardFrom(TNode* first) noexcept
{
    try {
        for (TNode* child = first; child; child = child->NextSibling()) Sub(child)->Execute(false);
        m_state = osRedoing; // the own work runs again from the data of its first run
        DoExecute();
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

void Place(TNodePtr<TOperation> operation, TNode& history, bool atFront)
{
    operation.release()->InsertInto(&history, atFront ? history.FirstChild() : nullptr);
}

} // namespace

TUndoRedo::TUndoRedo() : m_done(MakeNode<TNode>()), m_undone(MakeNode<TNode>()) {}

TUndoRedo::~TUndoRedo()
{
    Clear();
}

void TUndoRedo::Execute(TNodePtr<TOperation> operation)
{
    Run(*operation, rkFirstTime);
    const TOperationFlags flags = operation->GetFlags();
    if (flags.testFlag(ofNotUndoable)) {
        if (flags.testFlag(ofModifiesDocument)) Clear();
        operation.reset();
    } else {
        Record(std::move(operation));
    }
    Notify(urExecuted, 0, 0);
}

void TUndoRedo::Record(TNodePtr<TOperation> operation)
{
    m_undone->Clear(); // a new change cancels every redo
    // Run has already popped this operation, so the back of m_running is the one that was at work
    // when it started.
    TNode* parent = m_running.empty() ? m_done.get() : m_running.back();
    TOperation* recorded = operation.release();
    recorded->SetParent(parent);
    TNode* previous = recorded->PreviousSibling();
    if (previous && recorded->MergeWith(TOperation::Sub(previous))) recorded->Free();
}

void TUndoRedo::Undo()
{
    if (!CanUndo()) return;
    // From done A, B two undos leave undone A, B, as each entry goes to the front; redo then takes
    // A first.
    Place(RunDetached(LastDone(), rkUndo, false), *m_undone, true);
    Notify(urUndone, 0, 0);
}

void TUndoRedo::Redo()
{
    if (!CanRedo()) return;
    Place(RunDetached(NextUndone(), rkRedo, true), *m_done, false);
    Notify(urRedone, 0, 0);
}

TNodePtr<TOperation> TUndoRedo::RunDetached(TOperation* operation, TRunKind kind, bool atFront)
{
    // Read before detaching, which clears the parent; from then on detached owns the operation and
    // frees it unless it is put back.
    TNode& history = *operation->Parent();
    operation->SetParent(nullptr);
    TNodePtr<TOperation> detached(operation);
    try {
        Run(*operation, kind);
    } catch (...) {
        // A reversed failure left the document as it was, so the entry still describes it.
        if (!operation->m_damaged) Place(std::move(detached), history, atFront);
        throw;
    }
    return detached;
}

void TUndoRedo::Run(TOperation& operation, TRunKind kind)
{
    m_running.push_back(&operation);
    try {
        if (kind == rkUndo) operation.Undo();
        else operation.Execute(kind == rkFirstTime);
    } catch (...) {
        m_running.pop_back();
        // An outer operation may catch a nested failure and still succeed; the flag remembers the
        // damage until the outermost run ends.
        m_historyDamaged = m_historyDamaged || operation.m_damaged;
        if (m_running.empty() && m_historyDamaged) {
            operation.m_damaged = true; // its entry goes with the rest of the history
            DropDamagedHistory();
        }
        throw;
    }
    m_running.pop_back();
    if (operation.GetFlags().testFlag(ofModifiesDocument)) MarkModified();
    if (m_running.empty() && m_historyDamaged) DropDamagedHistory();
}

// The histories no longer describe the document, which holds part of a failed change.
void TUndoRedo::DropDamagedHistory()
{
    m_historyDamaged = false;
    Clear();
    MarkModified();
}

void TUndoRedo::Clear()
{
    m_undone->Clear();
    m_done->Clear();
    Notify(urCleared, 0, 0);
}

void TUndoRedo::SetModified(bool modified)
{
    // Notifies only on a real change, so several modifying runs in a row send one
    // urModifiedChanged.
    if (modified == m_modified) return;
    m_modified = modified;
    Notify(urModifiedChanged, 0, 0);
}
