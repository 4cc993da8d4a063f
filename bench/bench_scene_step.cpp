// Frame cost of the scene graph and actions, headless: 2,000 sprites running
// moves, rotations, fades, scales, frame animations, sequences, spawns and
// endless repeats, stepped 600 frames of 1/60 s through Director::step.
// Prints the CPU time per frame, once for stepping alone and once with every
// sprite's quad refreshed as drawing would, and the heap allocations per
// frame once the scene is warm (per-frame code should not allocate).

#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/assets/Animation.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kFrames = 600;
constexpr int kWarmFrames = 120;  // allocations are counted after these
constexpr float kDt = 1.f / 60;

using namespace engine;
using bench::FrameCost;
using bench::measureFrames;

Texture2D* makeTexture() {
    std::vector<uint8_t> px(64 * 64 * 4, 255);
    return Texture2D::createFromPixels(64, 64, px.data());
}

/// One of five action mixes per sprite, all running for the whole bench except the finite scale intro.
void runActions(Sprite* s, int kind, Animation* anim) {
    switch (kind) {
        case 0:
            s->runAction(RepeatForever::create(
                Sequence::create(MoveBy::create(1, {40, 0}), MoveBy::create(1, {-40, 0}))));
            break;
        case 1:
            s->runAction(RepeatForever::create(RotateBy::create(2, 360)));
            break;
        case 2:
            s->runAction(
                RepeatForever::create(Sequence::create(FadeTo::create(0.5f, 60), FadeTo::create(0.5f, 255))));
            break;
        case 3:
            s->runAction(RepeatForever::create(Animate::create(anim)));
            s->runAction(Sequence::create(DelayTime::create(0.5f), ScaleTo::create(0.5f, 1.5f),
                                          ScaleTo::create(0.5f, 1.f)));
            break;
        default:
            s->runAction(RepeatForever::create(
                Sequence::create(Spawn::create(EaseInOut::create(MoveBy::create(0.4f, {0, 20}), 2.f),
                                               ScaleTo::create(0.4f, 1.2f)),
                                 Spawn::create(MoveBy::create(0.4f, {0, -20}), ScaleTo::create(0.4f, 1.f)))));
            break;
    }
}

FrameCost runOnce(bool refreshQuads) {
    Director* director = Director::getInstance();
    director->reset();
    RefPtr<Texture2D> texture = makeTexture();
    Animation* anim = Animation::create();
    for (int i = 0; i < 4; ++i) anim->addSpriteFrame(SpriteFrame::create(texture, Rect(16.f * i, 0, 16, 16)));
    anim->setDelayPerUnit(0.1f);

    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    sprites.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(0, 0, 16, 16));
        s->setPosition(float(i % 64) * 16, float(i / 64) * 16);
        scene->addChild(s);
        runActions(s, i % 5, anim);
        sprites.push_back(s);
    }
    director->runWithScene(scene);

    float sink = 0;
    const FrameCost cost = measureFrames(kFrames, kWarmFrames, [&](int) {
        director->step(kDt);
        if (refreshQuads)
            for (Sprite* s : sprites) sink += s->getQuad().tr.x;
    });
    if (sink == 12345.f) std::printf(" ");  // keeps the quad reads
    director->reset();
    return cost;
}

}  // namespace

int main() {
    engine::setLogToStderr(true);
    runOnce(false);  // warms caches and the allocator
    const FrameCost step = runOnce(false);
    const FrameCost drawn = runOnce(true);
    std::printf("bench_scene_step: %d sprites, %d frames\n", kSprites, kFrames);
    std::printf("  step only:            %8.1f us/frame CPU, %.2f allocations/frame after warm-up\n",
                step.usPerFrame, step.allocationsPerFrame);
    std::printf("  step + quad refresh:  %8.1f us/frame CPU, %.2f allocations/frame after warm-up\n",
                drawn.usPerFrame, drawn.allocationsPerFrame);
    return 0;
}
