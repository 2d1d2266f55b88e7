#include "cuNode.h"

#include "cuLists.h"

#include <vector>

struct TNodeChildren : TBidirectionalList<TNode, &TNode::m_previous, &TNode::m_next> {};
using Children = TNodeChildren;

TNode::~TNode()
{
    // Only reached with a parent or children when the node was not freed with Free();
    // the hooks of this node then run in their base form.
    SetParent(nullptr);
    FreeChildren(this);
}

void TNode::Free()
{
    SetParent(nullptr);
    FreeChildren(this);
    delete this;
}

// Frees the subtree below node in the order a recursive Clear would: each child, last
// first, is detached, then its own children are freed, then it is deleted. The pending
// path lives on the heap instead of the call stack.
void TNode::FreeChildren(TNode* node)
{
    std::vector<TNode*> pending{node};
    while (!pending.empty()) {
        TNode* current = pending.back();
        if (TNode* child = current->m_lastChild) {
            child->SetParent(nullptr);
            pending.push_back(child);
        } else {
            pending.pop_back();
            if (current != node) delete current;
        }
    }
}

void TNode::Clear()
{
    FreeChildren(this);
}

void TNode::InsertInto(TNode* newParent, TNode* before)
{
    if (newParent == m_parent) {
        if (before == m_next) return;
        ValidateParent(newParent, before);
        if (!m_parent) return; // a detached node has no siblings to move among
        Children::Move(before, this, m_parent->m_firstChild, m_parent->m_lastChild);
        ParentChanged();
        m_parent->ChildrenChanged();
        return;
    }
    ValidateParent(newParent, before);
    if (m_parent) Detach();
    if (newParent) Attach(newParent, before);
}

void TNode::Detach()
{
    TNode* oldParent = m_parent;
    Children::Remove(this, oldParent->m_firstChild, oldParent->m_lastChild);
    m_parent = nullptr;
    ParentChanged();
    oldParent->ChildrenChanged();
}

void TNode::Attach(TNode* newParent, TNode* before)
{
    Children::InsertBefore(before, this, newParent->m_firstChild, newParent->m_lastChild);
    m_parent = newParent;
    ParentChanged();
    newParent->ChildrenChanged();
}

qsizetype TNode::SubCount() const
{
    qsizetype count = 0;
    for (const TNode* child = m_firstChild; child; child = child->m_next) ++count;
    return count;
}

TNode* TNode::GetSub(qsizetype index) const
{
    return Children::GetItem(m_firstChild, index);
}

void TNode::DoChanged(NativeInt notify, TItfObject* sender, NativeInt param)
{
    for (TNode* node = this; node; node = node->m_parent) node->Changed(notify, sender, param);
}

bool TNode::Changed(NativeInt, TItfObject*, NativeInt)
{
    return false;
}

void TNode::ValidateParent(TNode* newParent, TNode* before)
{
    if (newParent) newParent->ValidateChild(this, before);
}
