#pragma once

#include "cuItfObject.h"

#include <memory>

// A node of an ordered tree. The tree owns its nodes: freeing a node frees its subtree.
//
// C++ calls only the base versions of virtual methods from a destructor, so a node is
// freed with Free() (or through TNodePtr), which detaches it and frees its children while
// every object is still whole and its hooks run as overridden. The destructor itself only
// tidies up after a node that was destroyed some other way (a member or a local).
class TNode : public TItfObject {
public:
    TNode() = default;
    ~TNode() override;

    // Detaches the node (with its hooks), frees its children last first, then deletes it.
    // Works without recursion, so a tree of any depth can be freed.
    void Free();

    // Makes the node a child of newParent before `before` (last when null); null detaches.
    // `before` must be a child of newParent other than this node, and newParent must not be
    // this node or one of its descendants.
    void InsertInto(TNode* newParent, TNode* before);
    void SetParent(TNode* newParent) { InsertInto(newParent, nullptr); }
    // Frees all children, the last first.
    void Clear();

    qsizetype SubCount() const;
    // The child at a zero-based index; <= 0 gives the first child, past the end null.
    TNode* GetSub(qsizetype index) const;

    // Calls Changed on this node and then on every ancestor up to the root.
    void DoChanged(NativeInt notify, TItfObject* sender, NativeInt param);

    TNode* Parent() const { return m_parent; }
    TNode* FirstChild() const { return m_firstChild; }
    TNode* LastChild() const { return m_lastChild; }
    TNode* PreviousSibling() const { return m_previous; }
    TNode* NextSibling() const { return m_next; }

protected:
    // Reacts to a change reported by DoChanged below or at this node; the result is unused.
    virtual bool Changed(NativeInt notify, TItfObject* sender, NativeInt param);
    // Called on the node after its parent link changed.
    virtual void ParentChanged() {}
    // Called on a parent after a child was attached, detached or moved.
    virtual void ChildrenChanged() {}
    // Called on the would-be parent before a node is inserted or moved under it; raising refuses.
    virtual void ValidateChild(TNode* child, TNode* before) {}
    // Called on the node before it is inserted or moved; the base asks the new parent.
    virtual void ValidateParent(TNode* newParent, TNode* before);

private:
    friend struct TNodeChildren;

    void Detach();
    void Attach(TNode* newParent, TNode* before);
    static void FreeChildren(TNode* node);

    TNode* m_firstChild = nullptr;
    TNode* m_lastChild = nullptr;
    TNode* m_previous = nullptr;
    TNode* m_next = nullptr;
    TNode* m_parent = nullptr;
};

struct TNodeDeleter {
    void operator()(TNode* node) const { node->Free(); }
};

// Sole ownership of a root node and its tree.
template <typename T>
using TNodePtr = std::unique_ptr<T, TNodeDeleter>;

template <typename T, typename... Args>
TNodePtr<T> MakeNode(Args&&... args)
{
    return TNodePtr<T>(new T(std::forward<Args>(args)...));
}
