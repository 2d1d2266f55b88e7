#pragma once

#include "cuNode.h"

#include <QFlags>
#include <QString>

#include <vector>

class TUndoRedo;

enum TOperationFlag : quint32 {
    // Running the operation in any direction marks the document modified.
    ofModifiesDocument = 0x1,
    // The operation is run and then dropped instead of being recorded; when it also modifies
    // the document, both histories are dropped with it.
    ofNotUndoable = 0x2,
};
Q_DECLARE_FLAGS(TOperationFlags, TOperationFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOperationFlags)

enum TOperationState : quint8 { osIdle = 0, osExecuting = 1, osUndoing = 2, osRedoing = 3 };

// One change of a document that knows how to do and undo itself. Its children are the
// sub-operations that were started while it ran, in the order in which they ran.
//
// Execute and Undo are all or nothing: when a step fails, the steps of the same call that
// had completed are reversed (children undone, or redone, in the opposite order) before
// the exception passes on, so the document is left as it was before the call.
class TOperation : public TNode {
public:
    // Makes the operation run through the manager, or, without one, runs it once (first
    // time) and drops it, also when it raises.
    static void Perform(TNodePtr<TOperation> operation, TUndoRedo* undoRedo);

    // First time or redo: the children in order, then the own work.
    void Execute(bool firstTime);
    // The mirror of Execute: the own work is undone first, then the children last to first.
    void Undo();

    TOperationState State() const { return m_state; }

    // The text of the Undo and Redo commands.
    virtual QString GetCaption() const { return {}; }
    virtual TOperationFlags GetFlags() const { return ofModifiesDocument; }
    // Whether this new operation was absorbed into `previous`, its predecessor in the history.
    virtual bool MergeWith(TOperation* previous) { return false; }

protected:
    // Brackets every execution and undo; EndOperation also runs when the call failed.
    virtual void EndOperation() {}
    virtual void BeginOperation() {}
    virtual void DoExecute() {}
    virtual void DoUndo() {}

private:
    friend class TUndoRedo;

    static TOperation* Sub(TNode* node) { return static_cast<TOperation*>(node); }
    // Reversals after a failed step; false when one of them raised as well.
    static bool UndoBackFrom(TNode* last) noexcept;
    bool RedoForwardFrom(TNode* first) noexcept;

    TOperationState m_state = osIdle;
    // A reversal failed (here or in a child): the document holds part of a change.
    bool m_damaged = false;
};

// Runs operations, keeps the histories of done and undone operations and the document's
// modified flag. Notifies with the TUndoRedoNotify codes.
class TUndoRedo : public TItfObject {
public:
    enum TUndoRedoNotify : NativeInt {
        urExecuted = 1,        // an operation was executed (recorded, merged or dropped)
        urUndone = 2,
        urRedone = 3,
        urModifiedChanged = 4, // either way
        urCleared = 6,         // both histories were dropped (also when already empty)
    };

    TUndoRedo();
    ~TUndoRedo() override;

    // Runs the operation for the first time and records it: in the done history, or as the
    // last child of the operation that is running, so that it is undone with it.
    void Execute(TNodePtr<TOperation> operation);
    // Nothing happens when there is nothing to undo / redo.
    void Undo();
    void Redo();
    void Clear();

    bool CanUndo() const { return m_done->FirstChild() != nullptr; }
    bool CanRedo() const { return m_undone->FirstChild() != nullptr; }
    // What Undo / Redo would run; null when nothing.
    TOperation* LastDone() const { return TOperation::Sub(m_done->LastChild()); }
    TOperation* NextUndone() const { return TOperation::Sub(m_undone->FirstChild()); }

    bool Modified() const { return m_modified; }
    void SetModified(bool modified);
    void MarkModified() { SetModified(true); }
    void ResetModified() { SetModified(false); }

private:
    enum TRunKind { rkFirstTime, rkUndo, rkRedo };

    void Run(TOperation& operation, TRunKind kind);
    void Record(TNodePtr<TOperation> operation);
    // Runs an operation of a history outside it; when the run fails but was reversed, the
    // operation goes back to its place (the front or the end of that history).
    TNodePtr<TOperation> RunDetached(TOperation* operation, TRunKind kind, bool atFront);
    void DropDamagedHistory();

    TNodePtr<TNode> m_done;
    TNodePtr<TNode> m_undone;
    bool m_modified = false;
    // The operations that run, innermost last. None of them stands in a history meanwhile,
    // so dropping the histories never frees a running operation.
    std::vector<TOperation*> m_running;
    // A failed run could not be reversed; the histories go when the outermost run ends.
    bool m_historyDamaged = false;
};
