// Frame cost of the flying game in full flight, on the generated assets and
// the virtual clock: the opening is tapped away, the generator is seeded, and
// the game flies 1,800 frames of 1/60 s (30 s) twice — once cruising between
// the lanes (scrolling, clouds, items, bobbing, no hits) and once sweeping
// the plane across both lanes with touches every frame, so apples, poison
// apples and boosters are met as in play. Prints the CPU time per frame of
// Director::step, the heap allocations per frame (the items and clouds made
// along the way included) and the share of frames that allocate nothing, and,
// with an offscreen GL context, the draw calls and quads of a drawn frame.

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/games/GameTamiro03_06.h"
#include "bench/bench_support.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kFrames = 1800;
constexpr float kDt = 1.f / 60;
constexpr float kPlaneX = 202;

using namespace engine;

struct Result {
    double usPerFrame = 0;
    double worstUs = 0;
    double allocationsPerFrame = 0;
    double quietShare = 0;  // frames without a single allocation
    bench::DrawTally draws;
    bool drawn = false;
    int apples = 0, stuns = 0, boosts = 0;  // what the flight met, from the trace
};

Result* g_counting = nullptr;

void countSounds(const std::string& line) {
    if (!g_counting || line.find("\"sound.play\"") == std::string::npos) return;
    g_counting->apples += line.find("sound/game_base_2.mp3") != std::string::npos;
    g_counting->stuns += line.find("game_fly_2.mp3") != std::string::npos;
    g_counting->boosts += line.find("game_fly_3.mp3") != std::string::npos;
}

/// The finger for a sweeping frame: up and down between the lanes (y 200 and 400) every 0.6 s.
float sweepY(int frame) {
    const int t = frame % 36;
    return t < 18 ? 400 - 200 * float(t) / 18 : 200 + 200 * float(t - 18) / 18;
}

Result fly(bool sweep, OffscreenContext* gl) {
    HeadlessRunner run;  // a fresh director
    GameTamiro03_06* game = GameTamiro03_06::create();
    if (!game) {
        std::fprintf(stderr, "bench_flying: the game could not be created\n");
        std::exit(1);
    }
    Scene* scene = Scene::create();
    scene->addChild(game);
    run.start(scene);
    run.advance(3.1);
    std::srand(20240601);
    run.tap({512, 307});
    run.step(2);

    EventDispatcher& input = EventDispatcher::instance();
    Vec2 finger{kPlaneX, 293};
    if (sweep) {
        input.dispatchTouchBegan(0, finger);
        finger = {kPlaneX, 400};
        input.dispatchTouchMoved(0, finger);  // onto the upper lane
    }

    Result r;
    g_counting = gl ? nullptr : &r;
    long long quiet = 0;
    const long long allocsAtStart = bench::allocationCount();
    double stepSeconds = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (sweep) {
            finger.y = sweepY(frame);
            input.dispatchTouchMoved(0, finger);
        }
        const long long before = bench::allocationCount();
        const double t0 = bench::cpuSeconds();
        Director::getInstance()->step(kDt);
        const double dt = bench::cpuSeconds() - t0;
        quiet += bench::allocationCount() == before;
        stepSeconds += dt;
        r.worstUs = std::max(r.worstUs, dt * 1e6);
        if (gl) {
            gl->renderScene();
            // Finished here, outside the step's clock: llvmpipe's threads must not rasterise this frame
            // while the next step is timed.
            glFinish();
            r.draws.add(gl->getRenderer().getFrameStats());
        }
    }
    if (sweep) input.dispatchTouchEnded(0, finger);
    g_counting = nullptr;
    r.usPerFrame = stepSeconds / kFrames * 1e6;
    // With drawing on, the renderer's own allocations are counted as well; read the figures of the undrawn
    // run.
    r.allocationsPerFrame = double(bench::allocationCount() - allocsAtStart) / kFrames;
    r.quietShare = double(quiet) / kFrames;
    r.draws.perFrame(kFrames);
    r.drawn = gl != nullptr;
    return r;
}

void print(const char* name, const Result& stepOnly, const Result& drawn) {
    std::printf(
        "  %-8s step %6.1f us/frame CPU (worst %6.1f), %.2f allocations/frame, %.0f%% frames allocate "
        "nothing\n",
        name, stepOnly.usPerFrame, stepOnly.worstUs, stepOnly.allocationsPerFrame, stepOnly.quietShare * 100);
    std::printf("  %-8s met %d apples, %d stuns, %d boosts\n", name, stepOnly.apples, stepOnly.stuns,
                stepOnly.boosts);
    if (drawn.drawn)
        std::printf("  %-8s drawn: %.2f draw calls/frame (most %d), %.0f quads/frame\n", name,
                    drawn.draws.drawCalls, drawn.draws.maxDrawCalls, drawn.draws.quads);
}

}  // namespace

int main() {
    bench::AppEnvironment app("bench_flying");
    trace::setListener(countSounds);

    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    fly(false, nullptr);  // warms the caches and the allocator
    const Result cruise = fly(false, nullptr);
    const Result sweep = fly(true, nullptr);
    const Result cruiseDrawn = gl ? fly(false, gl.get()) : Result{};
    const Result sweepDrawn = gl ? fly(true, gl.get()) : Result{};

    std::printf("bench_flying: GameTamiro03_06 in flight, %d frames of 1/60 s per run\n", kFrames);
    print("cruise", cruise, cruiseDrawn);
    print("sweep", sweep, sweepDrawn);
    if (!gl)
        std::printf("  (no offscreen GL: %s; draw calls not measured)\n",
                    OffscreenContext::lastError().c_str());

    trace::setListener(nullptr);
    return 0;
}
