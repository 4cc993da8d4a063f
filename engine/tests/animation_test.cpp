// Frame animations: the exact step on which each frame shows on the 60 Hz
// virtual clock, loops, restoring the original frame, containers, the cache.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/assets/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/sprites_fixture.h"

using namespace engine;
using engine::testing::SpritesFixture;

namespace {

constexpr float kFrame = 1.f / 60;
using Switches = std::vector<std::pair<int, int>>;  // (step, frame index) whenever the shown frame changes

}  // namespace

class AnimationTest : public SpritesFixture {
protected:
    void SetUp() override {
        SpritesFixture::SetUp();
        texture = Texture2D::createRenderTarget(128, 8);
        for (int i = 0; i < 11; ++i)
            frames.emplace_back(SpriteFrame::create(texture, Rect(8.f * i, 0, 8, 8)));
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        sprite = Sprite::createWithSpriteFrame(frames[10]);  // frame 10 = the sprite's own picture
        scene->addChild(sprite);
        Director::getInstance()->step(kFrame);
    }

    Animation* make(int count, float delay, int loops) {
        std::vector<SpriteFrame*> list;
        for (int i = 0; i < count; ++i) list.push_back(frames[size_t(i)]);
        return Animation::createWithSpriteFrames(list, delay, loops);
    }
    int shown() const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite->isFrameDisplayed(frames[i])) return int(i);
        return -1;
    }
    /// Steps up to limit frames, recording frame changes; returns the step on which the sprite's actions
    /// ended
    /// (-1 if they did not).
    int run(int limit, Switches& switches) {
        int last = shown();
        switches.push_back({0, last});
        for (int n = 1; n <= limit; ++n) {
            Director::getInstance()->step(kFrame);
            if (shown() != last) switches.push_back({n, last = shown()});
            if (sprite->getNumberOfRunningActions() == 0) return n;
        }
        return -1;
    }

    RefPtr<Texture2D> texture;
    std::vector<RefPtr<SpriteFrame>> frames;
    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
};

TEST_F(AnimationTest, FramesSwitchOnExactSteps) {
    struct Case {
        const char* what;
        int count;
        float delay;
        int loops;
        int limit;
        Switches expected;
        int doneAt;
    };
    const Case cases[] = {
        {"loading, 0.2 s x 3", 3, 0.2f, 1, 100, {{0, 0}, {12, 1}, {24, 2}}, 36},
        {"star burst, 0.05 s x 10",
         10,
         0.05f,
         1,
         100,
         {{0, 0}, {3, 1}, {6, 2}, {9, 3}, {12, 4}, {15, 5}, {18, 6}, {21, 7}, {24, 8}, {27, 9}},
         30},
        // 0.0625 s is 3.75 frames: the switch comes on the first step past it, the end on step 8 (0.133 s).
        {"booster, 0.0625 s x 2", 2, 0.0625f, 1, 100, {{0, 0}, {4, 1}}, 8},
        {"explosion, 0.2 s x 2, three loops",
         2,
         0.2f,
         3,
         100,
         {{0, 0}, {12, 1}, {24, 0}, {36, 1}, {48, 0}, {60, 1}},
         72},
        {"plane, 1/12 s x 3, forever",
         3,
         1.f / 12,
         Animation::kLoopForever,
         30,
         {{0, 0}, {5, 1}, {10, 2}, {15, 0}, {20, 1}, {25, 2}, {30, 0}},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sprite->stopAllActions();
        sprite->setSpriteFrame(frames[10]);
        sprite->runAction(Animate::create(make(c.count, c.delay, c.loops)));
        Switches switches;
        EXPECT_EQ(run(c.limit, switches), c.doneAt);
        EXPECT_EQ(switches, c.expected);
        if (c.doneAt > 0) {
            EXPECT_EQ(shown(), c.count - 1);  // the last frame stays
        }
    }
}

TEST_F(AnimationTest, RestoresTheOriginalFrameWhenAsked) {
    RefPtr<Animation> anim = make(3, 0.1f, 1);
    anim->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(anim));
    Switches switches;
    EXPECT_EQ(run(100, switches), 18);
    EXPECT_EQ(switches, (Switches{{0, 0}, {6, 1}, {12, 2}, {18, 10}}));

    // Stopped half-way, it restores too.
    sprite->runAction(Animate::create(anim));
    Director::getInstance()->step(kFrame * 7);
    EXPECT_EQ(shown(), 1);
    sprite->stopAllActions();
    EXPECT_EQ(shown(), 10);

    // An empty sprite goes back to being empty.
    Sprite* blank = Sprite::create();
    scene->addChild(blank);
    blank->runAction(Animate::create(anim));
    EXPECT_TRUE(blank->isFrameDisplayed(frames[0]));
    EXPECT_EQ(blank->getContentSize(), Size(8, 8));
    Director::getInstance()->step(0.5f);
    EXPECT_EQ(blank->getTexture(), nullptr);
    EXPECT_EQ(blank->getContentSize(), Size(0, 0));
}

TEST_F(AnimationTest, InsideContainers) {
    // After a 0.1 s wait the first frame shows on step 6, and the next 0.2 s after that.
    sprite->runAction(Sequence::create(DelayTime::create(0.1f), Animate::create(make(2, 0.2f, 1))));
    Switches switches;
    EXPECT_EQ(run(100, switches), 30);
    EXPECT_EQ(switches, (Switches{{0, 10}, {6, 0}, {18, 1}}));

    // Repeating a finite animation forever cycles with no drift.
    sprite->runAction(RepeatForever::create(Animate::create(make(2, 0.25f, 1))));
    switches.clear();
    EXPECT_EQ(run(120, switches), -1);
    EXPECT_EQ(switches,
              (Switches{{0, 0}, {15, 1}, {30, 0}, {45, 1}, {60, 0}, {75, 1}, {90, 0}, {105, 1}, {120, 0}}));
    sprite->stopAllActions();

    // Driven by progress, as an easing wrapper does: t picks the frame directly.
    Animate* animate = Animate::create(make(4, 0.1f, 1));
    animate->startWithTarget(sprite);
    animate->update(0.5f);
    EXPECT_EQ(shown(), 2);
    animate->update(0.f);
    EXPECT_EQ(shown(), 0);
    animate->update(1.f);
    EXPECT_EQ(shown(), 3);
    animate->stop();
}

TEST_F(AnimationTest, OddInputs) {
    // Null frames (failed lookups) are skipped; a target that is not a sprite is named in the log, unchanged.
    Animation* anim = Animation::createWithSpriteFrames({frames[0], nullptr, frames[1]}, 0.1f);
    EXPECT_EQ(anim->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.2f);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(anim));
    Director::getInstance()->step(0.5f);
    EXPECT_EQ(logsMentioning({"not a sprite"}), 1) << allLogs();

    // An animation with no frames finishes at once and changes nothing.
    sprite->runAction(Animate::create(Animation::create()));
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(shown(), 10);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimationTest, CacheByNameAndPurge) {
    auto& cache = AnimationCache::getInstance();
    cache.addAnimation(make(2, 0.4f, Animation::kLoopForever), "bomb_animation");
    Animation* bomb = cache.getAnimation("bomb_animation");
    ASSERT_NE(bomb, nullptr);
    EXPECT_TRUE(bomb->isForever());
    EXPECT_EQ(cache.getAnimation("nothing"), nullptr);
    EXPECT_EQ(logsMentioning({"nothing"}), 1);
    Director::getInstance()->purgeCachedData();
    logs.clear();
    EXPECT_EQ(cache.getAnimation("bomb_animation"), nullptr);
    EXPECT_EQ(logsMentioning({"bomb_animation"}), 1);
}
