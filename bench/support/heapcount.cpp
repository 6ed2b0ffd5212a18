/*
 * Keeps one running total of heap bytes: operator new adds each block's usable size, operator
 * delete subtracts it, and the array and sized forms forward to these.
 */
#include "bench/support/heapcount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// On malloc, which GCC takes for a mismatch it is not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Constant-initialized, so allocations made by static constructors already count correctly.
std::atomic<long> live_bytes{0};
}

long benchsupport::heapinuse() {
    return live_bytes;
}

void* operator new(std::size_t n) {
    // malloc(0) may return null, which would look like exhaustion here.
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    live_bytes += long(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p != nullptr) live_bytes += long(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    // Must come before the free, while the block can still be measured.
    live_bytes -= long(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
