// Frame cost of skeletal animation, headless: 50 skeletons of 20 bones (one
// region each), every bone keyed in rotation, translation and scale with
// Bézier curves plus a colour timeline per slot, looping, stepped 600 frames
// of 1/60 s through Director::step. Prints the CPU time per frame for
// stepping alone and with every skeleton's quads rebuilt as drawing does, and
// the heap allocations per frame once warm (per-frame code should not allocate).
// Then, on an offscreen GL context, the same skeletons drawn every frame
// (finished with glFinish inside the frame): process CPU per frame and draw
// calls per frame. Three slots of each skeleton are additive.
//
// Then a rig as artists build one: two weighted grid meshes (36 vertices, 50 triangles each, two bones a
// vertex) one of them deformed, two legs on two-bone IK, a transform constraint, a four-bone chain on a
// closed path, and a slot clipped by a concave polygon; stepped, posed and its geometry built (and drawn
// on GL) for 1, 10 and 50 skeletons, so the cost per skeleton shows it grows linearly.
//
// Then a rig with physics (4.2): a body walking to and fro, a six-bone hair chain swinging on rotate physics,
// two ears on rotate and shear physics and a bobbing belly on x/y physics (9 constraints at 60 steps a
// second), for 1, 10 and 50 skeletons likewise.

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

// The artist's rig (see the top).
std::string makeRigJson() {
    // A 6 × 6 grid, 20 units a cell, each vertex weighted between "hip" and "chest" by its height.
    std::string uvs, vertices, triangles, deform;
    const int n = 6;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / (n - 1), v = float(y) / (n - 1), px = x * 20.f - 50, py = y * 20.f;
            if (!uvs.empty()) uvs += ',', vertices += ',', deform += ',';
            uvs += std::to_string(u) + "," + std::to_string(1 - v);
            // bone 1 (hip) and bone 2 (chest): bind positions relative to each (chest sits at y 50)
            vertices += "2,1," + std::to_string(px) + "," + std::to_string(py) + "," + std::to_string(1 - v) +
                        ",2," + std::to_string(px) + "," + std::to_string(py - 50) + "," + std::to_string(v);
            deform += std::to_string(x % 2) + "," + std::to_string(y % 3) + ",0,0";
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int i = y * n + x;
            if (!triangles.empty()) triangles += ',';
            triangles += std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + n) + "," +
                         std::to_string(i + 1) + "," + std::to_string(i + n + 1) + "," + std::to_string(i + n);
        }
    const std::string mesh = R"("type":"mesh","path":"body","uvs":[)" + uvs + R"(],"triangles":[)" + triangles +
                             R"(],"vertices":[)" + vertices + R"(],"hull":20)";
    std::string legs, legSlots, legSkin, ik, feet;
    for (const char* side : {"l", "r"}) {
        const std::string s = side, x = s == "l" ? "-20" : "20";
        legs += R"(,{"name":"thigh)" + s + R"(","parent":"hip","x":)" + x +
                R"(,"rotation":-90,"length":30},{"name":"shin)" + s + R"(","parent":"thigh)" + s +
                R"(","x":30,"length":30},{"name":"foot)" + s + R"(","parent":"root","x":)" + x + R"(,"y":-45})";
        legSlots += R"(,{"name":"leg)" + s + R"(","bone":"shin)" + s + R"(","attachment":"r"})";
        legSkin += R"(,"leg)" + s + R"(":{"r":{"path":"hand","x":15,"rotation":-90,"width":10,"height":14}})";
        ik += std::string(ik.empty() ? "" : ",") + R"({"name":"ik)" + s + R"(","order":1,"bones":["thigh)" + s +
              R"(","shin)" + s + R"("],"target":"foot)" + s + R"(","bendPositive":)" + (s == "l" ? "true" : "false") +
              "}";
        feet += std::string(feet.empty() ? "" : ",") + R"("foot)" + s +
                R"(":{"translate":[{"x":-8,"curve":0.3,"c3":0.7},{"time":0.5,"x":8,"y":6},{"time":1,"x":-8}]})";
    }
    std::string chain, chainSlots, chainSkin;
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        chain += R"(,{"name":"link)" + k + R"(","parent":"root","length":12})";
        chainSlots += R"(,{"name":"link)" + k + R"(","bone":"link)" + k + R"(","attachment":"r"})";
        chainSkin += R"(,"link)" + k + R"(":{"r":{"path":"body","x":6,"width":12,"height":8}})";
    }
    return R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},{"name":"hip","parent":"root","y":10},
        {"name":"chest","parent":"hip","y":50,"length":20},{"name":"copy","parent":"root","x":80})" +
           legs + chain + R"(],
      "slots":[{"name":"body","bone":"hip","attachment":"m"},{"name":"back","bone":"chest","attachment":"m"},
               {"name":"track","bone":"root","attachment":"p"},{"name":"clip","bone":"chest","attachment":"c"},
               {"name":"badge","bone":"chest","attachment":"r"},{"name":"shadow","bone":"copy","attachment":"r"})" +
           legSlots + chainSlots + R"(],
      "ik":[)" + ik + R"(],
      "transform":[{"name":"follow","order":2,"bones":["copy"],"target":"chest","rotation":15,"translateMix":0.5,"scaleMix":0,"shearMix":0}],
      "path":[{"name":"ride","order":3,"bones":["link0","link1","link2","link3"],"target":"track","rotateMode":"chain","spacing":2}],
      "skins":[{"name":"default","attachments":{
        "body":{"m":{)" + mesh + R"(}},"back":{"m":{)" + mesh + R"(}},
        "track":{"p":{"type":"path","closed":true,"vertexCount":12,"lengths":[80,160,240,320],
          "vertices":[150,-28,150,0,150,28,128,50,100,50,72,50,50,28,50,0,50,-28,72,-50,100,-50,128,-50]}},
        "clip":{"c":{"type":"clipping","end":"badge","vertexCount":6,"vertices":[-20,-10,20,-10,20,0,0,0,0,20,-20,20]}},
        "badge":{"r":{"path":"body","width":30,"height":30}},
        "shadow":{"r":{"path":"body","width":16,"height":8}})" +
           legSkin + chainSkin + R"(}}],
      "animations":{"walk":{
        "bones":{"hip":{"rotate":[{"angle":-5,"curve":0.25,"c3":0.75},{"time":0.5,"angle":5},{"time":1,"angle":-5}]},)" +
           feet + R"(},
        "path":{"ride":{"position":[{},{"time":1,"position":1}]}},
        "deform":{"default":{"body":{"m":[{},{"time":0.5,"vertices":[)" + deform + R"(]},{"time":1}]}}}}}})";
}

// The physics rig (see the top): what the physics constraints cost shows beside the same rig's bones alone.
std::string makePhysicsRigJson(bool physics) {
    std::string bones = R"({"name":"root"},{"name":"body","parent":"root","y":40,"length":40},)"
                        R"({"name":"belly","parent":"body","x":10,"y":-10})";
    std::string slots = R"({"name":"body","bone":"body","attachment":"r"},{"name":"belly","bone":"belly","attachment":"r"})";
    std::string skin = R"("body":{"r":{"path":"body","width":30,"height":50}},"belly":{"r":{"path":"hand","width":16,"height":16}})";
    std::string constraints = R"({"name":"belly","bone":"belly","x":0.6,"y":1,"strength":150,"damping":0.6,"gravity":40})";
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        bones += R"(,{"name":"hair)" + n + R"(","parent":")" + (i ? "hair" + std::to_string(i - 1) : "body") +
                 R"(","x":)" + (i ? "12" : "40") + R"(,"rotation":)" + (i ? "-8" : "150") + R"(,"length":12})";
        slots += R"(,{"name":"hair)" + n + R"(","bone":"hair)" + n + R"(","attachment":"r"})";
        skin += R"(,"hair)" + n + R"(":{"r":{"path":"hand","x":6,"width":12,"height":6}})";
        constraints += R"(,{"name":"hair)" + n + R"(","order":)" + std::to_string(i + 1) + R"(,"bone":"hair)" + n +
                       R"(","rotate":1,"inertia":0.8,"strength":)" + std::to_string(120 - i * 10) +
                       R"(,"damping":0.8,"gravity":60,"windGlobal":true})";
    }
    for (const char* side : {"l", "r"}) {
        const std::string s = side;
        bones += R"(,{"name":"ear)" + s + R"(","parent":"body","x":40,"y":)" + (s == "l" ? "8" : "-8") +
                 R"(,"rotation":)" + (s == "l" ? "60" : "-60") + R"(,"length":15})";
        slots += R"(,{"name":"ear)" + s + R"(","bone":"ear)" + s + R"(","attachment":"r"})";
        skin += R"(,"ear)" + s + R"(":{"r":{"path":"hand","x":7,"width":14,"height":8}})";
        constraints += R"(,{"name":"ear)" + s + R"(","order":8,"bone":"ear)" + s +
                       R"(","rotate":0.7,"shearX":0.3,"strength":200,"damping":0.5,"gravity":30})";
    }
    return R"({"skeleton":{"spine":"4.2.22"},"bones":[)" + bones + "],\"slots\":[" + slots + "]," +
           (physics ? "\"physics\":[" + constraints + "]," : "") +
           R"("skins":[{"name":"default","attachments":{)" + skin + R"(}}],
      "animations":{"walk":{"bones":{"root":{"translatex":[{"value":-60,"curve":[0.3,-60,0.7,60]},{"time":1,"value":60,"curve":[1.3,60,1.7,-60]},{"time":2,"value":-60}]},
        "body":{"rotate":[{"value":-10},{"time":0.5,"value":10},{"time":1,"value":-10},{"time":1.5,"value":10},{"time":2,"value":-10}],
                "translatey":[{"value":0},{"time":0.25,"value":12},{"time":0.5,"value":0},{"time":0.75,"value":12},{"time":1,"value":0}]}})" +
           (physics ? R"(,"physics":{"":{"wind":[{"value":0},{"time":1,"value":80},{"time":2,"value":0}]}})" : "") +
           "}}}";
}

FrameCost runOnce(spine::SkeletonData* data, bool buildQuads, OffscreenContext* gl = nullptr,
                  int* drawCalls = nullptr, int skeletons = kSkeletons, const char* animation = "1") {
    Director* director = Director::getInstance();
    director->reset();
    if (gl)
        director->setRenderHook([gl](Scene* s) {
            gl->renderScene(s);
            glFinish();
        });
    Scene* scene = Scene::create();
    std::vector<SkeletonAnimation*> nodes;
    for (int i = 0; i < skeletons; ++i) {
        SkeletonAnimation* node = SkeletonAnimation::createWithData(data);
        node->setPosition(float(i % 10) * 100, float(i / 10) * 120);
        node->setAnimation(0, animation, true)->setTrackTime(float(i) / skeletons);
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
                sink += n->getQuads().empty() ? 0 : n->getQuads().back().tr.x;
            }
    });
    if (sink == 12345.f) std::printf(" ");
    if (gl && drawCalls) *drawCalls = gl->getRenderer().getFrameStats().drawCalls;
    director->setRenderHook(nullptr);
    director->reset();
    return cost;
}

// A rig (json) played for 1, 10 and 50 skeletons, stepped alone and with its geometry, then drawn on gl.
void runRig(const char* title, const std::string& json, spine::Atlas* atlas, OffscreenContext* gl) {
    RefPtr<spine::SkeletonData> rig = spine::SkeletonData::createFromJson(json, atlas, 1, "rig.json");
    if (!rig || !rig->getSkipped().empty()) {
        std::fprintf(stderr, "bench_spine: the rig (%s) did not load whole\n", title);
        return;
    }
    std::printf("bench_spine: %s, %d frames\n", title, kFrames);
    for (int count : {1, 10, 50}) {
        runOnce(rig.get(), true, nullptr, nullptr, count, "walk");  // warm
        const FrameCost step = runOnce(rig.get(), false, nullptr, nullptr, count, "walk");
        const FrameCost built = runOnce(rig.get(), true, nullptr, nullptr, count, "walk");
        std::printf("  %2d skeletons: step %7.1f us/frame (%5.1f each), step + geometry %7.1f us/frame (%5.1f each), "
                    "%.2f allocations/frame after warm-up\n",
                    count, step.usPerFrame, step.usPerFrame / count, built.usPerFrame, built.usPerFrame / count,
                    std::max(step.allocationsPerFrame, built.allocationsPerFrame));
    }
    if (!gl) return;
    for (int count : {1, 10, 50}) {
        int calls = 0;
        runOnce(rig.get(), false, gl, &calls, count, "walk");
        const FrameCost shown = runOnce(rig.get(), false, gl, &calls, count, "walk");
        std::printf("  %2d skeletons drawn: %8.1f us/frame process CPU, %d draw calls, %d triangles/frame, "
                    "%.2f allocations/frame\n",
                    count, shown.usPerFrame, calls, gl->getRenderer().getFrameStats().triangles,
                    shown.allocationsPerFrame);
    }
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
    runRig("artist's rig (2 weighted meshes, 2 two-bone IK, transform, path, clipping)", makeRigJson(), atlas.get(),
           gl.get());
    runRig("physics rig, bones alone (walk, 6-bone hair chain, 2 ears, belly; 11 regions)",
           makePhysicsRigJson(false), atlas.get(), nullptr);
    runRig("physics rig (the same with 9 physics constraints at 60 steps/s)", makePhysicsRigJson(true),
           atlas.get(), gl.get());
    return 0;
}
