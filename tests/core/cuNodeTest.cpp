/*
 * Checks the node tree and the intrusive list helpers by what they leave behind. LoggingNode
 * writes its hook calls and its own destruction into a QStringList owned by the test, so one list
 * comparison checks both which hooks ran and in what order. Tree supplies a root named P and
 * inserts further nodes below it; the tests clear the log after building, so that only the step
 * under test is compared. The list test links plain structs on the stack and reads the links and
 * end pointers directly.
 */
#include "cuLists.h"
#include "cuNode.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

namespace {

// A node that logs its hooks and its destruction under its name.
class LoggingNode : public TNode {
public:
    // The log is only pointed to and the destructor still appends to it, so it must outlive the
    // node.
    LoggingNode(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
    ~LoggingNode() override { m_log->append("free " + m_name); }

    // Off at first, so that a test can build its tree normally and then make one chosen node
    // reject further children.
    bool refuseChildren = false;
    int changedCalls = 0;

protected:
    bool Changed(NativeInt, TItfObject*, NativeInt) override
    {
        ++changedCalls;
        return true;
    }
    void ParentChanged() override
    {
        // The cast holds because a LoggingNode is only ever placed under another LoggingNode here.
        // Parent() already gives the new parent when the hook runs, hence "-" after a detach.
        auto* parent = static_cast<LoggingNode*>(Parent());
        m_log->append("parent " + m_name + "=" + (parent ? parent->m_name : QString("-")));
    }
    void ChildrenChanged() override { m_log->append("children " + m_name); }
    void ValidateChild(TNode*, TNode*) override
    {
        if (refuseChildren) throw std::runtime_error("refused");
    }

private:
    QString m_name;
    QStringList* m_log;
};

struct Tree {
    // Declared before root on purpose: members are destroyed in reverse order, so the nodes write
    // their "free" entries while the log still exists.
    QStringList log;
    TNodePtr<LoggingNode> root = MakeNode<LoggingNode>("P", &log);
    LoggingNode* Add(const QString& name, TNode* parent = nullptr, TNode* before = nullptr)
    {
        // A null parent stands for the root and a null before for the end of the children. Once
        // inserted, the node belongs to the tree, so callers keep plain pointers.
        auto* node = new LoggingNode(name, &log);
        node->InsertInto(parent ? parent : root.get(), before);
        return node;
    }
};


} // namespace

TEST(Node, InsertMoveAndDetachRunTheirHooks)
{
    Tree t;
    LoggingNode* a = t.Add("A");
    LoggingNode* b = t.Add("B");
    LoggingNode* c = t.Add("C", nullptr, a);
    EXPECT_EQ(t.root->SubCount(), 3);
    EXPECT_EQ(t.root->GetSub(0), c);
    EXPECT_EQ(t.root->GetSub(1), a);
    EXPECT_EQ(t.root->GetSub(2), b);
    EXPECT_EQ(t.root->LastChild(), b);

    t.log.clear();
    c->InsertInto(t.root.get(), nullptr); // move to the end within the same parent
    EXPECT_EQ(t.log, QStringList({"parent C=P", "children P"}));
    EXPECT_EQ(t.root->FirstChild(), a);
    EXPECT_EQ(t.root->LastChild(), c);

    t.log.clear();
    a->InsertInto(t.root.get(), b); // b is a's next sibling already: nothing happens
    EXPECT_TRUE(t.log.isEmpty());

    t.log.clear();
    c->InsertInto(a, nullptr); // to another parent: two parent changes
    // The old parent finishes first, with C already detached, before the new one hears anything.
    // The move within one parent above has no such "-" step.
    EXPECT_EQ(t.log, QStringList({"parent C=-", "children P", "parent C=A", "children A"}));

    t.log.clear();
    b->SetParent(nullptr);
    EXPECT_EQ(t.log, QStringList({"parent B=-", "children P"}));
    t.log.clear();
    b->SetParent(nullptr); // detached already: no hook
    EXPECT_TRUE(t.log.isEmpty());
    // A detached node has no parent to free it, so the test has to.
    b->Free();
}

TEST(Node, GetSubBounds)
{
    Tree t;
    // A negative index counts as 0: null while there are no children, the first child afterwards.
    EXPECT_EQ(t.root->GetSub(-5), nullptr);
    EXPECT_EQ(t.root->GetSub(0), nullptr);
    LoggingNode* a = t.Add("A");
    t.Add("B");
    EXPECT_EQ(t.root->GetSub(-5), a);
    EXPECT_EQ(t.root->GetSub(t.root->SubCount()), nullptr);
}

TEST(Node, RefusedInsertLeavesTheTreeAsItWas)
{
    Tree t;
    LoggingNode* a = t.Add("A");
    LoggingNode* b = t.Add("B");
    a->refuseChildren = true;
    t.log.clear();
    EXPECT_THROW(b->InsertInto(a, nullptr), std::runtime_error);
    EXPECT_EQ(b->Parent(), t.root.get());
    EXPECT_EQ(t.root->SubCount(), 2);
    // The empty log shows that ValidateChild is asked before B leaves its old parent; a detach
    // would have logged "parent B=-".
    EXPECT_TRUE(t.log.isEmpty());
}

TEST(Node, FreeingDestroysChildrenLastFirstAfterDetachingEach)
{
    QStringList log;
    {
        auto root = MakeNode<LoggingNode>("P", &log);
        for (const char* name : {"A", "B", "C"}) (new LoggingNode(name, &log))->SetParent(root.get());
        (new LoggingNode("B1", &log))->SetParent(root->GetSub(1));
        log.clear();
    }
    // B is detached from P while B1 still hangs below it; then B1 is detached and freed before B
    // itself. P has no parent, so its own end logs only "free P".
    EXPECT_EQ(log, QStringList({"parent C=-", "children P", "free C",
                                "parent B=-", "children P", "parent B1=-", "children B", "free B1", "free B",
                                "parent A=-", "children P", "free A", "free P"}));
}

TEST(Node, DoChangedClimbsToTheRoot)
{
    Tree t;
    LoggingNode* a = t.Add("A");
    LoggingNode* a1 = t.Add("A1", a);
    a1->DoChanged(1, nullptr, 0);
    EXPECT_EQ(a1->changedCalls, 1);
    EXPECT_EQ(a->changedCalls, 1);
    EXPECT_EQ(t.root->changedCalls, 1);
}

TEST(Node, DeepTreesAreFreedWithoutRecursion)
{
    auto root = MakeNode<TNode>();
    TNode* tip = root.get();
    // Builds one chain, each node the only child of the one before, so the depth equals the node
    // count.
    for (int i = 0; i < 1'000'000; ++i) {
        auto* child = new TNode;
        child->SetParent(tip);
        tip = child;
    }
    root.reset(); // would overflow the stack if freeing recursed
}

TEST(Lists, BidirectionalAndUnidirectional)
{
    struct Item {
        int value;
        Item* previous = nullptr;
        Item* next = nullptr;
    };
    using Bi = TBidirectionalList<Item, &Item::previous, &Item::next>;
    using Uni = TUnidirectionalList<Item, &Item::next>;

    Item a{1}, b{2}, c{3};
    Item* first = nullptr;
    Item* last = nullptr;
    // A null position means append; on an empty list this sets both ends.
    Bi::InsertBefore(nullptr, &a, first, last);
    EXPECT_EQ(first, &a);
    EXPECT_EQ(last, &a);
    Bi::Remove(&a, first, last);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);

    Bi::InsertBefore(nullptr, &a, first, last);
    Bi::InsertBefore(nullptr, &c, first, last);
    Bi::InsertBefore(&c, &b, first, last);
    EXPECT_EQ(Bi::IndexOf(first, 0, &c), 2);
    EXPECT_EQ(Bi::GetItem(first, 1), &b);
    // The second argument moves in front of the first: a, b, c becomes c, a, b.
    Bi::Move(&a, &c, first, last);
    EXPECT_EQ(first, &c);
    EXPECT_EQ(last, &b);
    EXPECT_EQ(b.previous, &a);

    Item x{1}, y{2}, z{3};
    Item* head = nullptr;
    Uni::Append(&x, head);
    Uni::Append(&y, head);
    Uni::Append(&z, head);
    EXPECT_EQ(Uni::Last(head), &z);
    // Removal links x to z and also clears y's own next, so y can be put into a list again.
    Uni::Remove(&y, head);
    EXPECT_EQ(x.next, &z);
    EXPECT_EQ(y.next, nullptr);
    Uni::Remove(&x, head);
    EXPECT_EQ(head, &z);
    EXPECT_EQ(Uni::IndexOf(head, 5, &x), -1);
}
