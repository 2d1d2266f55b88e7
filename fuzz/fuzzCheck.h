#pragma once

// A fuzz target's own consistency check. A failed check aborts, so libFuzzer keeps the input,
// and names its line first, so that the finding says which property broke.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheckAt(bool condition, const char* file, int line)
{
    if (condition) return;
    std::fprintf(stderr, "%s:%d: fuzz check failed\n", file, line);
    std::abort();
}

#define Check(condition) FuzzCheckAt((condition), __FILE__, __LINE__)
