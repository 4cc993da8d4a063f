#pragma once
// What bench_screens and bench_memory share: the dev server the menu asks for
// its configuration (run in the bench's own process), the menu brought to
// rest, the way into every stage of every game as a child would get there
// (each stage reached the way its layer reports the end of the one before),
// and a scripted finger that sweeps the screen.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Classes/core/HostBridge.h"
#include "Classes/game/GameScene.h"
#include "Classes/games/ActivityGame.h"
#include "Classes/layers/GameFormatLayer.h"
#include "Classes/menu/MainScene.h"
#include "desktop/DesktopHostBridge.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tools/devserver/DevServer.h"

namespace bench {

constexpr float kDt = 1.f / 60;

/// The seven games by menu slot, and the names of their stages in order.
struct GameStages {
    int slot;
    const char* name;
    const char* stages[5];
};
inline constexpr GameStages kGameStages[] = {
    {0, "03_03", {"stickers", "colouring"}},
    {1, "03_04", {"stickers", "jigsaw"}},
    {2, "03_05", {"hide-and-seek", "hidden objects", "colouring"}},
    {3, "03_06", {"flight"}},
    {4, "03_07", {"jigsaw", "colouring", "hidden objects", "stickers"}},
    {5, "03_11", {"jigsaw", "colouring", "stickers", "differences", "hidden objects"}},
    {6, "03_20", {"stickers", "squeeze", "colouring"}},
};

/// The dev server on loopback, with every server address of the app pointing at it, a data folder of the
/// bench's own and the desktop host's answers (the installed version, the network) as a player's menu gets
/// them; all go with this object.
class LocalServer {
public:
    explicit LocalServer(const char* benchName)
        : data_(std::filesystem::temp_directory_path() /
                (std::string(benchName) + "_data_" + std::to_string(::getpid()))) {
        devserver::Options options;
        options.log = [](const std::string&) {};
        server_ = std::make_unique<devserver::DevServer>(options);
        if (!server_->start()) {
            std::fprintf(stderr, "%s: the dev server cannot start\n", benchName);
            std::exit(1);
        }
        for (const char* s : {"TAMIRO_RPC_URL", "TAMIRO_REPORT_URL", "TAMIRO_FILE_URL", "TAMIRO_POLICY_URL"})
            setenv(s, server_->url().c_str(), 1);
        engine::FileUtils::getInstance().setWritablePath(data_.string() + "/");
        HostBridge::install(std::make_unique<DesktopHostBridge>(true));
    }
    ~LocalServer() {
        HostBridge::install(nullptr);
        server_->stop();
        std::filesystem::remove_all(data_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

private:
    std::filesystem::path data_;
    std::unique_ptr<devserver::DevServer> server_;
};

/// The running scene's first child as T (the menu's or a game's layer), or null.
template <class T>
T* runningLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front());
}

/// Steps frames of 1/60 s for seconds of virtual time, calling each(frame) after every one.
template <class Each>
void advance(double seconds, Each&& each) {
    const int frames = int(seconds / kDt + 0.5);
    for (int f = 0; f < frames; ++f) {
        engine::Director::getInstance()->step(kDt);
        each(f);
    }
}
inline void advance(double seconds) {
    advance(seconds, [](int) {});
}

/// Waits (stepping frames) until the running menu has its configuration and its header, then closes the
/// promotion a first start shows, so that every menu measured looks the same. Null when no menu runs.
inline MainScene* settleMenu() {
    MainScene* menu = runningLayer<MainScene>();
    if (!menu) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (menu->getChildByTag(MainScene::kLoadingTag) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine::Director::getInstance()->step(kDt);
    }
    advance(1.0);
    menu->removeChildByTag(MainScene::kPromotionTag);
    advance(0.5);
    return menu;
}

/// The finger of frame f: across the screen and back every 2 s at y 240 (a rub, a miss, a drag in
/// whatever the stage is).
inline engine::Vec2 sweepAt(int f) {
    const int t = f % 120;
    const float x = t < 60 ? 250 + 700 * float(t) / 60 : 950 - 700 * float(t - 60) / 60;
    return {x, 240};
}

/// From a report to the next stage in view: a fade takes 4 s, a slide 2 s.
constexpr double kStageChangeTime = 4.2;

/// Past the opening picture of a game that has one, into play.
inline void passOpening() {
    engine::EventDispatcher& input = engine::EventDispatcher::instance();
    input.dispatchTouchBegan(0, {512, 307});
    advance(kDt);
    input.dispatchTouchEnded(0, {512, 307});
    advance(0.5);
}

/// Ends the current stage of a stage game as its activity (or its own play) would, and waits until the
/// next one is in view; false when there is no next stage.
inline bool nextStage(ActivityGame* game) {
    if (!game || game->getStage() + 1 >= game->getStageCount()) return false;
    const int before = game->getStage();
    if (GameFormatLayer* layer = game->activityLayer())
        game->endFormat(layer);
    else
        game->finishStage(game->contentLayer(before));
    advance(kStageChangeTime);
    return game->getStage() == before + 1;
}

}  // namespace bench
