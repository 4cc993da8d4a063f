// Frame cost of the main menu while the child scrolls it: the scene stepped
// and drawn offscreen, one finger dragging back and forth. Prints the CPU time
// per frame (step + building and submitting the batches), the heap
// allocations per frame and the draw calls.

#include <cstdio>
#include <functional>

#include "Classes/core/Util.h"
#include "Classes/menu/MainScene.h"
#include "bench/bench_support.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;
using bench::allocationCount;
using bench::cpuSeconds;

int main() {
    setLogToStderr(false);
    audio::useVirtualBackend();
    FileUtils::getInstance().setSearchRoots({TAMIRO_ASSET_DIR});
    auto gl = OffscreenContext::create(1024, 614);
    if (!gl) {
        std::printf("bench_menu: no offscreen GL: %s\n", OffscreenContext::lastError().c_str());
        return 1;
    }
    Director* director = Director::getInstance();
    EventDispatcher& input = EventDispatcher::instance();
    constexpr int kFrames = 600;

    // One pass stepping only (scene logic, touch handling, actions, skeletons), one drawing too.
    for (int pass = 0; pass < 2; ++pass) {
        const bool draw = pass == 1;
        director->reset();
        director->setRenderHook(draw ? std::function<void(Scene*)>([&](Scene* s) { gl->renderScene(s); })
                                     : nullptr);
        director->runWithScene(MainScene::createScene());
        director->step(1.f / 60);
        float x = 800, dir = -6;
        input.dispatchTouchBegan(0, {x, 300});
        double cpu = 0;
        long long allocations = 0;
        int drawCalls = 0, maxDrawCalls = 0;
        for (int f = 0; f < kFrames; ++f) {
            x += dir;
            if (x < 200 || x > 900) dir = -dir;
            const long long a0 = allocationCount();
            const double t0 = cpuSeconds();
            input.dispatchTouchMoved(0, {x, 300});
            director->step(1.f / 60);
            cpu += cpuSeconds() - t0;
            allocations += allocationCount() - a0;
            const int calls = gl->getRenderer().getFrameStats().drawCalls;
            drawCalls += calls;
            if (calls > maxDrawCalls) maxDrawCalls = calls;
        }
        input.dispatchTouchEnded(0, {x, 300});
        std::printf("menu while scrolling, %s: %.2f heap allocations per frame\n",
                    draw ? "step + draw" : "step only", double(allocations) / kFrames);
        if (!draw) {
            std::printf("menu while scrolling, step only: %.1f us CPU per frame\n", cpu / kFrames * 1e6);
        } else {
            std::printf(
                "menu while scrolling, step + draw: %.1f us CPU per frame (includes llvmpipe rasterising)\n",
                cpu / kFrames * 1e6);
            std::printf("draw calls per frame: %.1f average, %d at most\n", double(drawCalls) / kFrames,
                        maxDrawCalls);
        }
    }
    director->setRenderHook(nullptr);
    director->reset();
    audio::shutdown();
    return 0;
}
