// Heap allocations of per-frame work, which should make none once warm:
//  - drawing, offscreen: a scene with every kind of node that draws (sprites,
//    a label, colour layers, a tinted draw node, a clipping node, a progress
//    bar, a nine-slice sprite, a canvas redrawn every frame) under running
//    actions, stepped and drawn 300 frames after 60 warm-up frames;
//  - removing nodes: 600 branches (a node with two children, a running action,
//    a touch listener and a timer) taken out of a running scene, counting only
//    the removals;
//  - adding nodes: the same branches added back to the running scene (enter),
//    counting only the additions.
// Prints allocations per frame, per removal and per addition.

#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "engine/action/Actions.h"
#include "engine/action/ProgressActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using bench::allocationCount;

namespace {

constexpr float kDt = 1.f / 60;
constexpr int kWarmFrames = 60;
constexpr int kFrames = 300;
constexpr int kBranches = 600;

RefPtr<Texture2D> checkerTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t v = ((i % 64) / 8 + (i / 64) / 8) % 2 ? 255 : 96;
        px[size_t(i) * 4 + 0] = px[size_t(i) * 4 + 1] = px[size_t(i) * 4 + 2] = v;
        px[size_t(i) * 4 + 3] = 255;
    }
    return Texture2D::createFromPixels(64, 64, px.data(), true);
}

/// A node that redraws a canvas every frame from its update, as a scratch or paint layer does.
class CanvasPainter : public Node {
public:
    bool init(Texture2D* texture) {
        if (!Node::init()) return false;
        canvas_ = RenderTexture::create(128, 128);
        brush_ = Sprite::createWithTexture(texture);
        if (!canvas_ || !brush_) return false;
        addChild(canvas_.get());
        scheduleUpdate();
        return true;
    }
    void update(float) override {
        brush_->setPosition(float(frame_++ % 128), 64);
        canvas_->begin();
        canvas_->renderNode(brush_.get());
        canvas_->end();
    }

private:
    RefPtr<RenderTexture> canvas_;
    RefPtr<Sprite> brush_;
    int frame_ = 0;
};

Scene* drawingScene(Texture2D* texture) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 60, 90, 255}));
    for (int i = 0; i < 40; ++i) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(0, 0, 32, 32));
        s->setPosition(float(40 + (i % 10) * 90), float(60 + (i / 10) * 80));
        s->runAction(
            RepeatForever::create(Sequence::create(FadeTo::create(0.5f, 80), FadeTo::create(0.5f, 255))));
        s->runAction(RepeatForever::create(RotateBy::create(2, 360)));
        scene->addChild(s, i % 3 - 1);
    }
    Label* label = Label::createWithTTF("Frame allocations 123", "myfont.ttf", 32);
    label->setPosition(512, 560);
    label->runAction(
        RepeatForever::create(Sequence::create(FadeTo::create(0.5f, 120), FadeTo::create(0.5f, 255))));
    scene->addChild(label);

    DrawNode* shapes = DrawNode::create();
    shapes->drawSolidRect({0, 0}, {100, 60}, Color4F{1, 1, 0, 1});
    shapes->drawDot({150, 30}, 25, Color4F{0, 1, 1, 1});
    shapes->setPosition(700, 420);
    shapes->runAction(
        RepeatForever::create(Sequence::create(FadeTo::create(0.5f, 100), FadeTo::create(0.5f, 255))));
    scene->addChild(shapes);

    Sprite* window = Sprite::createWithTexture(texture);
    ClippingNode* clip = ClippingNode::create(window);
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(200, 450);
    Sprite* inside = Sprite::createWithTexture(texture);
    inside->setScale(2);
    inside->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.5f, {20, 0}), MoveBy::create(0.5f, {-20, 0}))));
    clip->addChild(inside);
    scene->addChild(clip);

    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(texture));
    bar->setType(ProgressTimer::Type::Bar);
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(400, 450);
    bar->runAction(
        RepeatForever::create(Sequence::create(ProgressTo::create(0.5f, 100), ProgressTo::create(0.5f, 0))));
    scene->addChild(bar);

    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::create(texture, Rect(0, 0, 64, 64)), Rect(16, 16, 32, 32));
    panel->setContentSize({220, 90});
    panel->setPosition(600, 300);
    scene->addChild(panel);

    auto* painter = createAutoreleased<CanvasPainter>(texture);
    if (painter) {
        painter->setPosition(880, 300);
        scene->addChild(painter);
    }
    return scene;
}

double drawingAllocationsPerFrame(OffscreenContext& gl, Texture2D* texture, int& drawCalls, int& quads) {
    Director* director = Director::getInstance();
    director->reset();
    director->setRenderHook([&gl](Scene* s) { gl.renderScene(s); });
    director->runWithScene(drawingScene(texture));
    for (int f = 0; f < kWarmFrames; ++f) director->step(kDt);
    const long long a0 = allocationCount();
    for (int f = 0; f < kFrames; ++f) director->step(kDt);
    const long long allocations = allocationCount() - a0;
    const Renderer::Stats& stats = gl.getRenderer().getFrameStats();
    drawCalls = stats.drawCalls;
    quads = stats.quads;
    director->setRenderHook(nullptr);
    director->reset();
    return double(allocations) / kFrames;
}

/// A node with two children, a running action, a touch listener and a timer.
Node* makeBranch(Texture2D* texture) {
    Node* branch = Node::create();
    branch->addChild(Sprite::createWithTexture(texture));
    branch->addChild(Sprite::createWithTexture(texture));
    branch->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return false; };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, branch);
    branch->schedule([](float) {}, 0.5f, "tick");
    return branch;
}

struct Churn {
    double perRemoval = 0;  // without cleanup
    double perAddition = 0;
    double perCleanRemoval = 0;
};

Churn churnAllocations(Texture2D* texture) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->step(kDt);
    std::vector<RefPtr<Node>> branches;
    for (int i = 0; i < kBranches; ++i) {
        branches.emplace_back(makeBranch(texture));
        scene->addChild(branches.back().get());
    }
    director->step(kDt);

    // Removal without cleanup keeps the actions, listener and timer, so the same branch can come back.
    long long removing = 0, adding = 0;
    for (int round = 0; round < 3; ++round) {
        long long a0 = allocationCount();
        for (auto& b : branches) b->removeFromParentAndCleanup(false);
        if (round > 0) removing += allocationCount() - a0;
        director->step(kDt);
        a0 = allocationCount();
        for (auto& b : branches) scene->addChild(b.get());
        if (round > 0) adding += allocationCount() - a0;
        director->step(kDt);
    }
    // And once with cleanup, the way a finished node leaves for good.
    const long long a0 = allocationCount();
    for (auto& b : branches) b->removeFromParent();
    const long long cleaning = allocationCount() - a0;
    director->step(kDt);
    director->reset();
    return {double(removing) / (2.0 * kBranches), double(adding) / (2.0 * kBranches),
            double(cleaning) / kBranches};
}

}  // namespace

int main() {
    setLogToStderr(false);
    FileUtils::getInstance().setSearchRoots({TAMIRO_ASSET_DIR});
    RefPtr<Texture2D> texture = checkerTexture();
    std::printf("bench_frame_allocations\n");
    auto gl = OffscreenContext::create(1024, 614);
    if (gl) {
        int drawCalls = 0, quads = 0;
        drawingAllocationsPerFrame(*gl, texture.get(), drawCalls, quads);  // the driver compiles its shaders
        const double perFrame = drawingAllocationsPerFrame(*gl, texture.get(), drawCalls, quads);
        std::printf(
            "  drawing, every node kind: %.2f allocations per frame after warm-up (%d draw calls, %d "
            "quads)\n",
            perFrame, drawCalls, quads);
    } else {
        std::printf("  no offscreen GL (%s): drawing skipped\n", OffscreenContext::lastError().c_str());
    }
    const Churn churn = churnAllocations(texture.get());
    std::printf("  removing without cleanup: %.2f allocations per branch\n", churn.perRemoval);
    std::printf("  adding to a running scene: %.2f allocations per branch\n", churn.perAddition);
    std::printf("  removing with cleanup:    %.2f allocations per branch\n", churn.perCleanRemoval);
    return 0;
}
