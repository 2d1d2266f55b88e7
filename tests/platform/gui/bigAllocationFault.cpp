/*
 * Puts malloc and realloc in front of the C library's and makes those within a chosen size range
 * return null on the chosen threads. A fault object writes the range and the thread choice into
 * globals, which both replacements read through one check before passing a request on. The globals
 * are shared by the whole program, so only one fault can be in force at a time.
 */
#include "bigAllocationFault.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLERY_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLERY_OWN_MALLOC 0
#endif
#endif
#ifndef QUILLERY_OWN_MALLOC
#define QUILLERY_OWN_MALLOC 1
#endif

namespace {

std::atomic<std::size_t> g_from = 0;
std::atomic<std::size_t> g_to = 0; // 0 while no fault lives
std::atomic<bool> g_onThisThread = false;
std::atomic<pthread_t> g_thread;
std::atomic<int> g_failed = 0;

// Whether an allocation of that size fails here and now; counted when it does.
bool Fails(std::size_t size)
{
    if (size > g_to.load(std::memory_order_relaxed) || size < g_from.load(std::memory_order_relaxed)) return false;
    // Fails only when "the caller is the maker" and "the maker is wanted" agree, both true or both
    // false.
    if ((pthread_equal(pthread_self(), g_thread.load()) != 0) != g_onThisThread.load()) return false;
    ++g_failed;
    errno = ENOMEM;
    return true;
}

} // namespace

TBigAllocationFault::TBigAllocationFault(std::size_t from, std::size_t to, TThreads threads)
{
    g_failed = 0;
    g_thread = pthread_self();
    g_onThisThread = threads == OnThisThread;
    g_from = from;
    // Written last, because a non-zero upper bound is what arms the check.
    g_to = to;
}

TBigAllocationFault::~TBigAllocationFault()
{
    // The count stays, so it can still be read after the fault is gone.
    g_to = 0;
}

bool TBigAllocationFault::Works()
{
    return QUILLERY_OWN_MALLOC != 0;
}

int TBigAllocationFault::Failed()
{
    return g_failed;
}

#if QUILLERY_OWN_MALLOC
// The C library's own, which free and the rest go on using.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void* malloc(std::size_t size)
{
    return Fails(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    return Fails(size) ? nullptr : __libc_realloc(block, size);
}
#endif
