// Frame cost of the jigsaw on the generated party picture: eight pieces are
// placed, the ninth is picked from the tray and carried back and forth across
// the board for 1,200 frames of 1/60 s without ever coming near its home, so
// all nine clipped pieces are on screen (eight at home, one under the
// finger). For comparison, the same frames at the start, with the full tray
// scrolled to its top (four rows on screen). Prints the CPU time per frame of
// Director::step with the touch moves, the heap allocations per frame, and
// with an offscreen GL context the CPU time per drawn frame (the GPU's work
// finished inside the timed loop), the draw calls and quads per frame.
//
// Each clipped piece costs three draw calls (its mask into the stencil, the
// picture through it, its face on top), and the tray's view rectangle one
// more mask.

#include <GLES2/gl2.h>

#include <cstdio>
#include <memory>

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "bench/bench_support.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kFrames = 1200;
constexpr int kWarmFrames = 60;
constexpr float kDt = 1.f / 60;

struct Result {
    bench::FrameCost cost;
    double submitUs = 0;  // main thread: step, draw and submit, before waiting for the GPU
    bench::DrawTally draws;
};

/// Where row i's tray piece shows on screen.
Vec2 rowPoint(Jigsaw_PuzzleLayer* layer, size_t i) {
    TableViewCell* cell = layer->getTableView()->cellAtIndex(ssize_t(i));
    return cell->convertToWorldSpace(layer->getTrayPieces()[i]->getPosition());
}

/// The finger of frame f: across the board and back every 2 s, on a line 100 points from home.
Vec2 fingerAt(int f, const Vec2& home) {
    const int t = f % 120;
    const float x = t < 60 ? 400 + 520 * float(t) / 60 : 920 - 520 * float(t - 60) / 60;
    return {x, home.y > 307 ? home.y - 100 : home.y + 100};
}

Result play(bool dragging, OffscreenContext* gl) {
    HeadlessRunner run;  // a fresh director
    Jigsaw_PuzzleLayer* layer = Jigsaw_PuzzleLayer::create(Sprite::create("game_Tamiro03_04/puzzle_bg.jpg"),
                                                           Sprite::create("game_Tamiro03_04/puzzle_b_1.jpg"));
    if (!layer) {
        std::fprintf(stderr, "bench_jigsaw: the jigsaw could not be built from %s\n", TAMIRO_ASSET_DIR);
        std::exit(1);
    }
    Scene* scene = Scene::create();
    scene->addChild(layer);
    run.start(scene);
    layer->setPlayEnable(true, false);

    Vec2 home;
    if (dragging) {
        for (int n = 0; n < 8; ++n) {
            const Vec2 to = layer->getPiecePoint(layer->getTrayPieces()[0]->getTag());
            run.touchDown(0, rowPoint(layer, 0));
            run.touchMove(0, to);
            run.touchUp(0, to);
        }
        run.advance(1.0);  // the sparkles are over
        home = layer->getPiecePoint(layer->getTrayPieces()[0]->getTag());
        run.touchDown(0, rowPoint(layer, 0));
        run.touchMove(0, fingerAt(0, home));
    }

    Result r;
    EventDispatcher& input = EventDispatcher::instance();
    r.cost = bench::measureFrames(kFrames, kWarmFrames, [&](int f) {
        const double t0 = bench::threadSeconds();
        if (dragging) input.dispatchTouchMoved(0, fingerAt(f, home));
        Director::getInstance()->step(kDt);
        if (!gl) return;
        gl->renderScene();
        if (f >= kWarmFrames) r.submitUs += (bench::threadSeconds() - t0) * 1e6;
        glFinish();
        r.draws.add(gl->getRenderer().getFrameStats());
    });
    if (layer->getCount() != (dragging ? 8 : 0) || (dragging && layer->getSelectIndex() == -1)) {
        std::fprintf(stderr, "bench_jigsaw: the play went wrong (%d placed)\n", layer->getCount());
        std::exit(1);
    }
    if (dragging) input.dispatchTouchEnded(0, fingerAt(kFrames, home));
    r.submitUs /= kFrames - kWarmFrames;
    r.draws.perFrame(kFrames);
    return r;
}

void print(const char* name, const Result& stepOnly, const Result* drawn) {
    std::printf("  %-22s step %6.1f us/frame CPU, %.2f allocations/frame\n", name, stepOnly.cost.usPerFrame,
                stepOnly.cost.allocationsPerFrame);
    if (drawn)
        std::printf(
            "  %-22s step + draw + glFinish %7.1f us/frame process CPU (llvmpipe's threads included); main "
            "thread until the submit %6.1f us/frame; %.1f draw calls/frame (most %d), %.0f quads/frame\n",
            name, drawn->cost.usPerFrame, drawn->submitUs, drawn->draws.drawCalls, drawn->draws.maxDrawCalls,
            drawn->draws.quads);
}

}  // namespace

int main() {
    bench::AppEnvironment app("bench_jigsaw");
    Util::getInstance()->isBackSound = false;

    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    play(true, gl.get());  // warms the caches, the allocator and the driver's shaders
    const Result startStep = play(false, nullptr);
    const Result dragStep = play(true, nullptr);
    const Result startDrawn = gl ? play(false, gl.get()) : Result{};
    const Result dragDrawn = gl ? play(true, gl.get()) : Result{};

    std::printf("bench_jigsaw: Jigsaw_PuzzleLayer on the party picture, %d frames of 1/60 s per run\n",
                kFrames);
    print("full tray at the top", startStep, gl ? &startDrawn : nullptr);
    print("drag, nine pieces", dragStep, gl ? &dragDrawn : nullptr);
    if (!gl)
        std::printf("  (no offscreen GL: %s; draw calls not measured)\n",
                    OffscreenContext::lastError().c_str());
    return 0;
}
