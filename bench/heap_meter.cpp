/*
 * Replaces the global operator new and delete so that every block carries its requested size just
 * ahead of the pointer the caller gets. Release can then subtract exactly what Allocate added.
 * ResetHeapPeak lowers the high-water mark to current use, so HeapPeak() minus the use noted just
 * before a call gives what that call took at most. The counters are plain globals.
 */
#include "bench/heap_meter.h"

#include <cstdlib>
#include <new>

namespace bench {
namespace {

// Each block carries its size in front of it, as far ahead as the strictest
// alignment operator new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The benchmark measures on one thread.
std::size_t g_inUse = 0;
std::size_t g_peak = 0;

void* Allocate(std::size_t n) {
    // The header's width keeps the returned pointer aligned. With a 16-byte max_align_t, a request
    // of 100 bytes mallocs 116 and returns block + 16.
    void* block = std::malloc(n + kHeader);
    if (!block) return nullptr;
    *static_cast<std::size_t*>(block) = n;
    g_inUse += n;
    if (g_inUse > g_peak) g_peak = g_inUse;
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    // The sized delete overloads ignore their size argument and rely on the stored one.
    g_inUse -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

std::size_t HeapInUse() { return g_inUse; }
std::size_t HeapPeak() { return g_peak; }
void ResetHeapPeak() { g_peak = g_inUse; }

}  // namespace bench

void* operator new(std::size_t n) {
    // A failed malloc counts nothing. This form throws, while the nothrow forms return null.
    if (void* p = bench::Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench::Allocate(n); }
void operator delete(void* p) noexcept { bench::Release(p); }
void operator delete[](void* p) noexcept { bench::Release(p); }
void operator delete(void* p, std::size_t) noexcept { bench::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::Release(p); }
