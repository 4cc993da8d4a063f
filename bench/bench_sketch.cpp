// Frame cost of colouring: the hide-and-seek game's sketch (its generated
// pictures and 69 targets, with a goal above them so the rub never ends)
// rubbed without a pause: the finger goes down once and then moves 40 points
// every frame, one move per frame, in rows across the drawing. Prints, for
// the layer's own work (touch handling, target counting, stroke queuing and
// the brush the per-frame step builds; no GL, so the canvas calls do
// nothing) and for whole drawn frames on an offscreen GL context (the canvas
// pass and the screen, with glFinish inside the timed loop so the software
// rasteriser's work is counted), the CPU time per frame, the heap allocations
// per frame after a warm-up, and the draw calls per drawn frame.

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/layers/SketchLayer.h"
#include "bench/bench_support.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kFrames = 3000;
constexpr int kWarm = 300;
constexpr float kDt = 1.f / 60;
constexpr float kStep = 40;

/// The hide-and-seek game's targets, x and y from the top edge.
const int kTargets[][2] = {{102, 142}, {156, 143}, {79, 192},  {132, 192}, {192, 193}, {104, 239}, {162, 238},
                           {413, 88},  {467, 88},  {407, 143}, {461, 139}, {512, 135}, {423, 191}, {484, 188},
                           {209, 327}, {265, 321}, {320, 319}, {188, 380}, {243, 374}, {299, 367}, {351, 365},
                           {216, 425}, {272, 423}, {329, 416}, {239, 477}, {295, 474}, {414, 288}, {469, 283},
                           {521, 290}, {403, 341}, {462, 336}, {519, 345}, {571, 341}, {407, 393}, {463, 392},
                           {519, 402}, {401, 451}, {458, 448}, {512, 458}, {424, 502}, {484, 503}, {576, 212},
                           {633, 209}, {610, 261}, {742, 172}, {868, 199}, {716, 230}, {770, 225}, {825, 226},
                           {872, 251}, {662, 294}, {718, 282}, {776, 277}, {828, 281}, {874, 302}, {700, 335},
                           {756, 333}, {811, 336}, {863, 353}, {919, 336}, {696, 388}, {752, 388}, {810, 391},
                           {860, 405}, {697, 439}, {756, 441}, {808, 443}, {673, 488}, {794, 501}};

/// A serpentine over the drawing in 40-point steps: rows 40 apart from the top down, then back up.
std::vector<Vec2> rubPath() {
    std::vector<Vec2> path;
    bool rightwards = true;
    for (float y = 560; y >= 60; y -= kStep, rightwards = !rightwards)
        for (float x = 60; x <= 980; x += kStep) path.push_back({rightwards ? x : 1040 - x, y});
    for (size_t i = path.size(); i-- > 0;) path.push_back(path[i]);
    return path;
}

struct Result {
    bench::FrameCost cost;
    double mainThreadUs = 0;
    double drawCalls = 0;
    int targetsReached = 0;
};

/// Frames of the sketch with the finger down; moving, it goes one step along the path each frame, otherwise
/// it rests (the reference: the same screen with nothing to wipe).
Result rub(OffscreenContext* gl, bool moving = true) {
    Director* director = Director::getInstance();
    director->reset();
    director->setRenderHook(gl ? std::function<void(Scene*)>([gl](Scene* s) { gl->renderScene(s); })
                               : nullptr);
    SpriteFrameCache::getInstance().addSpriteFramesWithFile("game_Tamiro03_05/data_item.plist");
    PointList targets;
    for (const auto& t : kTargets)
        targets.emplace_back(PointNode::createWithPoint(Vec2{float(t[0]), 614.f - t[1]}));
    SketchLayer* layer = SketchLayer::create(
        Sprite::create("game_Tamiro03_05/bg_3.jpg"), Sprite::createWithSpriteFrameName("sketch_3_a_2.png"),
        Sprite::createWithSpriteFrameName("sketch_3_a_1.png"), Vec2{523, 304}, targets, 1000);
    if (!layer) {
        std::fprintf(stderr, "bench_sketch: the sketch could not be made (assets missing?)\n");
        std::exit(1);
    }
    Scene* scene = Scene::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    director->step(kDt);
    layer->setPlayEnable(true, false);

    const std::vector<Vec2> path = rubPath();
    EventDispatcher& input = EventDispatcher::instance();
    input.dispatchTouchBegan(0, path[0]);
    Result r;
    const double thread0 = bench::threadSeconds();
    r.cost = bench::measureFrames(kFrames, kWarm, [&](int frame) {
        if (moving) input.dispatchTouchMoved(0, path[size_t(frame + 1) % path.size()]);
        director->step(kDt);
        if (gl) {
            glFinish();
            r.drawCalls += gl->getRenderer().getFrameStats().drawCalls;
        }
    });
    r.mainThreadUs = (bench::threadSeconds() - thread0) / kFrames * 1e6;
    input.dispatchTouchEnded(0, path[kFrames % path.size()]);
    r.drawCalls /= kFrames;
    r.targetsReached = layer->getCount();
    director->setRenderHook(nullptr);
    director->reset();
    return r;
}

}  // namespace

int main() {
    bench::AppEnvironment app("bench_sketch");

    rub(nullptr);  // warms the caches and the allocator
    const Result logic = rub(nullptr);
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    if (gl) rub(gl.get());  // the driver compiles its shaders on the first drawn frames
    const Result drawn = gl ? rub(gl.get()) : Result{};
    const Result resting = gl ? rub(gl.get(), false) : Result{};

    std::printf("bench_sketch: continuous rubbing, one %g-point move per frame, %d frames of 1/60 s\n", kStep,
                kFrames);
    std::printf(
        "  layer only  %8.1f us/frame CPU, %.2f allocations/frame (1 is the queued stroke record), "
        "%d targets reached\n",
        logic.cost.usPerFrame, logic.cost.allocationsPerFrame, logic.targetsReached);
    if (gl) {
        const auto line = [](const char* name, const Result& r) {
            std::printf(
                "  %-11s %8.1f us/frame CPU in all threads, %6.1f in the main thread, %.2f "
                "allocations/frame, %.2f draw calls/frame\n",
                name, r.cost.usPerFrame, r.mainThreadUs, r.cost.allocationsPerFrame, r.drawCalls);
        };
        line("drawn", drawn);
        line("resting", resting);
        std::printf(
            "  (drawn frames: offscreen GL, glFinish every frame; 'resting' is the same screen with the "
            "finger still, so the difference is the canvas pass)\n");
    } else {
        std::printf("  (no offscreen GL: %s; drawn frames not measured)\n",
                    OffscreenContext::lastError().c_str());
    }
    return 0;
}
