// Frame cost of skeletal animation, headless: 50 skeletons of 20 bones (one
// region each), every bone keyed in rotation, translation and scale with
// Bézier curves plus a colour timeline per slot, looping, stepped 600 frames
// of 1/60 s through Director::step. Prints the CPU time per frame for
// stepping alone and with every skeleton's quads rebuilt as drawing does, and
// the heap allocations per frame once warm (per-frame code should not allocate).
// Then, on an offscreen GL context, the same skeletons drawn every frame
// (finished with glFinish inside the frame): process CPU per frame and draw
// calls per frame. Three slots of each skeleton are additive.

#include <GLES2/gl2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/spine/SkeletonAnimation.h"

namespace {

constexpr int kSkeletons = 50;
constexpr int kBones = 20;
constexpr int kFrames = 600;
constexpr int kWarmFrames = 120;
constexpr float kDt = 1.f / 60;

using namespace engine;
using bench::FrameCost;
using bench::measureFrames;

// A branching rig: bone i hangs off bone (i-1)/2, so parents always come first.
std::string makeSkeletonJson() {
    std::string bones = R"({"name":"b0"})", slots, skin, timelines, colors;
    for (int i = 1; i < kBones; ++i) {
        const char* modes[] = {"normal", "normal", "normal", "noScale", "onlyTranslation"};
        bones += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string((i - 1) / 2) +
                 "\",\"length\":20,\"x\":12,\"y\":3,\"rotation\":" + std::to_string(i * 17 % 90) +
                 ",\"transform\":\"" + modes[i % 5] + "\"}";
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        if (i) slots += ',', skin += ',', timelines += ',', colors += ',';
        slots += "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"r\"" +
                 (i % 7 == 3 ? ",\"blend\":\"additive\"" : "") + "}";
        skin += "\"s" + n + "\":{\"r\":{\"path\":\"" + (i % 2 ? "body" : "hand") +
                "\",\"width\":16,\"height\":16}}";
        timelines +=
            "\"b" + n +
            R"(":{"rotate":[{"angle":0,"curve":0.25,"c3":0.75},{"time":0.5,"angle":40,"curve":0.3,"c2":0.1},{"time":1,"angle":0}],)"
            R"("translate":[{"x":0,"y":0,"curve":0.5},{"time":0.5,"x":4,"y":2},{"time":1,"x":0,"y":0}],)"
            R"("scale":[{"x":1,"y":1},{"time":0.5,"x":1.2,"y":0.9,"curve":"stepped"},{"time":1,"x":1,"y":1}]})";
        colors += "\"s" + n + R"(":{"color":[{"color":"ffffffff"},{"time":1,"color":"ff8080c0"}]})";
    }
    return R"({"skeleton":{"spine":"3.8.99"},"bones":[)" + bones + "],\"slots\":[" + slots +
           "],\"skins\":[{\"name\":\"default\",\"attachments\":{" + skin +
           "}}],\"animations\":{\"1\":{\"bones\":{" + timelines + "},\"slots\":{" + colors + "}}}}";
}

FrameCost runOnce(spine::SkeletonData* data, bool buildQuads, OffscreenContext* gl = nullptr,
                  int* drawCalls = nullptr) {
    Director* director = Director::getInstance();
    director->reset();
    if (gl)
        director->setRenderHook([gl](Scene* s) {
            gl->renderScene(s);
            glFinish();
        });
    Scene* scene = Scene::create();
    std::vector<SkeletonAnimation*> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        SkeletonAnimation* node = SkeletonAnimation::createWithData(data);
        node->setPosition(float(i % 10) * 100, float(i / 10) * 120);
        node->setAnimation(0, "1", true)->setTrackTime(float(i) / kSkeletons);
        scene->addChild(node);
        nodes.push_back(node);
    }
    director->runWithScene(scene);

    float sink = 0;
    const FrameCost cost = measureFrames(kFrames, kWarmFrames, [&](int) {
        director->step(kDt);
        if (buildQuads)
            for (SkeletonAnimation* n : nodes) {
                n->updateQuads();
                sink += n->getQuads().back().tr.x;
            }
    });
    if (sink == 12345.f) std::printf(" ");
    if (gl && drawCalls) *drawCalls = gl->getRenderer().getFrameStats().drawCalls;
    director->setRenderHook(nullptr);
    director->reset();
    return cost;
}

}  // namespace

int main() {
    engine::setLogToStderr(true);
    FileUtils::getInstance().addSearchRoot(std::string(TAMIRO_SOURCE_DIR) + "/engine/tests/data");
    RefPtr<spine::Atlas> atlas = spine::Atlas::createFromFile("spine/hero.atlas");
    RefPtr<spine::SkeletonData> data =
        atlas ? spine::SkeletonData::createFromJson(makeSkeletonJson(), atlas.get(), 1, "bench.json")
              : nullptr;
    if (!data) {
        std::fprintf(stderr, "bench_spine: test skeleton did not load\n");
        return 1;
    }
    runOnce(data.get(), false);  // warms caches and the allocator
    const FrameCost step = runOnce(data.get(), false);
    const FrameCost drawn = runOnce(data.get(), true);
    std::printf("bench_spine: %d skeletons x %d bones, %d frames\n", kSkeletons, kBones, kFrames);
    std::printf(
        "  step (update + apply + world transforms): %8.1f us/frame CPU, %.2f allocations/frame after "
        "warm-up\n",
        step.usPerFrame, step.allocationsPerFrame);
    std::printf(
        "  step + quad rebuild:                      %8.1f us/frame CPU, %.2f allocations/frame after "
        "warm-up\n",
        drawn.usPerFrame, drawn.allocationsPerFrame);
    auto gl = OffscreenContext::create(1024, 614);
    if (!gl) {
        std::printf("  drawing skipped: no offscreen GL (%s)\n", OffscreenContext::lastError().c_str());
        return 0;
    }
    int calls = 0;
    runOnce(data.get(), false, gl.get(), &calls);  // the driver compiles its shaders in the first frames
    const FrameCost shown = runOnce(data.get(), false, gl.get(), &calls);
    std::printf(
        "  step + draw + glFinish:                   %8.1f us/frame process CPU, %d draw calls/frame\n",
        shown.usPerFrame, calls);
    return 0;
}
