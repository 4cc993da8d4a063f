// The skeleton node on the real director and virtual clock.
#include <gtest/gtest.h>

#include "engine/base/RefPtr.h"
#include "engine/base/Trace.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/spine/SkeletonAnimation.h"
#include "support/spine_test_support.h"

using namespace engine;

namespace {

// Runs skeleton nodes inside a scene that the shared director advances by hand in fixed 1/60 s
// frames, so 60 frames are exactly one second of animation and nothing depends on real time. The
// fixture selects the test data, resets the director and starts a fresh scene; a test then adds a
// hero, sets animations and listeners on it and steps. Results are read from the node, from its
// track entries or from values the listeners recorded. Quads and batches are checked without
// drawing, by asking the node to rebuild them.
constexpr float kFrame = 1.f / 60;

class SpineNode : public ::testing::Test {
protected:
    void SetUp() override {
        spinetest::useTestData(TAMIRO_TEST_DATA_DIR);
        Director::getInstance()->reset();
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_);
        step();
    }
    void TearDown() override {
        // The director goes first, while scene_ still holds a reference, so the scene outlives the
        // director's own teardown. As a singleton the director outlasts the fixture and would
        // otherwise carry state into later tests.
        Director::getInstance()->reset();
        scene_ = nullptr;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->step(kFrame);
    }
    SkeletonAnimation* addHero(Node* parent = nullptr) {
        SkeletonAnimation* hero = SkeletonAnimation::create("spine/hero.json", "spine/hero.atlas", 1);
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed load is
        // only recorded here and callers must stop on the null themselves. The returned pointer is
        // not owning: the parent keeps the node alive.
        EXPECT_TRUE(hero);
        if (hero) (parent ? parent : scene_.get())->addChild(hero);
        return hero;
    }

    RefPtr<Scene> scene_;
};

}  // namespace

TEST_F(SpineNode, SizeAnchorAndBoundsComeFromTheSetupPose) {
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    EXPECT_STREQ(hero->getTypeName(), "SkeletonAnimation");
    EXPECT_EQ(hero->getContentSize(), Size(16, 28));
    EXPECT_FLOAT_EQ(hero->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(hero->getAnchorPoint().y, 0);
    hero->setPosition(100, 200);
    // The anchor (0.5, 0) moves the box by half its width and none of its height: 100 - 0.5 * 16 =
    // 92, and y stays 200.
    EXPECT_EQ(hero->getBoundingBox(), Rect(92, 200, 16, 28)) << "the skeleton's origin sits on the position";
    hero->setAnimation(0, "2", false);
    step(60);
    EXPECT_EQ(hero->getContentSize(), Size(16, 28)) << "the size does not follow the animation";
}

TEST_F(SpineNode, LoopingTrackCompletesAtEveryLoopEndAndAClearedTrackEnds) {
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    std::vector<std::pair<int, std::string>> completes, ends;
    hero->setCompleteListener([&](spine::TrackEntry* e) {
        completes.emplace_back(e->getTrackIndex(), e->getAnimation()->getName());
        EXPECT_TRUE(e->getLoop());
    });
    hero->setEndListener(
        [&](spine::TrackEntry* e) { ends.emplace_back(e->getTrackIndex(), e->getAnimation()->getName()); });
    spine::TrackEntry* entry = hero->setAnimation(0, "1", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getTrackIndex(), 0);
    step(150);  // 2.5 loops
    // One pass lasts a second, so completions fall at 1 s and 2 s; the half pass after them
    // reports nothing.
    EXPECT_EQ(completes, (std::vector<std::pair<int, std::string>>{{0, "1"}, {0, "1"}}));

    completes.clear();
    hero->setAnimation(1, "2", false);
    // Ten frames, about 0.17 s, stop well short of the end of "2". Had it completed, the loop
    // check in the listener would fail, because this entry does not loop.
    step(10);
    EXPECT_TRUE(ends.empty());
    hero->clearTrack(1);
    // No frame runs between the clear and this check, so the end must be delivered before
    // clearTrack returns.
    EXPECT_EQ(ends, (std::vector<std::pair<int, std::string>>{{1, "2"}}));
    EXPECT_EQ(hero->getCurrentAnimationName(0), "1");
    EXPECT_EQ(hero->getCurrentAnimationName(1), "");

    ends.clear();
    hero->setAnimation(0, "2", false);
    EXPECT_EQ(ends, (std::vector<std::pair<int, std::string>>{{0, "1"}})) << "end on replace";
}

// The menu characters: a reaction on track 1 whose completion restores the idle loop on track 0.
TEST_F(SpineNode, CompletionHandlerMayResetClearAndRestart) {
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    hero->setAnimation(0, "1", true);
    int reactions = 0;
    hero->setCompleteListener([&](spine::TrackEntry* e) {
        // The idle loop on track 0 reports completions through the same listener; without this
        // test each of its passes would restart everything.
        if (e->getTrackIndex() != 1) return;
        ++reactions;
        hero->setToSetupPose();
        // This clears the very track whose completion is being reported, so the state has to cope
        // with being changed from inside its own callback.
        hero->clearTracks();
        hero->setAnimation(0, "1", true);
    });
    step(20);
    hero->setToSetupPose();
    hero->clearTracks();
    hero->setAnimation(1, "2", false);
    // 40 frames, about 0.67 s, are enough for "2" to finish once and for the handler to put the
    // idle loop back.
    step(40);
    EXPECT_EQ(reactions, 1);
    EXPECT_EQ(hero->getCurrentAnimationName(1), "");
    EXPECT_EQ(hero->getCurrentAnimationName(0), "1");
    EXPECT_EQ(hero->getDumpInfo(), "spine/hero.json 0:1(loop)");
    EXPECT_NE(dumpNodeTree(scene_.get()).find("\"type\":\"SkeletonAnimation\""), std::string::npos);
}

TEST_F(SpineNode, ListenerMayRemoveTheNode) {
    RefPtr<Node> holder = Node::create();
    scene_->addChild(holder);
    SkeletonAnimation* hero = addHero(holder);
    ASSERT_TRUE(hero);
    int completes = 0;
    hero->setCompleteListener([&](spine::TrackEntry*) {
        ++completes;
        hero->removeFromParent();  // the last reference goes with it
    });
    hero->setAnimation(0, "2", false);
    // The frames left after the completion show that the director no longer reaches the removed
    // node. From here hero dangles, so only the counter and the holder may be read.
    step(60);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(holder->getChildrenCount(), 0u);

    // Ending through setAnimation (outside any update) is just as safe.
    SkeletonAnimation* other = addHero(holder);
    ASSERT_TRUE(other);
    other->setAnimation(0, "1", true);
    step();
    other->setEndListener([other](spine::TrackEntry*) { other->removeFromParent(); });
    // Replacing "1" fires its end listener, which removes the node while its own setAnimation call
    // is still running.
    other->setAnimation(0, "2", false);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
    step(5);
}

TEST_F(SpineNode, PausesWithItsNodeAndOnlyRunsInTheScene) {
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    spine::TrackEntry* e = hero->setAnimation(0, "1", true);
    step(6);
    const float t = e->getTrackTime();
    // Six frames of 1/60 s give 0.1 s of track time.
    EXPECT_NEAR(t, 0.1f, 1e-4);
    hero->pause();
    step(6);
    EXPECT_FLOAT_EQ(e->getTrackTime(), t);
    hero->resume();
    hero->setTimeScale(2);
    step(3);
    // Three frames at double speed add 3 / 60 * 2 = 0.1 s, and the six paused frames add nothing.
    EXPECT_NEAR(e->getTrackTime(), t + 0.1f, 1e-4);

    // No parent owns this node, so the RefPtr is what keeps it alive across the steps.
    RefPtr<SkeletonAnimation> offstage = SkeletonAnimation::create("spine/hero.json", "spine/hero.atlas");
    spine::TrackEntry* idle = offstage->setAnimation(0, "1", true);
    step(5);
    EXPECT_EQ(idle->getTrackTime(), 0) << "not running: no updates";
}

TEST_F(SpineNode, EventsAndTraceLinesReachListeners) {
    std::vector<std::string> trace;
    trace::setListener([&](const std::string& line) {
        // Other trace lines are dropped, so the indices checked below count spine lines only.
        if (line.find("\"spine.") != std::string::npos) trace.push_back(line);
    });
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    std::vector<std::pair<std::string, int>> events;
    hero->setEventListener([&](spine::TrackEntry* e, const spine::Event* ev) {
        EXPECT_EQ(e->getTrackIndex(), 0);
        events.emplace_back(ev->getName() + ":" + ev->getStringValue(), ev->getIntValue());
    });
    hero->setAnimation(0, "1", false);
    step(1);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"step:left", 3}}))
        << "the key at 0 fires on the first frame";
    // Together with the first step this makes one second, a whole pass. The entry does not loop,
    // so the key at 0 cannot fire again and two events remain.
    step(59);
    EXPECT_EQ(events.size(), 2u);
    // The callback writes to a local vector, so it must be detached before that vector goes out of
    // scope.
    trace::setListener(nullptr);
    // One start line and two event lines are the least expected, with the start ahead of the first
    // event.
    ASSERT_GE(trace.size(), 3u);
    EXPECT_NE(trace[0].find("\"spine.start\""), std::string::npos);
    EXPECT_NE(trace[0].find("\"file\":\"spine/hero.json\""), std::string::npos);
    EXPECT_NE(trace[0].find("\"loop\":false"), std::string::npos);
    EXPECT_NE(trace[1].find("\"event\":\"step\""), std::string::npos);
}

TEST_F(SpineNode, QuadsArePremultipliedInNodeSpaceAndBatchedByTextureAndBlend) {
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    hero->updateQuads();
    ASSERT_EQ(hero->getQuads().size(), 2u);
    ASSERT_EQ(hero->getBatches().size(), 2u) << "the additive hand breaks the batch";
    EXPECT_EQ(hero->getBatches()[1].blend, BlendFunc::additive());
    EXPECT_EQ(hero->getBatches()[0].blend, BlendFunc::alphaPremultiplied());
    const Quad& hand = hero->getQuads()[1];
    // Skeleton x 0..8, y 16..28; node space is shifted by the setup bounds' corner (-8, 0).
    EXPECT_NEAR(hand.bl.x, 8, 1e-4);
    EXPECT_NEAR(hand.bl.y, 16, 1e-4);
    EXPECT_NEAR(hand.tr.x, 16, 1e-4);
    EXPECT_NEAR(hand.tr.y, 28, 1e-4);
    EXPECT_FLOAT_EQ(hand.tl.u, 0.5f);  // the rotated region's image top-left is the box's bottom-left
    EXPECT_FLOAT_EQ(hand.tl.v, 0.25f);
    EXPECT_EQ(hand.tl.a, 128);
    EXPECT_EQ(hand.tl.r, 128) << "colour premultiplied by alpha";

    hero->setOpacity(128);
    hero->updateQuads();
    EXPECT_EQ(hero->getQuads()[0].bl.a, 128);
    // Node opacity multiplies the slot's alpha: the opaque body goes from 255 to 128, the
    // half-transparent hand from 128 to 128 * 128 / 255, about 64.
    EXPECT_EQ(hero->getQuads()[1].bl.a, 64);

    // Same texture and blend in a row: one batch.
    RefPtr<spine::SkeletonData> data = spine::SkeletonData::createFromJson(
        R"({"bones":[{"name":"root"}],
            "slots":[{"name":"a","bone":"root","attachment":"p"},{"name":"b","bone":"root","attachment":"p"},
                     {"name":"c","bone":"root","attachment":"p","blend":"multiply"},{"name":"d","bone":"root","attachment":"p"}],
            "skins":{"default":{"a":{"p":{"path":"body","width":4,"height":4}},"b":{"p":{"path":"body","width":4,"height":4}},
                                "c":{"p":{"path":"body","width":4,"height":4}},"d":{"p":{"path":"hand","width":4,"height":4}}}}})",
        spine::Atlas::createFromFile("spine/hero.atlas"), 1, "batch.json");
    ASSERT_TRUE(data);
    RefPtr<SkeletonAnimation> node = SkeletonAnimation::createWithData(data.get());
    node->updateQuads();
    // Slots a and b share a batch, c breaks it with its multiply blend, and d returns to the first
    // blend but cannot join the first batch without being drawn before c.
    ASSERT_EQ(node->getBatches().size(), 3u);
    EXPECT_EQ(node->getBatches()[0].count, 2u);
    EXPECT_EQ(node->getBatches()[1].blend, (BlendFunc{BlendFunc::kDstColor, BlendFunc::kOneMinusSrcAlpha}));
    // A batch's first is an index into the quad list: two quads from a and b plus one from c put d
    // at 3.
    EXPECT_EQ(node->getBatches()[2].first, 3u);
}

TEST_F(SpineNode, MissingFilesGiveNullAndALogLine) {
    spinetest::LogCapture logs;
    EXPECT_EQ(SkeletonAnimation::create("spine/nobody.json", "spine/hero.atlas", 1), nullptr);
    EXPECT_GE(logs.count("spine/nobody.json"), 1);
    EXPECT_EQ(SkeletonAnimation::create("spine/hero.json", "spine/nobody.atlas", 1), nullptr);
    EXPECT_GE(logs.count("spine/nobody.atlas"), 1);
    SkeletonAnimation* hero = addHero();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->setAnimation(0, "missing", true), nullptr);
    // The count is exact here, while the file checks above allow several lines to name the same
    // path.
    EXPECT_EQ(logs.count("\"missing\""), 1);
    // A refused animation leaves the node in the scene with no track set, and it must still get
    // through ordinary frames.
    step(2);
}
