#pragma once

// What the fuzz targets of element-tree files share: a walk over a tree, and which trees
// must read back exactly as they were written.

#include "baCodePage.h"
#include "cuKnot.h"

// Calls visit on the root and every knot below it, without recursion.
template <typename Visit>
void ForEachKnot(const TKnot& root, Visit visit)
{
    for (const TKnot* knot = &root; knot;) {
        visit(*knot);
        if (knot->FirstKnot()) {
            knot = knot->FirstKnot();
            continue;
        }
        while (knot != &root && !knot->NextKnot()) knot = knot->ParentKnot();
        knot = knot != &root ? knot->NextKnot() : nullptr;
    }
}

// Reading only ever makes names that can stand in a tag, except for an empty name and a root
// named like a declaration ("<?...", also when a lone surrogate at its start is written as
// '?'): a tree holding those is written, but does not read back to itself.
inline bool HasWritableNames(const TKnot& root)
{
    bool writable = !EncodeAnsi(root.Name()).startsWith('?');
    ForEachKnot(root, [&](const TKnot& knot) { writable = writable && !knot.Name().isEmpty(); });
    return writable;
}
