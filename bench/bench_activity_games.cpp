// Frame cost of every stage of the four games built from activity layers, in
// the real game scene with the generated assets: each stage is reached the
// way its layer reports the end of the one before, then one finger goes down
// at the top row of a jigsaw's tray (elsewhere: a miss, a rub, nothing) and
// sweeps across the screen and back every 2 s on a line clear of the
// jigsaw's homes for 600 frames of 1/60 s. Prints per stage the CPU time per
// frame of Director::step with the touch moves and the heap allocations per
// frame; with an offscreen GL context also the CPU time per drawn frame (the
// GPU's work finished inside the frame) and the draw calls per frame.

#include <GLES2/gl2.h>

#include <cstdio>
#include <memory>

#include "Classes/games/ActivityGame.h"
#include "Classes/layers/GameFormatLayer.h"
#include "Classes/menu/GameLauncher.h"
#include "bench/bench_support.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

constexpr int kFrames = 600;
constexpr int kWarmFrames = 60;
constexpr float kDt = 1.f / 60;
/// From a report to the next stage in view: a fade takes 4 s, a slide 2 s.
constexpr double kChangeTime = 4.2;

struct Game {
    int slot;
    const char* name;
    const char* stages[5];
};
const Game kGames[] = {
    {0, "GameTamiro03_03", {"stickers", "colouring"}},
    {1, "GameTamiro03_04", {"stickers", "jigsaw"}},
    {4, "GameTamiro03_07", {"jigsaw", "colouring", "hidden objects", "stickers"}},
    {5, "GameTamiro03_11", {"jigsaw", "colouring", "stickers", "differences", "hidden objects"}},
};

struct Result {
    bench::FrameCost cost;
    bench::DrawTally draws;
};

/// The finger of frame f: across the screen and back every 2 s at y 240.
Vec2 fingerAt(int f) {
    const int t = f % 120;
    const float x = t < 60 ? 250 + 700 * float(t) / 60 : 950 - 700 * float(t - 60) / 60;
    return {x, 240};
}

/// Starts the game of slot, brings it to stage and measures the sweep there.
Result play(const Game& game, int stage, OffscreenContext* gl) {
    HeadlessRunner run;  // a fresh director
    Scene* scene = createGameScene(game.slot);
    auto* g = scene ? dynamic_cast<ActivityGame*>(scene->getChildren().front()) : nullptr;
    if (!g) {
        std::fprintf(stderr, "bench_activity_games: %s could not be made from %s\n", game.name,
                     TAMIRO_ASSET_DIR);
        std::exit(1);
    }
    run.start(scene);
    run.advance(3.5);
    run.tap({512, 307});  // past an opening picture, if the game has one
    run.advance(0.5);
    while (g->getStage() < stage) {
        g->endFormat(g->activityLayer());
        run.advance(kChangeTime);
    }
    if (g->getStage() != stage || !g->activityLayer()) {
        std::fprintf(stderr, "bench_activity_games: %s did not reach stage %d\n", game.name, stage);
        std::exit(1);
    }
    run.advance(1.0);

    EventDispatcher& input = EventDispatcher::instance();
    input.dispatchTouchBegan(0, {200, 510});
    Result r;
    r.cost = bench::measureFrames(kFrames, kWarmFrames, [&](int f) {
        input.dispatchTouchMoved(0, fingerAt(f));
        Director::getInstance()->step(kDt);
        if (!gl) return;
        gl->renderScene();
        glFinish();
        r.draws.add(gl->getRenderer().getFrameStats());
    });
    input.dispatchTouchEnded(0, fingerAt(kFrames));
    r.draws.perFrame(kFrames);
    return r;
}

}  // namespace

int main() {
    bench::AppEnvironment app("bench_activity_games");
    Util::getInstance()->isBackSound = false;

    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    play(kGames[0], 1, gl.get());  // warms the caches, the allocator and the driver's shaders
    std::printf("bench_activity_games: every stage with a finger sweeping across it, %d frames of 1/60 s\n",
                kFrames);
    for (const Game& game : kGames) {
        for (int stage = 0; stage < 5 && game.stages[stage]; ++stage) {
            const Result step = play(game, stage, nullptr);
            std::printf("  %s %-15s step %6.1f us/frame CPU, %.2f allocations/frame", game.name,
                        game.stages[stage], step.cost.usPerFrame, step.cost.allocationsPerFrame);
            if (gl) {
                const Result drawn = play(game, stage, gl.get());
                std::printf(
                    "; step + draw + glFinish %7.1f us/frame process CPU, %.1f draw calls/frame (most %d)",
                    drawn.cost.usPerFrame, drawn.draws.drawCalls, drawn.draws.maxDrawCalls);
            }
            std::printf("\n");
        }
    }
    if (!gl)
        std::printf("  (no offscreen GL: %s; draw calls not measured)\n",
                    OffscreenContext::lastError().c_str());
    return 0;
}
