/*
 * Drives an undo and redo manager with small operations that append their names to a test
 * document. A test executes operations through the manager, then compares the document's items,
 * the step log, the captions in both histories, the notification codes and the number of
 * operations still alive. Operations started inside another one's run become its children.
 * Failures are raised on demand by naming a step. The document and the code recorder are declared
 * before the manager, because its destruction still destroys operations and sends a code.
 */
#include "cuUndoRedo.h"

#include "baException.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

namespace {

// A document of named items that operations append, and a log of every step they take.
struct TDoc {
    QStringList items;
    QStringList log;
    QSet<QString> failing; // steps ("do A", "undo A") that raise
    // Raised by an operation's constructor and lowered by its destructor, so a leak shows as a
    // count that is too high.
    int alive = 0;

    // Raises before it logs, and the operations touch the items only after this call. A failing
    // step therefore leaves neither a log entry nor a changed item.
    void Step(const QString& step)
    {
        if (failing.contains(step)) throw Exception(step + " failed");
        log.append(step);
    }
};

// Appends its name to the document. Its first execution may start further operations
// through the manager, before its own work.
class TAppend : public TOperation {
public:
    TAppend(TDoc& doc, QString name, TOperationFlags flags = ofModifiesDocument)
        : m_doc(doc), m_name(std::move(name)), m_flags(flags)
    {
        ++m_doc.alive;
    }
    ~TAppend() override { --m_doc.alive; }

    // Called only while the state is osExecuting. A redo replays the recorded children, so
    // starting them again there would duplicate them.
    std::function<void()> duringFirstRun;
    std::function<void()> duringRedo;
    bool mergeWithPrevious = false;

    QString GetCaption() const override { return m_name; }
    TOperationFlags GetFlags() const override { return m_flags; }
    // Ignores the operation it is offered and just gives the preset answer; true makes the manager
    // drop the new operation.
    bool MergeWith(TOperation*) override { return mergeWithPrevious; }

protected:
    void BeginOperation() override { m_doc.log.append("begin " + m_name); }
    void EndOperation() override { m_doc.log.append("end " + m_name); }
    void DoExecute() override
    {
        // The hooks run before the operation's own step, which is why the names of sub-operations
        // come before the parent's name in the items.
        if (State() == osExecuting && duringFirstRun) duringFirstRun();
        if (State() == osRedoing && duringRedo) duringRedo();
        m_doc.Step("do " + m_name);
        m_doc.items.append(m_name);
    }
    void DoUndo() override
    {
        m_doc.Step("undo " + m_name);
        // The operation must find its own name last, so every undo also checks that changes are
        // taken back in reverse order.
        EXPECT_EQ(m_doc.items.takeLast(), m_name);
    }

private:
    TDoc& m_doc;
    QString m_name;
    TOperationFlags m_flags;
};

TNodePtr<TAppend> Op(TDoc& doc, const QString& name, TOperationFlags flags = ofModifiesDocument)
{
    return MakeNode<TAppend>(doc, name, flags);
}

// Records the notification codes of a manager.
struct TCodes {
    QList<NativeInt> codes;
    void Handle(TItfObject*, NativeInt code, NativeInt, NativeInt) { codes.append(code); }
    // The handler is bound to this recorder's address, so the recorder has to outlive the manager.
    void Watch(TUndoRedo& undoRedo) { undoRedo.AddNotifyEvent(TItfNotifyEvent::Make<&TCodes::Handle>(this)); }
    // Empties the list, so the next check sees only the codes sent since this one.
    QList<NativeInt> Take() { return std::exchange(codes, {}); }
};

QStringList Captions(TNode* first)
{
    QStringList captions;
    for (TNode* node = first; node; node = node->NextSibling()) captions.append(static_cast<TOperation*>(node)->GetCaption());
    return captions;
}

// Walks back from the latest done operation and prepends, which gives the captions oldest first.
QStringList Done(const TUndoRedo& undoRedo)
{
    QStringList captions;
    for (TNode* node = undoRedo.LastDone(); node; node = node->PreviousSibling())
        captions.prepend(static_cast<TOperation*>(node)->GetCaption());
    return captions;
}

// Starts at the operation the next redo would run, so the captions come in redo order.
QStringList Undone(const TUndoRedo& undoRedo)
{
    return Captions(undoRedo.NextUndone());
}

// A with two sub-operations B and C that its first run starts through the manager.
TNodePtr<TAppend> Group(TDoc& doc, TUndoRedo& undoRedo)
{
    auto a = Op(doc, "A");
    // The lambda holds references, so the document and the manager must still exist when A runs
    // for the first time.
    a->duringFirstRun = [&doc, &undoRedo] {
        undoRedo.Execute(Op(doc, "B"));
        undoRedo.Execute(Op(doc, "C"));
    };
    return a;
}

} // namespace

// After A and B are undone, one redo brings A back, and executing C then destroys the waiting B.
// The two operations left alive are A and C.
TEST(UndoRedo, HistoriesMoveBetweenUndoAndRedo)
{
    TDoc doc;
    TUndoRedo undoRedo;
    EXPECT_FALSE(undoRedo.CanUndo());
    EXPECT_EQ(undoRedo.LastDone(), nullptr);
    undoRedo.Undo(); // nothing to undo or redo: nothing happens
    undoRedo.Redo();
    undoRedo.Execute(Op(doc, "A"));
    undoRedo.Execute(Op(doc, "B"));
    undoRedo.Undo();
    undoRedo.Undo();
    EXPECT_FALSE(undoRedo.CanUndo());
    EXPECT_EQ(Undone(undoRedo), QStringList({"A", "B"}));
    EXPECT_TRUE(doc.items.isEmpty());

    undoRedo.Redo();
    EXPECT_EQ(doc.items, QStringList({"A"}));
    EXPECT_EQ(undoRedo.LastDone()->GetCaption(), "A");
    EXPECT_EQ(undoRedo.NextUndone()->GetCaption(), "B");

    undoRedo.Execute(Op(doc, "C")); // cancels the redo of B
    EXPECT_FALSE(undoRedo.CanRedo());
    EXPECT_EQ(Done(undoRedo), QStringList({"A", "C"}));
    EXPECT_EQ(doc.alive, 2);
}

// Code 4 accompanies a change of the modified flag and comes before the 1 of a run, the 2 of an
// undo or the 3 of a redo. In {4, 4, 2} the first 4 is the reset, the second reset adds nothing,
// and the undo sets the flag again before its own 2.
TEST(UndoRedo, NotificationCodesAndModifiedFlag)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    codes.Watch(undoRedo);

    undoRedo.Execute(Op(doc, "A"));
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 1}));
    EXPECT_TRUE(undoRedo.Modified());

    undoRedo.ResetModified(); // saved
    undoRedo.ResetModified(); // no change, no code
    undoRedo.Undo();
    EXPECT_TRUE(undoRedo.Modified()) << "undoing back to the saved state still modifies";
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 4, 2}));

    undoRedo.ResetModified();
    undoRedo.Redo();
    EXPECT_TRUE(undoRedo.Modified());
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 4, 3}));

    // An operation that does not modify the document leaves the flag alone.
    undoRedo.ResetModified();
    codes.Take();
    undoRedo.Execute(Op(doc, "View", {}));
    undoRedo.Undo();
    EXPECT_FALSE(undoRedo.Modified());
    EXPECT_EQ(codes.Take(), QList<NativeInt>({1, 2}));

    undoRedo.Clear();
    undoRedo.Clear(); // empty histories still notify
    EXPECT_EQ(codes.Take(), QList<NativeInt>({6, 6}));
    EXPECT_FALSE(undoRedo.Modified()) << "clearing keeps the flag";
    EXPECT_EQ(doc.alive, 0);
}

// The effect of N stays in the items in both cases. Without ofModifiesDocument both histories
// remain usable. With it they no longer fit the document, since undoing A would find N as the last
// item, so they are dropped with code 6 before N's code 1. No 4 appears because A and B have
// already set the flag.
TEST(UndoRedo, NotUndoableOperationsAreDroppedAfterTheirRun)
{
    struct Case {
        TOperationFlags flags;
        bool historiesDropped;
    } cases[] = {
        {ofNotUndoable, false},
        {ofNotUndoable | ofModifiesDocument, true},
    };
    for (const Case& c : cases) {
        TDoc doc;
        TCodes codes;
        TUndoRedo undoRedo;
        undoRedo.Execute(Op(doc, "A"));
        undoRedo.Execute(Op(doc, "B"));
        undoRedo.Undo();
            codes.Watch(undoRedo);

        undoRedo.Execute(Op(doc, "N", c.flags));
        EXPECT_EQ(doc.items, QStringList({"A", "N"}));
        EXPECT_EQ(doc.alive, c.historiesDropped ? 0 : 2);
        EXPECT_EQ(undoRedo.CanUndo(), !c.historiesDropped);
        EXPECT_EQ(undoRedo.CanRedo(), !c.historiesDropped) << "a dropped operation cancels no redo";
        EXPECT_EQ(codes.Take(), c.historiesDropped ? QList<NativeInt>({6, 1}) : QList<NativeInt>({1}));
    }
}

// B sends its own 1 although no entry for it remains, and no second 4 follows because A has
// already set the flag.
TEST(UndoRedo, MergedOperationIsDroppedButNotified)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    codes.Watch(undoRedo);
    undoRedo.Execute(Op(doc, "A"));
    auto b = Op(doc, "B");
    b->mergeWithPrevious = true;
    undoRedo.Execute(std::move(b));
    EXPECT_EQ(Done(undoRedo), QStringList({"A"}));
    EXPECT_EQ(doc.alive, 1);
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 1, 1}));
}

// The three 1 codes stand for the runs of B, C and A. Undo reverses the parent's step first and
// then the children from last to first; redo runs the children in order and then the parent. Both
// follow from the item order B, C, A. The begin and end of A enclose the steps of its children.
TEST(UndoRedo, OperationsStartedDuringARunAreGrouped)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    codes.Watch(undoRedo);
    undoRedo.Execute(Group(doc, undoRedo));
    EXPECT_EQ(Done(undoRedo), QStringList({"A"}));
    EXPECT_EQ(Captions(undoRedo.LastDone()->FirstChild()), QStringList({"B", "C"}));
    EXPECT_EQ(doc.items, QStringList({"B", "C", "A"}));
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 1, 1, 1}));

    doc.log.clear();
    undoRedo.Undo();
    EXPECT_EQ(doc.log, QStringList({"begin A", "undo A", "begin C", "undo C", "end C", "begin B", "undo B",
                                    "end B", "end A"}));
    EXPECT_TRUE(doc.items.isEmpty());

    doc.log.clear();
    undoRedo.Redo();
    EXPECT_EQ(doc.log, QStringList({"begin A", "begin B", "do B", "end B", "begin C", "do C", "end C",
                                    "do A", "end A"}));
    EXPECT_EQ(doc.items, QStringList({"B", "C", "A"}));
    EXPECT_EQ(undoRedo.LastDone()->State(), osIdle);
}

TEST(UndoRedo, OperationStartedDuringARedoJoinsIt)
{
    // Recording the new operation drops the redo history, which must not take the operation
    // being redone with it.
    TDoc doc;
    TUndoRedo undoRedo;
    auto a = Op(doc, "A");
    // S starts before A's own step, so the items become S, A. It is recorded as a child of A, not
    // as an entry of its own, and the waiting redo of B is lost.
    a->duringRedo = [&] { undoRedo.Execute(Op(doc, "S")); };
    undoRedo.Execute(std::move(a));
    undoRedo.Execute(Op(doc, "B"));
    undoRedo.Undo();
    undoRedo.Undo();
    undoRedo.Redo();
    EXPECT_EQ(Done(undoRedo), QStringList({"A"}));
    EXPECT_EQ(Captions(undoRedo.LastDone()->FirstChild()), QStringList({"S"}));
    EXPECT_FALSE(undoRedo.CanRedo());
    EXPECT_EQ(doc.items, QStringList({"S", "A"}));
}

// Y waits for redo and the flag is reset before F runs, so a cancelled redo, a set flag or a stray
// code would show. The two operations alive at the end are X and Y; F has been destroyed.
TEST(UndoRedo, FailedFirstRunIsNotRecordedAndLeavesTheDocument)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    undoRedo.Execute(Op(doc, "X"));
    undoRedo.Execute(Op(doc, "Y"));
    undoRedo.Undo();
    undoRedo.ResetModified();
    codes.Watch(undoRedo);

    doc.failing = {"do F"};
    EXPECT_THROW(undoRedo.Execute(Op(doc, "F")), Exception);
    EXPECT_EQ(doc.items, QStringList({"X"}));
    EXPECT_EQ(Done(undoRedo), QStringList({"X"}));
    EXPECT_EQ(Undone(undoRedo), QStringList({"Y"})) << "the redo history stays";
    EXPECT_FALSE(undoRedo.Modified());
    EXPECT_TRUE(codes.Take().isEmpty());
    EXPECT_EQ(doc.alive, 2);
}

TEST(UndoRedo, FailedOperationUndoesItsSubOperations)
{
    TDoc doc;
    TUndoRedo undoRedo;
    undoRedo.Execute(Op(doc, "X"));
    doc.failing = {"do A"};
    // Drops the steps of X, so the log compared below starts with A.
    doc.log.clear();
    EXPECT_THROW(undoRedo.Execute(Group(doc, undoRedo)), Exception);
    EXPECT_EQ(doc.items, QStringList({"X"}));
    EXPECT_EQ(doc.log, QStringList({"begin A", "begin B", "do B", "end B", "begin C", "do C", "end C", "begin C",
                                    "undo C", "end C", "begin B", "undo B", "end B", "end A"}))
        << "the completed sub-operations are undone, last first, inside the bracket";
    EXPECT_EQ(Done(undoRedo), QStringList({"X"}));
    // Only X is left: A and its two completed children are destroyed after the rollback.
    EXPECT_EQ(doc.alive, 1);
}

// The rows stop the redo at different depths: after "do C" fails only B has to be taken back,
// after "do A" fails both C and B. A stays redoable each time, so the second row can start from
// the same state and the last redo succeeds.
TEST(UndoRedo, FailedRedoLeavesDocumentAndHistories)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    undoRedo.Execute(Group(doc, undoRedo));
    undoRedo.Undo();
    codes.Watch(undoRedo);

    for (const char* failing : {"do C", "do A"}) {
        doc.failing = {failing};
        EXPECT_THROW(undoRedo.Redo(), Exception) << failing;
        EXPECT_TRUE(doc.items.isEmpty()) << failing;
        EXPECT_EQ(Undone(undoRedo), QStringList({"A"}));
        EXPECT_FALSE(undoRedo.CanUndo());
    }
    EXPECT_TRUE(codes.Take().isEmpty());

    doc.failing.clear();
    undoRedo.Redo();
    EXPECT_EQ(doc.items, QStringList({"B", "C", "A"}));
}

// "undo A" fails before anything has changed. "undo B" fails when A and C are already taken back,
// so C and then A must be done again to restore X, B, C, A. Y keeps waiting for redo throughout.
TEST(UndoRedo, FailedUndoLeavesDocumentAndHistories)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    undoRedo.Execute(Op(doc, "X"));
    undoRedo.Execute(Group(doc, undoRedo));
    undoRedo.Execute(Op(doc, "Y"));
    undoRedo.Undo();
    codes.Watch(undoRedo);

    for (const char* failing : {"undo A", "undo B"}) {
        doc.failing = {failing};
        EXPECT_THROW(undoRedo.Undo(), Exception) << failing;
        EXPECT_EQ(doc.items, QStringList({"X", "B", "C", "A"})) << failing;
        EXPECT_EQ(Done(undoRedo), QStringList({"X", "A"}));
        EXPECT_EQ(Undone(undoRedo), QStringList({"Y"}));
    }
    EXPECT_TRUE(codes.Take().isEmpty());

    doc.failing.clear();
    undoRedo.Undo();
    EXPECT_EQ(doc.items, QStringList({"X"}));
}

// The step of A raises, and the rollback then stops at "undo C", so B and C stay in the document
// with no operation to remove them. The codes are 4 and 1 from B, 1 from C, and 6 when the
// histories are dropped.
TEST(UndoRedo, FailureThatCannotBeReversedDropsTheHistories)
{
    TDoc doc;
    TCodes codes;
    TUndoRedo undoRedo;
    undoRedo.Execute(Op(doc, "X"));
    undoRedo.ResetModified();
    codes.Watch(undoRedo);

    doc.failing = {"do A", "undo C"};
    // EXPECT_THROW would not show the message, which tells the first error from the one raised
    // during the rollback.
    try {
        undoRedo.Execute(Group(doc, undoRedo));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "do A failed") << "the original error reaches the caller";
    }
    EXPECT_EQ(doc.items, QStringList({"X", "B", "C"}));
    EXPECT_FALSE(undoRedo.CanUndo()) << "the history no longer describes the document";
    EXPECT_TRUE(undoRedo.Modified());
    EXPECT_EQ(codes.Take(), QList<NativeInt>({4, 1, 1, 6}));
    EXPECT_EQ(doc.alive, 0);
}

// Without a manager the operation is destroyed after its run, also when the run raises. With a
// manager it goes into the history like an executed one.
TEST(UndoRedo, PerformWithoutManagerRunsOnceAndDrops)
{
    TDoc doc;
    TOperation::Perform(Op(doc, "A"), nullptr);
    EXPECT_EQ(doc.items, QStringList({"A"}));
    EXPECT_EQ(doc.alive, 0);

    doc.failing = {"do B"};
    EXPECT_THROW(TOperation::Perform(Op(doc, "B"), nullptr), Exception);
    EXPECT_EQ(doc.alive, 0);

    TUndoRedo undoRedo;
    doc.failing.clear();
    TOperation::Perform(Op(doc, "C"), &undoRedo);
    EXPECT_EQ(Done(undoRedo), QStringList({"C"}));
}

TEST(UndoRedo, DestructorClearsAndNotifies)
{
    TDoc doc;
    TCodes codes;
    {
        // The inner scope ends the manager while the recorder and the document still exist to
        // receive its last code and count its destroyed operation.
        TUndoRedo undoRedo;
        undoRedo.Execute(Op(doc, "A"));
        codes.Watch(undoRedo);
    }
    EXPECT_EQ(codes.Take(), QList<NativeInt>({6}));
    EXPECT_EQ(doc.alive, 0);
}
