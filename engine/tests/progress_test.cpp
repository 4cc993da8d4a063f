// Progress bars: the filled part of the sprite's quad (plain, trimmed and
// rotated frames, both directions) and the progress actions on the clock.

#include <gtest/gtest.h>

#include "engine/action/ProgressActions.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "support/sprites_fixture.h"

using namespace engine;
using engine::testing::expectVertex;
using engine::testing::SpritesFixture;

namespace {
constexpr float kTex = 64;
constexpr float kFrame = 1.f / 60;
}  // namespace

class ProgressTest : public SpritesFixture {
protected:
    void SetUp() override {
        SpritesFixture::SetUp();
        ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    }
    /// A horizontal bar filling from the left, as the game timers and gauges use it.
    static ProgressTimer* leftBar(Sprite* sprite, float percent) {
        ProgressTimer* bar = ProgressTimer::create(sprite);
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(percent);
        return bar;
    }
};

TEST_F(ProgressTest, FortyPercentFromTheLeft) {
    Sprite* plain = Sprite::create("sprites/sheet.png", Rect(0, 0, 20, 10));
    ProgressTimer* bar = leftBar(plain, 40);
    EXPECT_EQ(bar->getContentSize(), Size(20, 10));
    Quad q;
    ASSERT_TRUE(bar->getFilledQuad(q));
    expectVertex(q.bl, 0, 0, 0, 10 / kTex, "bl");
    expectVertex(q.br, 8, 0, 8 / kTex, 10 / kTex, "br");
    expectVertex(q.tl, 0, 10, 0, 0, "tl");
    expectVertex(q.tr, 8, 10, 8 / kTex, 0, "tr");

    // From the right (midpoint at the right edge, or the reversed direction): the right 40 % shows.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "midpoint right");
        bar->setMidpoint({reversed ? 0.f : 1.f, 0});
        bar->setReverseDirection(reversed);
        ASSERT_TRUE(bar->getFilledQuad(q));
        expectVertex(q.bl, 12, 0, 12 / kTex, 10 / kTex, "bl");
        expectVertex(q.tr, 20, 10, 20 / kTex, 0, "tr");
    }

    bar->setReverseDirection(false);
    bar->setMidpoint({0, 0});
    bar->setPercentage(0);
    EXPECT_FALSE(bar->getFilledQuad(q));
    bar->setPercentage(250);  // clamped
    EXPECT_EQ(bar->getPercentage(), 100);
    ASSERT_TRUE(bar->getFilledQuad(q));
    expectVertex(q.tr, 20, 10, 20 / kTex, 0, "full tr");
}

// The trimmed quad covers x 4..32 of a 32-wide box: a 40 % cut (x < 12.8) keeps 8.8 of its 28 pixels.
TEST_F(ProgressTest, TrimmedFrameCutsInsideItsBox) {
    ProgressTimer* bar = leftBar(Sprite::createWithSpriteFrameName("hero.png"), 40);
    Quad q;
    ASSERT_TRUE(bar->getFilledQuad(q));
    expectVertex(q.bl, 4, 1, 10 / kTex, 38 / kTex, "bl");
    expectVertex(q.br, 12.8f, 1, 18.8f / kTex, 38 / kTex, "br");
    expectVertex(q.tl, 4, 27, 10 / kTex, 12 / kTex, "tl");
    expectVertex(q.tr, 12.8f, 27, 18.8f / kTex, 12 / kTex, "tr");
    // 10 % ends before the trimmed picture starts: nothing to draw.
    bar->setPercentage(10);
    EXPECT_FALSE(bar->getFilledQuad(q));
}

// Rotated on the sheet, the picture's x axis runs down the sheet (v), so the cut moves v, not u.
TEST_F(ProgressTest, RotatedFrameCutsAlongTheSheetsY) {
    ProgressTimer* bar = leftBar(Sprite::createWithSpriteFrameName("rot.png"), 40);
    const float u1 = 40 / kTex, v1 = 2 / kTex, u2 = 52 / kTex, vCut = (2 + 8) / kTex;
    Quad q;
    ASSERT_TRUE(bar->getFilledQuad(q));
    expectVertex(q.bl, 0, 0, u1, v1, "bl");
    expectVertex(q.br, 8, 0, u1, vCut, "br");
    expectVertex(q.tl, 0, 12, u2, v1, "tl");
    expectVertex(q.tr, 8, 12, u2, vCut, "tr");
}

TEST_F(ProgressTest, ColourDumpAndOddInput) {
    ProgressTimer* bar = leftBar(Sprite::createWithSpriteFrameName("hero.png"), 40);
    bar->setOpacity(128);
    Quad q;
    ASSERT_TRUE(bar->getFilledQuad(q));
    EXPECT_EQ(q.tl.a, 128);
    EXPECT_EQ(q.tl.r, 128);  // premultiplied white
    EXPECT_NE(dumpNodeTree(bar).find("\"shows\":\"hero.png 40%\""), std::string::npos) << dumpNodeTree(bar);
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
}

TEST_F(ProgressTest, ActionsOnTheVirtualClock) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    ProgressTimer* bar = leftBar(Sprite::createWithSpriteFrameName("hero.png"), 100);
    scene->addChild(bar);
    Director::getInstance()->step(kFrame);

    // The timer of the spot-the-difference game: from its current value to 5 % over 120 s.
    bar->runAction(ProgressTo::create(120, 5));
    for (int i = 0; i < 3600; ++i) Director::getInstance()->step(kFrame);
    EXPECT_NEAR(bar->getPercentage(), 52.5f, 1e-3);
    for (int i = 0; i < 3599; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 1u);
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 5);

    RefPtr<ProgressFromTo> fill = ProgressFromTo::create(1, 0, 100);
    bar->runAction(fill);
    for (int i = 0; i < 15; ++i) Director::getInstance()->step(kFrame);
    EXPECT_NEAR(bar->getPercentage(), 25, 1e-3);
    bar->stopAllActions();
    bar->runAction(fill->reverse());
    for (int i = 0; i < 60; ++i) Director::getInstance()->step(kFrame);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);

    // On a node that is not a bar: one log line, nothing else.
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(ProgressTo::create(0.1f, 50));
    for (int i = 0; i < 10; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(logsMentioning({"not a progress bar"}), 1) << allLogs();
}
