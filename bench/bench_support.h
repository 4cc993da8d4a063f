#pragma once
// What the benchmarks share: the process and thread CPU clocks, a count of
// heap allocations, a draw-call tally and the app's set-up for benches that
// run its layers and games. Per-frame code must not allocate, and the count is
// how a bench shows that it does not.
//
// The counter replaces the program's global operator new and delete, so this
// header goes into exactly one source file per program (each bench is one).

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "Classes/core/Util.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/store/UserDefault.h"

namespace bench {

/// CPU seconds the whole process has used (every thread, a software rasteriser's included).
inline double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

/// CPU seconds of the calling thread alone (the renderer's work without the GL driver's worker threads).
inline double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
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

/// Draw calls and quads summed over drawn frames, and the most draw calls one frame took.
struct DrawTally {
    double drawCalls = 0, quads = 0;
    int maxDrawCalls = 0;

    void add(const engine::Renderer::Stats& frame) {
        drawCalls += frame.drawCalls;
        quads += frame.quads;
        maxDrawCalls = std::max(maxDrawCalls, frame.drawCalls);
    }
    /// Turns the sums into averages over frames.
    void perFrame(int frames) {
        drawCalls /= frames;
        quads /= frames;
    }
};

/// The app as a bench of its layers and games needs it, for the life of main: no log on stderr, the
/// virtual audio backend, the generated assets, a settings store of its own in the temporary folder, and
/// the Util singleton initialised. Leaving, it resets the director, shuts the audio down and removes the
/// store; declare it before any offscreen GL context so the context goes first.
class AppEnvironment {
public:
    explicit AppEnvironment(const char* benchName)
        : store_(std::filesystem::temp_directory_path() /
                 (std::string(benchName) + "_" + std::to_string(::getpid()) + ".sqlite")) {
        engine::setLogToStderr(false);
        engine::audio::useVirtualBackend();
        engine::FileUtils::getInstance().setSearchRoots({TAMIRO_ASSET_DIR});
        engine::UserDefault::setFilePath(store_.string());
        Util::getInstance()->init();
    }
    ~AppEnvironment() {
        engine::Director::getInstance()->reset();
        engine::audio::shutdown();
        engine::UserDefault::destroyInstance();
        std::filesystem::remove(store_);
    }
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

private:
    std::filesystem::path store_;
};

}  // namespace bench

// Not inlined either: a caller that sees malloc() behind new and free() behind delete warns of a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
