// Linked into every tool here: a tool runs as the program does, a write beyond a file-size
// limit failing with an error instead of ending it.

#include "baFileStream.h"

namespace {

const bool g_started = [] {
    IgnoreFileSizeSignal();
    return true;
}();

} // namespace
