// Frame cost of the end-of-activity sparkle: a style-1 field of 1000 x 600
// (273 stars, scale 1.5) centred on the screen, from its creation until its
// last star has gone (about 7.1 s). Prints the creation cost, the CPU time per
// frame stepping only and stepping + drawing offscreen, the draw calls per
// frame (all stars share one picture, so one call is the target) and the heap
// allocations per frame after creation.

#include <GLES2/gl2.h>

#include <cstdio>
#include <functional>

#include "Classes/effects/BlingBling.h"
#include "bench/bench_support.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;
using bench::allocationCount;
using bench::cpuSeconds;

namespace {

constexpr int kRuns = 5;
constexpr int kMaxFrames = 60 * 10;
constexpr float kDt = 1.f / 60;

struct Totals {
    double createSeconds = 0;
    double frameSeconds = 0;
    long long frames = 0;
    long long allocations = 0;
    long long quietFrames = 0;  // frames in which no star left the node
    long long quietAllocations = 0;
    long long drawCalls = 0;
    int maxDrawCalls = 0;
    long long quads = 0;
    size_t stars = 0;
};

/// One sparkle from creation until it is empty; frames of it are timed.
void runOnce(OffscreenContext* gl, Totals& totals) {
    Director* director = Director::getInstance();
    director->reset();
    // glFinish: each frame's rasterising counts in that frame, not in the next one's clock.
    director->setRenderHook(gl ? std::function<void(Scene*)>([gl](Scene* s) {
        gl->renderScene(s);
        glFinish();
    })
                               : nullptr);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->step(kDt);

    const double c0 = cpuSeconds();
    BlingBling* bling = BlingBling::create(Size{1000, 600}, 1, 1.5f, 0, false);
    bling->setAnchorPoint(Vec2{0.5f, 0.5f});
    bling->setPosition(512, 307);
    scene->addChild(bling);
    totals.createSeconds += cpuSeconds() - c0;
    totals.stars = bling->getStars().size();

    const long long allocs0 = allocationCount();
    for (int f = 0; f < kMaxFrames && bling->getChildrenCount() > 0; ++f) {
        const size_t shown = bling->getChildrenCount();
        const long long a0 = allocationCount();
        const double t0 = cpuSeconds();
        director->step(kDt);
        totals.frameSeconds += cpuSeconds() - t0;
        ++totals.frames;
        if (bling->getChildrenCount() == shown) {
            ++totals.quietFrames;
            totals.quietAllocations += allocationCount() - a0;
        }
        if (gl) {
            const Renderer::Stats& stats = gl->getRenderer().getFrameStats();
            totals.drawCalls += stats.drawCalls;
            totals.quads += stats.quads;
            if (stats.drawCalls > totals.maxDrawCalls) totals.maxDrawCalls = stats.drawCalls;
        }
    }
    totals.allocations += allocationCount() - allocs0;
    director->setRenderHook(nullptr);
    director->reset();
}

}  // namespace

int main() {
    setLogToStderr(false);
    audio::useVirtualBackend();
    FileUtils::getInstance().setSearchRoots({TAMIRO_ASSET_DIR});
    if (!TextureCache::getInstance().addImage("twinkle.png")) {
        std::printf("bench_bling: twinkle.png not found under %s\n", TAMIRO_ASSET_DIR);
        return 1;
    }
    auto gl = OffscreenContext::create(1024, 614);
    if (!gl)
        std::printf("bench_bling: no offscreen GL (%s), drawing skipped\n",
                    OffscreenContext::lastError().c_str());

    for (int pass = 0; pass < (gl ? 2 : 1); ++pass) {
        const bool draw = pass == 1;
        Totals totals;
        if (draw) {
            // The driver compiles its shader variants in the first frames it draws (thousands of
            // allocations inside llvmpipe), which is start-up work, not per-frame work: an unmeasured run.
            Totals warmUp;
            runOnce(gl.get(), warmUp);
        }
        for (int r = 0; r < kRuns; ++r) runOnce(draw ? gl.get() : nullptr, totals);
        const double frames = double(totals.frames);
        std::printf("sparkle 1000x600 style 1 (%zu stars), %s: %.2f us CPU per frame over %.0f frames%s\n",
                    totals.stars, draw ? "step + draw" : "step only", totals.frameSeconds / frames * 1e6,
                    frames / kRuns, draw ? " (process CPU: includes llvmpipe's rasterising threads)" : "");
        // The process clock counts llvmpipe's threads too, so creation is only meaningful without drawing.
        if (!draw)
            std::printf("  creation of the 273 stars: %.1f us CPU\n", totals.createSeconds / kRuns * 1e6);
        std::printf("  heap allocations per frame after creation: %.2f (%.2f in frames where no star left)\n",
                    double(totals.allocations) / frames,
                    totals.quietFrames ? double(totals.quietAllocations) / double(totals.quietFrames) : 0.0);
        if (draw)
            std::printf("  draw calls per frame: %.2f average, %d at most; quads per frame %.1f\n",
                        double(totals.drawCalls) / frames, totals.maxDrawCalls,
                        double(totals.quads) / frames);
    }
    audio::shutdown();
    return 0;
}
