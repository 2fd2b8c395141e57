#pragma once
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counts heap allocations of the whole process: malloc, calloc, realloc and
// the aligned forms, from our code and every library alike (operator new
// lands in malloc too). Include from exactly one source file of a benchmark
// binary: it replaces the C allocator's entry points with counting ones that
// forward to glibc. Under the sanitizers (which own malloc) only operator new
// is counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TV_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_COUNT_MALLOC 0
#endif
#endif
#ifndef TV_COUNT_MALLOC
#define TV_COUNT_MALLOC 1
#endif

namespace bench {
inline std::atomic<long long> g_allocations{0};
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
// With TV_ALLOC_TRACE set in the environment, Trace(n) prints the call
// stacks of the next n allocations (to find what allocates in a frame).
inline std::atomic<int> g_trace{0};
inline void Trace(int n) {
    if (std::getenv("TV_ALLOC_TRACE")) g_trace = n;
}
inline void Note() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed) <= 0) return;
    --g_trace;
    int saved = g_trace.exchange(-1000000);  // no tracing while printing
    void* frames[24];
    int n = backtrace(frames, 24);
    const char sep[] = "---- allocation\n";
    (void)!write(2, sep, sizeof sep - 1);
    backtrace_symbols_fd(frames, n, 2);
    g_trace = saved;
}
}  // namespace bench

#if TV_COUNT_MALLOC
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    bench::Note();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    bench::Note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    bench::Note();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    bench::Note();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    bench::Note();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    bench::Note();
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#define TV_NOTE_NEW() ((void)0)
#else
#define TV_NOTE_NEW() bench::Note()
#endif

void* operator new(std::size_t n) {
    TV_NOTE_NEW();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    TV_NOTE_NEW();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    TV_NOTE_NEW();
    size_t al = size_t(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
