#pragma once
// Fixture for the sparkle and activity-layer tests: the game framework's
// fixture (virtual clock, virtual audio, own store, assets, trace record)
// plus stand-ins for the sparkle's files and a fixed seed clock, so every
// sparkle of a test draws from the same seed unless the test changes it.

#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

#include "Classes/effects/BlingBling.h"
#include "Classes/layers/PointNode.h"
#include "engine/scene/Director.h"
#include "tests/support/format_assets.h"
#include "tests/support/format_test_game.h"
#include "tests/support/game_fixture.h"

namespace formattest {

/// One frame of the virtual clock, with room for float rounding.
constexpr double kFrameSlack = 1.0 / 60 + 1e-4;

/// Point nodes holding the circles, in order: the hit areas an activity layer is made with.
template <class Circles>
PointList circleNodes(const Circles& circles) {
    PointList list;
    for (const HitCircle& c : circles) list.emplace_back(PointNode::createWithCircle(c.x, c.y, c.z));
    return list;
}

class FormatFixture : public gametest::GameFixture {
protected:
    static constexpr std::time_t kSeed = 1700000000;
    static inline std::time_t seedTime = kSeed;

    void SetUp() override {
        GameFixture::SetUp();
        writeFormatStandIns(*assets);
        seedTime = kSeed;
        BlingBling::setSeedClock([] { return seedTime; });
    }
    void TearDown() override {
        BlingBling::setSeedClock(nullptr);
        GameFixture::TearDown();
    }

    /// Creates the hosting test game in a scene and makes it the running scene.
    FormatTestGame* startFormatGame(const FormatGameOptions& options = {}) {
        return startInScene(FormatTestGame::create(options));
    }

    /// The hosting test game with the activity make builds, started by startPlay (unset: play on without
    /// the narration).
    FormatTestGame* hostActivity(std::function<GameFormatLayer*()> make,
                                 std::function<void(GameFormatLayer*)> startPlay = nullptr) {
        FormatGameOptions options;
        options.narrate = false;
        options.makeActivity = std::move(make);
        options.startPlay = std::move(startPlay);
        return startFormatGame(options);
    }

    /// A plain running scene to put sparkles in.
    engine::Scene* startEmptyScene() {
        engine::Scene* scene = engine::Scene::create();
        run->start(scene);
        return scene;
    }
};

}  // namespace formattest
