// The spot-the-difference layer on the virtual clock, hosted by the test
// game and started the way the game starts it (startFindWrong): the timer,
// runner and bomb, what a touch finds on either picture and where the strip
// begins, the 120 s attempt with its warning at 110 s, the explosion and the
// black screen into a new attempt, a win that cancels the countdown, and
// attempts without limit.

#include <string>
#include <vector>

#include "Classes/layers/FindWrongLayer.h"
#include "engine/assets/AnimationCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/support/format_fixture.h"
#include "tests/support/layer_probes.h"

using namespace engine;
using namespace formattest;

namespace {

// The tests recognise the layer's events by these files: a miss, the warning at 110 s, the
// explosion at 120 s, the voice half a second later, the restart at 123 s, and the end sound one
// second after a win.
constexpr const char* kMissSound = "sound/game_base_6.mp3";
constexpr const char* kWarningSound = "sound/snd_time.mp3";
constexpr const char* kBombSound = "sound/snd_bomb.mp3";
constexpr const char* kBombVoice = "sound/character/tamiro_bomb.mp3";
constexpr const char* kReplaySound = "sound/snd_replay.mp3";
constexpr const char* kEndSound = "minigame_assets/sound/game_base_7.mp3";

/// Differences on the left picture; the last one reaches down to the strip's top line.
const HitCircle kCircles[] = {{100, 300, 50}, {300, 450, 40}, {200, 150, 40}};
// Must equal the number of entries in kCircles, since findAllBut() uses it to index them and the
// expected counter texts are derived from it.
constexpr int kDifferences = 3;

// Hosts a fresh layer through start() and then drives it by time and taps. Times given to until()
// count from started, which start() sets; advance() counts from the present moment instead.
class WrongLayer : public FormatFixture {
protected:
    void SetUp() override {
        FormatFixture::SetUp();
        circles = circleNodes(kCircles);
    }

    FindWrongLayer* make() {
        return FindWrongLayer::create(Sprite::create("game_Tamiro03_11/wrong_bg_1.jpg"),
                                      Sprite::create("game_Tamiro03_11/wrong_bg_2.jpg"), circles);
    }
    /// The test game with the layer, its attempt started as the game starts it.
    FindWrongLayer* start() {
        // The first function builds the layer, the second begins its attempt once the host calls
        // it.
        game = hostActivity([this]() -> GameFormatLayer* { return make(); },
                            [](GameFormatLayer* layer) {
                                layer->setPlayEnable(true, false);
                                static_cast<FindWrongLayer*>(layer)->startFindWrong();
                            });
        // Taken after hosting, so it is the zero point for until() and for the checks on when a
        // sound started. The result is null when no game was hosted, which callers assert on
        // first.
        started = now();
        return game ? game->activity<FindWrongLayer>() : nullptr;
    }
    /// Advances until t seconds after the attempt began.
    void until(double t) { run->advance(t - (now() - started)); }
    // Taps the left copies in the order of kCircles, so the ones left over are the last:
    // findAllBut(1) leaves the circle at (200, 150). The layer must be accepting touches.
    void findAllBut(int left) {
        for (int i = 0; i < kDifferences - left; ++i) run->tap({kCircles[i].x, kCircles[i].y});
    }

    PointList circles;
    FormatTestGame* game = nullptr;
    // In seconds of now(). A direct call to startFindWrong() does not move it.
    double started = 0;
};

TEST_F(WrongLayer, CreatedWithTheClockFullAndStill) {
    startEmptyScene()->addChild(make());
    // The scene was empty before, so the layer is its first child.
    FindWrongLayer* layer =
        static_cast<FindWrongLayer*>(Director::getInstance()->getRunningScene()->getChildren()[0]);
    EXPECT_EQ(layer->getFormatType(), GameFormatLayer::kWrong);
    EXPECT_EQ(layer->getBlingSize(), (Size{1024 * 0.8f, 614 * 0.8f}));
    EXPECT_EQ(layer->getDifferenceCount(), kDifferences);

    ProgressTimer* bar = layer->getTimerBar();
    ASSERT_NE(bar, nullptr);
    // Written as the screen height minus the distance from the top edge: 614 - 571 puts the bar at
    // y = 43, and the runner below stands at 614 - 557 = 57.
    EXPECT_EQ(bar->getPosition(), (Vec2{636, 614 - 571}));
    EXPECT_EQ(bar->getMidpoint(), (Vec2{0, 0}));
    EXPECT_EQ(bar->getBarChangeRate(), (Vec2{1, 0}));
    EXPECT_EQ(bar->getSprite()->getResourceName(), "wrong_b_2.png");
    EXPECT_EQ(layer->getRunner()->getPosition(), (Vec2{937, 614 - 557}));
    // As a child of the bar, the bomb has its position in the bar's coordinates, not the screen's.
    EXPECT_EQ(layer->getBomb()->getParent(), bar);
    EXPECT_EQ(layer->getBomb()->getPosition(), (Vec2{0, 45}));
    Node* overlay = bar->getParent();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(static_cast<Sprite*>(overlay)->getResourceName(), "wrong_a.png");
    EXPECT_EQ(overlay->getLocalZOrder(), 1);

    Label* label = layer->getCountLabel();
    EXPECT_EQ(label->getString(), "3");
    EXPECT_EQ(label->getPosition(), (Vec2{224, 58}));
    EXPECT_EQ(label->getFontSize(), 80);
    EXPECT_EQ(label->getTextColor(), (Color4B{232, 63, 130, 255}));
    EXPECT_TRUE(label->isOutlineEnabled());
    for (const char* name : {"tamiro_animation", "bomb_animation"}) {
        Animation* animation = AnimationCache::getInstance().getAnimation(name);
        ASSERT_NE(animation, nullptr) << name;
        EXPECT_EQ(animation->getFrames().size(), 2u);
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.4f);
        EXPECT_TRUE(animation->isForever());
    }

    // Longer than a whole 120 s attempt, so a clock that ran by itself would have warned and
    // exploded by now.
    run->advance(130);  // nothing runs before startFindWrong
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_EQ(bar->getPercentage(), 100);
    EXPECT_EQ(layer->getRunner()->getPosition(), (Vec2{937, 57}));
    EXPECT_TRUE(soundFiles().empty());
    UnclaimedTouches unclaimed;
    // The middle of the first difference: it would be a find if play were enabled, but here the
    // layer leaves the touch unclaimed.
    run->tap({100, 300});
    EXPECT_EQ(unclaimed.count, 1);
}

// Each case is one touch on a fresh attempt after the given differences were found.
TEST_F(WrongLayer, WhatATouchFinds) {
    struct Case {
        const char* what;
        std::vector<int> foundBefore;
        Vec2 at;
        int finds;  // the difference found, -1 for a miss, -2 when nothing at all happens
        // Touches that find nothing are still claimed, even those in the strip; only the second
        // finger is left to others.
        bool claimed = true;
        int id = 0;
    };
    // The right picture repeats each circle 512 further along x, so (612, 300) is the centre of
    // the first one. (612, 350) lies exactly its radius of 50 away and still counts. (200, 120)
    // and (200, 119.9) are both inside the third circle, 30 and 30.1 below its centre with radius
    // 40, so only the strip's border at y = 120 tells them apart. (812, 450) is the right copy of
    // the second circle, already found.
    const Case cases[] = {
        {"on the left picture", {}, {100, 300}, 0},
        {"the same place on the right picture", {}, {612, 300}, 0},
        {"on the edge of the right copy", {}, {612, 350}, 0},
        {"the strip's top line is above the strip", {}, {200, 120}, 2},
        {"just inside the strip", {}, {200, 119.9f}, -2},
        {"a found difference is a miss", {1}, {812, 450}, -1},
        {"between the pictures' copies", {}, {512, 300}, -1},
        {"a second finger", {}, {100, 300}, -2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindWrongLayer* layer = start();
        ASSERT_NE(layer, nullptr);
        for (int index : c.foundBefore) run->tap({kCircles[index].x, kCircles[index].y});
        // Sounds pile up over all the cases, and earlier finds leave rings, so both are compared
        // with their number before the touch.
        const size_t missesBefore = soundsOf(kMissSound).size();
        const size_t ringsBefore = spritesShowing(layer, "o.png").size();

        UnclaimedTouches unclaimed;
        run->touchDown(c.id, c.at);
        run->touchUp(c.id, c.at);
        run->step(1);
        EXPECT_EQ(unclaimed.count, c.claimed ? 0 : 1);
        EXPECT_EQ(soundsOf(kMissSound).size() - missesBefore, c.finds == -1 ? 1u : 0u);
        EXPECT_EQ(layer->getMissMark()->isVisible(), c.finds == -1);
        // A find adds one to those made beforehand; a miss or an ignored touch adds nothing.
        const int found = int(c.foundBefore.size()) + (c.finds >= 0);
        EXPECT_EQ(layer->getCount(), found);
        EXPECT_EQ(layer->getCountLabel()->getString(), std::to_string(kDifferences - found));
        if (c.finds >= 0) {
            EXPECT_EQ(layer->getCircles()[size_t(c.finds)]->getTag(), -1);
            // Both places are marked, whichever was touched.
            const HitCircle& h = kCircles[c.finds];
            // New rings come at the end of the list, the left one before the right, so those from
            // earlier finds are skipped by ringsBefore. The size is asserted because the next
            // lines index into it.
            const std::vector<Sprite*> marks = spritesShowing(layer, "o.png");
            ASSERT_EQ(marks.size(), ringsBefore + 2);
            EXPECT_EQ(marks[ringsBefore]->getPosition(), (Vec2{h.x, h.y}));
            EXPECT_EQ(marks[ringsBefore + 1]->getPosition(), (Vec2{h.x + 512, h.y}));
        } else {
            EXPECT_EQ(spritesShowing(layer, "o.png").size(), ringsBefore);
        }
    }
    EXPECT_EQ(circles[0]->getTag(), Node::kInvalidTag);  // the game's own records are never marked
}

// Follows one lost attempt along its timeline, mostly looking shortly before and shortly after
// each event to pin down its moment.
TEST_F(WrongLayer, LostAttemptWarnsExplodesAndStartsAfreshBehindBlack) {
    FindWrongLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    findAllBut(1);
    EXPECT_EQ(layer->getCountLabel()->getString(), "1");
    // Two finds, each ringed on both pictures.
    EXPECT_EQ(spritesShowing(layer, "o.png").size(), 4u);

    until(60);  // the bar and the runner go down together
    // Half of the 120 s has gone. The bar covers 95 points in an attempt, so it stands at 100 -
    // 47.5 = 52.5; the runner covers 0.95 * 600 = 570 and stands at 937 - 285 = 652.
    EXPECT_NEAR(layer->getTimerBar()->getPercentage(), 52.5, 0.2);
    EXPECT_NEAR(layer->getRunner()->getPositionX(), 937 - 0.95 * 600 * 0.5, 1.0);

    until(109.95);
    EXPECT_TRUE(soundsOf(kWarningSound).empty());
    EXPECT_LT(layer->getBomb()->getScale(), 1.021f);
    // Counted while the slow pulse runs, to compare with the count once the fast one has begun.
    const size_t bombActions = layer->getBomb()->getNumberOfRunningActions();
    until(110.2);
    ASSERT_EQ(soundsOf(kWarningSound).size(), 1u);  // one difference left: the warning still comes
    EXPECT_NEAR(soundsOf(kWarningSound)[0].startedAt - started, 110, 2 * kFrameSlack);
    EXPECT_GT(layer->getBomb()->getScale(), 1.05f);  // the fast pulse
    // ...in the slow one's place: the slow pulse has stopped, not gone on underneath it.
    EXPECT_EQ(layer->getBomb()->getNumberOfRunningActions(), bombActions);

    until(119.95);
    EXPECT_TRUE(soundsOf(kBombSound).empty());
    until(120.05);
    ASSERT_EQ(soundsOf(kBombSound).size(), 1u);
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_FALSE(layer->getRunner()->isVisible());
    // At the pace seen at 60 s the bar would still show about 5 here, so 0 is a value set by the
    // explosion and not simply where the countdown arrives.
    EXPECT_EQ(layer->getTimerBar()->getPercentage(), 0);
    EXPECT_EQ(layer->getBomb()->getScale(), 1.0f);
    EXPECT_EQ(layer->getBomb()->getResourceName(), "wrong_b_5.png");
    UnclaimedTouches unclaimed;
    // With play disabled the touch goes unclaimed, so nothing can be found between the explosion
    // and the new attempt.
    run->tap({300, 450});
    EXPECT_EQ(unclaimed.count, 1);
    until(120.45);
    EXPECT_TRUE(soundsOf(kBombVoice).empty());
    until(120.55);
    EXPECT_EQ(soundsOf(kBombVoice).size(), 1u);

    // The black layer is already a child soon after the explosion but stays hidden until 123 s.
    // The assertion also makes sure that the loop below has something to check.
    ASSERT_EQ(childrenOfType(layer, "LayerColor"), 1);
    until(122.9);
    EXPECT_TRUE(soundsOf(kReplaySound).empty());
    for (Node* child : layer->getChildren()) {
        if (std::string(child->getTypeName()) == "LayerColor") {
            EXPECT_FALSE(child->isVisible());
        }
    }
    until(123.1);
    EXPECT_EQ(soundsOf(kReplaySound).size(), 1u);
    // The screen has gone black, yet touches stay off until the fade is over.
    EXPECT_FALSE(layer->isPlayEnabled());

    until(124.1);  // the black screen has faded away into a new attempt
    EXPECT_EQ(childrenOfType(layer, "LayerColor"), 0);
    EXPECT_TRUE(layer->isPlayEnabled());
    EXPECT_EQ(layer->getCount(), 0);
    EXPECT_EQ(layer->getCountLabel()->getString(), "3");
    EXPECT_TRUE(spritesShowing(layer, "o.png").empty());
    EXPECT_TRUE(layer->getFoundMarks().empty());
    // The layer tags a found circle -1; a new attempt sets all of them back to 0.
    for (const auto& circle : layer->getCircles()) EXPECT_EQ(circle->getTag(), 0);
    EXPECT_TRUE(layer->getRunner()->isVisible());
    // The new clock is already running, so the bar is a little under 100 and the runner may have
    // moved up to one unit.
    EXPECT_GT(layer->getTimerBar()->getPercentage(), 99);
    EXPECT_NEAR(layer->getRunner()->getPositionX(), 937, 1.0);
    EXPECT_EQ(soundsOf(kWarningSound).size(), 1u);
    // A lost attempt is not reported to the game; only a win is.
    EXPECT_TRUE(game->reports.empty());
}

TEST_F(WrongLayer, AWinCancelsWhatIsLeftOfTheCountdown) {
    struct Case {
        double winAt;
        size_t warnings;
    };
    // One win before the warning, one during it, and one half a second before the explosion.
    for (const Case& c : {Case{50, 0}, Case{112, 1}, Case{119.5, 1}}) {
        SCOPED_TRACE(c.winAt);
        FindWrongLayer* layer = start();
        ASSERT_NE(layer, nullptr);
        // Sounds of earlier cases remain in the record, so these are compared by difference. The
        // reports belong to the game, which start() replaces, and so begin empty each time.
        const size_t warningsBefore = soundsOf(kWarningSound).size();
        const size_t endsBefore = soundsOf(kEndSound).size();
        findAllBut(1);
        until(c.winAt);
        const double won = now();
        // The one difference that findAllBut(1) left.
        run->tap({kCircles[2].x, kCircles[2].y});
        EXPECT_FALSE(layer->isPlayEnabled());
        EXPECT_EQ(layer->getCountLabel()->getString(), "0");
        // Read straight after the win and compared exactly later, so any further movement of the
        // bar or the runner shows up.
        const float percent = layer->getTimerBar()->getPercentage();
        const Vec2 runnerAt = layer->getRunner()->getPosition();

        run->advance(0.5);
        EXPECT_EQ(layer->getTimerBar()->getPercentage(), percent);  // the clock stopped where it was
        EXPECT_EQ(layer->getRunner()->getPosition(), runnerAt);
        // A win after 110 s has to silence the warning that is already sounding.
        for (const auto& ticking : soundsOf(kWarningSound)) EXPECT_FALSE(ticking.playing);
        // Now 1.05 s after the win, just past the end sound due at 1 s; the 2 s added below go
        // just past the report due at 3 s.
        run->advance(0.55);
        ASSERT_EQ(soundsOf(kEndSound).size(), endsBefore + 1);
        EXPECT_NEAR(soundsOf(kEndSound).back().startedAt - won, 1.0, 2 * kFrameSlack);
        run->advance(2.0);
        ASSERT_EQ(game->reports.size(), 1u);
        EXPECT_NEAR(game->reports[0].at - won, 3.0, 2 * kFrameSlack);

        // The wins at 112 s and 119.5 s are followed here to about 125 s and 132.5 s, beyond both
        // the explosion at 120 s and the restart sound at 123 s.
        run->advance(10);  // past the attempt's end: nothing of the countdown follows
        EXPECT_EQ(soundsOf(kWarningSound).size() - warningsBefore, c.warnings);
        EXPECT_TRUE(soundsOf(kBombSound).empty());
        EXPECT_TRUE(soundsOf(kReplaySound).empty());
        EXPECT_EQ(game->reports.size(), 1u);
    }
}

// A start while an attempt runs begins it afresh: one clock, one warning, one explosion.
TEST_F(WrongLayer, StartingAgainRunsOneClock) {
    FindWrongLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    findAllBut(1);
    // The second start falls in the middle of the first attempt. Since started stays as it was,
    // the new warning is due at 60 + 110 = 170 and the explosion at 60 + 120 = 180.
    until(60);
    layer->startFindWrong();
    EXPECT_EQ(layer->getCountLabel()->getString(), "3");
    EXPECT_EQ(layer->getTimerBar()->getPercentage(), 100);
    until(171);
    // Had the first clock lived on, its warning at 110 s would make this two, and its explosion at
    // 120 s would be counted further down.
    EXPECT_EQ(soundsOf(kWarningSound).size(), 1u);
    EXPECT_NEAR(soundsOf(kWarningSound)[0].startedAt - started, 170, 2 * kFrameSlack);
    until(181);
    EXPECT_EQ(soundsOf(kBombSound).size(), 1u);
}

TEST_F(WrongLayer, AttemptsAreNotLimited) {
    FindWrongLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    for (int lost = 1; lost <= 3; ++lost) {
        findAllBut(1);
        // A lost attempt takes about 124 s until the next one begins, so each pass ends a little
        // way into a new attempt. The surplus of roughly 0.2 s adds up to about 0.6 s after three
        // passes, which is harmless against 120 s.
        run->advance(124.2);
        EXPECT_EQ(soundsOf(kBombSound).size(), size_t(lost));
        ASSERT_TRUE(layer->isPlayEnabled()) << "attempt " << lost + 1;
        EXPECT_EQ(layer->getCountLabel()->getString(), "3");
        EXPECT_TRUE(game->reports.empty());
    }
    // Wins the fourth attempt. The report comes 3 s after the win, and it is the first one, naming
    // the same layer that lost three times.
    findAllBut(0);
    run->advance(3.1);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_EQ(game->reports[0].layer, layer);
}

}  // namespace
