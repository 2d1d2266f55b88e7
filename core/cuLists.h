#pragma once

#include <QtGlobal>

// Stateless helpers that link, unlink and walk intrusive lists of objects through their own
// link members. The caller keeps the head (and tail) and guarantees that an item passed to
// Remove or Move is in the list; nothing here checks it.

template <typename T, T* T::*Next>
struct TDirectionalList {
    // The item index steps from first; stops early at the end; index <= 0 gives first.
    static T* GetItem(T* first, qsizetype index)
    {
        T* item = first;
        for (; index > 0 && item; --index) item = item->*Next;
        return item;
    }

    // start plus the number of steps from first to item; -1 when item is not reached.
    static qsizetype IndexOf(const T* first, qsizetype start, const T* item)
    {
        for (const T* p = first; p; p = p->*Next, ++start)
            if (p == item) return start;
        return -1;
    }
};

template <typename T, T* T::*Next>
struct TUnidirectionalList : TDirectionalList<T, Next> {
    static T* Last(T* first)
    {
        if (!first) return nullptr;
        while (first->*Next) first = first->*Next;
        return first;
    }

    static void Append(T* item, T*& first)
    {
        if (T* last = Last(first)) last->*Next = item;
        else first = item;
    }

    static void Remove(T* item, T*& first)
    {
        if (item == first) {
            first = item->*Next;
        } else {
            T* previous = first;
            while (previous->*Next != item) previous = previous->*Next;
            previous->*Next = item->*Next;
        }
        item->*Next = nullptr;
    }
};

template <typename T, T* T::*Previous, T* T::*Next>
struct TBidirectionalList : TDirectionalList<T, Next> {
    // Links item before `before`; a null `before` appends it.
    static void InsertBefore(T* before, T* item, T*& first, T*& last)
    {
        if (!before) {
            item->*Previous = last;
            item->*Next = nullptr;
            if (last) last->*Next = item;
            else first = item;
            last = item;
            return;
        }
        T* previous = before->*Previous;
        item->*Previous = previous;
        item->*Next = before;
        before->*Previous = item;
        if (previous) previous->*Next = item;
        else first = item;
    }

    static void Remove(T* item, T*& first, T*& last)
    {
        if (first == last) {
            first = last = nullptr;
        } else {
            T* previous = item->*Previous;
            T* next = item->*Next;
            if (previous) previous->*Next = next;
            if (next) next->*Previous = previous;
            if (item == first) first = next;
            if (item == last) last = previous;
        }
        item->*Previous = nullptr;
        item->*Next = nullptr;
    }

    static void Move(T* before, T* item, T*& first, T*& last)
    {
        Remove(item, first, last);
        InsertBefore(before, item, first, last);
    }

    // Removes and destroys every item, first to last.
    static void Clear(T*& first, T*& last)
    {
        while (first) {
            T* item = first;
            Remove(item, first, last);
            delete item;
        }
    }
};
