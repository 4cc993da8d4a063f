#pragma once
// What the benchmarks share: the process CPU clock and a count of heap
// allocations. Per-frame code must not allocate, and the count is how a bench
// shows that it does not.
//
// The counter replaces the program's global operator new and delete, so this
// header goes into exactly one source file per program (each bench is one).

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

/// CPU seconds the whole process has used (every thread, a software rasteriser's included).
inline double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

inline std::atomic<long long> g_allocations{0};

/// Heap allocations made through operator new (any thread) since the program started.
inline long long allocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

/// What a run of frames cost: CPU microseconds per frame, and heap allocations per frame after the warm-up.
struct FrameCost {
    double usPerFrame = 0;
    double allocationsPerFrame = 0;
};

/// Runs frame(i) for i in [0, frames) and measures it; allocations count from frame warm on, once caches
/// have filled (warm < frames).
template <class Frame>
FrameCost measureFrames(int frames, int warm, Frame&& frame) {
    long long allocationsAtWarm = allocationCount();
    const double start = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
        if (i == warm) allocationsAtWarm = allocationCount();
        frame(i);
    }
    const double elapsed = cpuSeconds() - start;
    return {elapsed / frames * 1e6, double(allocationCount() - allocationsAtWarm) / (frames - warm)};
}

}  // namespace bench

void* operator new(std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined into callers: the compiler would then see free() meet operator new's pointer and warn.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
