// Frame cost of the main menu while the child scrolls it: the scene stepped
// and drawn offscreen, one finger dragging back and forth. Prints the CPU time
// per frame (step + building and submitting the batches), the heap
// allocations per frame and the draw calls. The menu first takes its
// configuration from the dev server (run in this process), so it scrolls
// with its header built; then the same with the exit question open, whose
// backdrop takes the finger.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <GLES2/gl2.h>
#include <unistd.h>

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
#include "tools/devserver/DevServer.h"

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
    devserver::Options options;
    options.log = [](const std::string&) {};
    devserver::DevServer server(options);
    if (!server.start()) {
        std::printf("bench_menu: the dev server cannot start\n");
        return 1;
    }
    for (const char* s : {"TAMIRO_RPC_URL", "TAMIRO_REPORT_URL", "TAMIRO_FILE_URL", "TAMIRO_POLICY_URL"})
        setenv(s, server.url().c_str(), 1);
    const std::string data = "/tmp/bench_menu_" + std::to_string(getpid()) + "/";
    FileUtils::getInstance().setWritablePath(data);
    Director* director = Director::getInstance();
    EventDispatcher& input = EventDispatcher::instance();
    constexpr int kFrames = 600;

    // Stepping only (scene logic, touch handling, actions, skeletons), then drawing too; each with the menu
    // alone and with the exit question open.
    for (int pass = 0; pass < 4; ++pass) {
        const bool draw = pass >= 2, question = pass % 2 == 1;
        director->reset();
        // glFinish: the frame's rasterising is done inside the frame that asked for it, not left to run
        // on llvmpipe's threads into the next frame's clock (or past the last one).
        director->setRenderHook(draw ? std::function<void(Scene*)>([&](Scene* s) {
            gl->renderScene(s);
            glFinish();
        })
                                     : nullptr);
        director->runWithScene(MainScene::createScene());
        director->step(1.f / 60);
        auto* menu = static_cast<MainScene*>(director->getRunningScene()->getChildren().front());
        // The start-up check: the reply, the pictures, the header, the promotion half a second later.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (menu->getChildByTag(MainScene::kLoadingTag) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            director->step(1.f / 60);
        }
        for (int f = 0; f < 40; ++f) director->step(1.f / 60);
        menu->removeChildByTag(MainScene::kPromotionTag);
        if (question) menu->makeFinishPopup();
        for (int f = 0; f < 30; ++f) director->step(1.f / 60);
        float x = 800, dir = -6;
        input.dispatchTouchBegan(0, {x, 300});
        double cpu = 0;
        long long allocations = 0;
        bench::DrawTally draws;
        for (int f = 0; f < kFrames; ++f) {
            x += dir;
            if (x < 200 || x > 900) dir = -dir;
            const long long a0 = allocationCount();
            const double t0 = cpuSeconds();
            input.dispatchTouchMoved(0, {x, 300});
            director->step(1.f / 60);
            cpu += cpuSeconds() - t0;
            allocations += allocationCount() - a0;
            draws.add(gl->getRenderer().getFrameStats());
        }
        input.dispatchTouchEnded(0, {x, 300});
        draws.perFrame(kFrames);
        const char* what =
            question ? "menu under the exit question, finger dragging" : "menu while scrolling";
        std::printf("%s, %s: %.2f heap allocations per frame\n", what, draw ? "step + draw" : "step only",
                    double(allocations) / kFrames);
        if (!draw) {
            std::printf("%s, step only: %.1f us CPU per frame\n", what, cpu / kFrames * 1e6);
        } else {
            std::printf("%s, step + draw: %.1f us CPU per frame (includes llvmpipe rasterising)\n", what,
                        cpu / kFrames * 1e6);
            std::printf("draw calls per frame: %.1f average, %d at most\n", draws.drawCalls,
                        draws.maxDrawCalls);
        }
    }
    director->setRenderHook(nullptr);
    director->reset();
    audio::shutdown();
    server.stop();
    std::filesystem::remove_all(data);
    return 0;
}
