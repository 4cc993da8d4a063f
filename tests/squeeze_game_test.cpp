// The squeeze game on the virtual clock, from the menu's launcher with the generated assets: the
// stickers are reported done the way their layer does, then the friend is pressed and let go.

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/core/AppShell.h"
#include "Classes/core/Util.h"
#include "Classes/games/GameTamiro03_20.h"
#include "Classes/layers/SketchLayer.h"
#include "Classes/menu/GameLauncher.h"
#include "engine/scene/Director.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/support/game_fixture.h"
#include "tests/support/layer_probes.h"

using namespace engine;
using namespace gametest;

namespace {

const std::string kStretch = "minige_assets/sound/game_base_8.mp3";
const std::string kRelease = "sound/game_base_10.mp3";
const std::string kChange = "game_Tamiro03_20/snd_wubo1.mp3";
/// A report's fade: 2 s wait and 2 s fade, a few frames to spare.
constexpr double kFadeTime = 4.1;

class SqueezeGame : public GameFixture {
protected:
    /// Starts the game from its menu slot and uncovers the squeeze.
    void SetUp() override {
        GameFixture::SetUp();
        Scene* scene = createGameScene(gameSlotIndex("GameTamiro03_20"));
        ASSERT_NE(scene, nullptr);
        run->start(scene);
        game = dynamic_cast<GameTamiro03_20*>(scene->getChildren().front());
        ASSERT_NE(game, nullptr);
        std::srand(7);
        run->advance(0.5);
        game->endFormat(game->activityLayer());
        ASSERT_EQ(game->getStage(), GameTamiro03_20::kSqueeze);
        run->advance(kFadeTime);
        ASSERT_TRUE(game->getIsPlayEnable());
        ASSERT_NE(game->getFriend(), nullptr);
    }
    Vec2 friendAt() const { return game->getFriend()->getPosition(); }
    /// A press on the friend and its release, then the shrink and whatever follows it.
    void squeeze() {
        const Vec2 p = friendAt();
        run->touchDown(0, p);
        run->step();
        run->touchUp(0, p);
        run->advance(0.6);
    }
    /// The speech bubbles now on the squeeze's background picture.
    std::vector<Sprite*> bubbles() const {
        Node* bg =
            game->contentLayer(GameTamiro03_20::kSqueeze)->getChildByTag(GameTamiro03_20::kSqueezeBgTag);
        std::vector<Sprite*> out;
        for (const char* name : {"wubo_e_1.png", "wubo_e_2.png"})
            for (Sprite* s : formattest::spritesShowing(bg, name)) out.push_back(s);
        return out;
    }
    /// Trace lines that stop a sound.
    size_t stops() const { return traced("sound.stop").size() + traced("effect.stop").size(); }

    // Not owned: SetUp finds it among the scene's children. Don't go through it once the game has
    // been left; hold a RefPtr to any node that is looked at later.
    GameTamiro03_20* game = nullptr;
};

TEST_F(SqueezeGame, TheFormChangesAfterExactlyTheThirdAndTheFourthSqueezeAndTheLastOneLeaves) {
    SkeletonAnimation* first = game->getFriend();
    EXPECT_EQ(first->getTag(), GameTamiro03_20::kFirstFormTag);
    EXPECT_EQ(first->getCurrentAnimationName(0), "1");
    // Entry i is the form after squeeze i + 1. The third squeeze brings form 1 and the seventh,
    // the fourth on that form, brings form 2. The same number is the count of change sounds heard
    // so far.
    const std::vector<int> formAfter = {0, 0, 1, 1, 1, 1, 2};  // 0 first, 1 second, 2 third
    // Holding the old forms also keeps their addresses in use, so a new form can't be created at
    // the address of a removed one and pass for it in the comparison below.
    std::vector<RefPtr<SkeletonAnimation>> forms = {
        RefPtr<SkeletonAnimation>(first)};  // kept past their removal
    for (size_t i = 0; i < formAfter.size(); ++i) {
        squeeze();
        SkeletonAnimation* now = game->getFriend();
        ASSERT_NE(now, nullptr);
        // A form is added only when the pointer differs from the last one, so the size less one is
        // the number of the current form.
        if (now != forms.back().get()) forms.emplace_back(now);
        EXPECT_EQ(int(forms.size()) - 1, formAfter[i]) << "after squeeze " << i + 1;
        EXPECT_EQ(soundsOf(kChange).size(), size_t(formAfter[i])) << "after squeeze " << i + 1;
    }
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[1]->getTag(), GameTamiro03_20::kLaterFormTag);
    EXPECT_EQ(forms[2]->getScale(), 1.0f) << "a new form starts at its own size";
    EXPECT_FALSE(game->getIsPlayEnable()) << "the third form is not squeezed";

    // Read before the clock moves on, because the third form sets off by itself without a further
    // touch.
    const float startY = forms[2]->getPositionY();
    run->advance(2.1);
    EXPECT_EQ(soundsOf("sound/game_base_9.mp3").size(), 1u);
    EXPECT_LT(game->getFriend()->getPositionY(), startY - 480) << "it moved away down the screen";
    run->advance(kFadeTime);
    EXPECT_EQ(game->getStage(), GameTamiro03_20::kColouring);
    auto* sketch = dynamic_cast<SketchLayer*>(game->activityLayer());
    ASSERT_NE(sketch, nullptr);
    EXPECT_TRUE(sketch->isPlayEnabled());
    EXPECT_EQ(sketch->getTargets().size(), 80u);
    // A goal of 77 among 80 targets leaves three that may be missed. The goal must not exceed the
    // number of targets, or the sketch layer never completes.
    EXPECT_EQ(sketch->getGoalCount(), 77);
    EXPECT_EQ(soundsOf("game_Tamiro03_20/narr_3.mp3").size(), 1u);
}

/// A press this far from the friend's position (points, y up) and whether it reaches him.
struct Reach {
    Vec2 offset;
    bool presses;
};

class SqueezeReach : public SqueezeGame, public ::testing::WithParamInterface<Reach> {};

TEST_P(SqueezeReach, OnlyATouchWithinReachPressesTheFriendYetEveryTouchIsClaimed) {
    formattest::UnclaimedTouches unclaimed;
    const Vec2 p = friendAt() + GetParam().offset;
    run->touchDown(0, p);
    EXPECT_EQ(game->getIsPressing(), GetParam().presses);
    EXPECT_FLOAT_EQ(game->getFriend()->getScale(), GetParam().presses ? 1.1f : 1.0f);
    EXPECT_EQ(soundsOf(kStretch).size(), GetParam().presses ? 1u : 0u);
    run->step();
    run->touchUp(0, p);
    run->advance(0.6);
    EXPECT_EQ(unclaimed.count, 0);
    EXPECT_FALSE(game->getIsPressing());
    EXPECT_NEAR(game->getFriend()->getScale(), GetParam().presses ? 1.1f * 0.83f : 1.0f, 1e-5);
    EXPECT_EQ(soundsOf(kRelease).size(), GetParam().presses ? 1u : 0u);
    EXPECT_TRUE(game->getIsPlayEnable());
}

INSTANTIATE_TEST_SUITE_P(Distances, SqueezeReach,
                         ::testing::Values(Reach{{0, 0}, true}, Reach{{0, 200}, true},
                                           // the sky above him, and beside his body
                                           Reach{{0, 201}, false}, Reach{{-201, 0}, false},
                                           Reach{{260, -260}, false},
                                           // his belly: beyond the reach, yet on him
                                           Reach{{0, -260}, true}));

TEST_F(SqueezeGame, TouchesDuringTheShrinkAreNotClaimed) {
    const Vec2 p = friendAt();
    run->touchDown(0, p);
    run->step();
    run->touchUp(0, p);
    // Created after the first press and release, so it counts only the touches made during the
    // shrink.
    formattest::UnclaimedTouches unclaimed;
    for (double wait : {0.1, 0.35}) {  // 0.1 s and 0.45 s into the shrink
        run->advance(wait);
        run->touchDown(0, friendAt());
        run->touchUp(0, friendAt());
    }
    EXPECT_EQ(unclaimed.count, 2);
    EXPECT_EQ(soundsOf(kStretch).size(), 1u);
    run->advance(0.1);
    EXPECT_TRUE(game->getIsPlayEnable());
    run->touchDown(0, friendAt());
    EXPECT_EQ(unclaimed.count, 2) << "claimed again once the shrink is over";
    EXPECT_TRUE(game->getIsPressing());
}

TEST_F(SqueezeGame, TheBubbleSitsFurtherBelowTheFirstFormThanBelowTheLaterOnes) {
    for (int i = 0; i < 4; ++i) {  // the fourth squeeze is the second form's first
        SkeletonAnimation* form = game->getFriend();
        const bool first = form->getTag() == GameTamiro03_20::kFirstFormTag;
        const float s = form->getScale() * 1.1f * 0.83f;
        const Vec2 p = friendAt();
        run->touchDown(0, p);
        run->step();
        run->touchUp(0, p);
        const std::vector<Sprite*> shown = bubbles();
        ASSERT_EQ(shown.size(), 1u) << "squeeze " << i + 1;
        RefPtr<Sprite> bubble(shown[0]);  // looked at after it has gone
        const float drop = first ? 230 : 170;
        EXPECT_NEAR(bubble->getPositionY(), form->getPositionY() - s * drop, 1e-3) << "squeeze " << i + 1;
        // That drop is the friend's own: the bubble stands at its mouth, in the figure's upper part, not
        // down on the ground under it (the figure's box lies in the bubble's space: both sit on the
        // squeeze's picture, which covers its content layer).
        const Rect figure = form->getBoundingBox();
        EXPECT_GT(bubble->getPositionY(), figure.getMinY() + figure.size.height / 3) << "squeeze " << i + 1;
        EXPECT_LT(bubble->getPositionY(), figure.getMaxY() - figure.size.height / 3) << "squeeze " << i + 1;
        EXPECT_EQ(bubble->getPositionX(), 512);
        const bool left = bubble->getResourceName() == "wubo_e_1.png";
        EXPECT_EQ(bubble->getAnchorPoint(), left ? Vec2(1, 0.5f) : Vec2(0, 0.5f));
        run->advance(0.3);
        EXPECT_GT(bubble->getScale(), 0.f);
        run->advance(0.3);
        EXPECT_TRUE(bubbles().empty()) << "the bubble leaves after its half second";
        EXPECT_NEAR(bubble->getScale(), s * drop / 230, 1e-4);
        EXPECT_EQ(first, i < 3);
    }
}

TEST_F(SqueezeGame, WithSoundOffThePressHasNoSoundIdAndTheReleaseStopsNothing) {
    Util::getInstance()->isBackSound = false;
    // The set-up has already played and perhaps stopped sounds, so the test compares against
    // counts taken here instead of zero.
    const size_t stopsBefore = stops();
    const size_t playedBefore = soundFiles().size();
    const Vec2 p = friendAt();
    run->touchDown(0, p);
    EXPECT_TRUE(game->getIsPressing());
    EXPECT_EQ(game->getStretchSoundId(), -1);
    run->step();
    run->touchUp(0, p);
    run->advance(0.6);
    EXPECT_EQ(stops(), stopsBefore);
    EXPECT_EQ(soundFiles().size(), playedBefore) << "nothing heard with the sound off";
    EXPECT_NEAR(game->getFriend()->getScale(), 1.1f * 0.83f, 1e-5) << "the squeeze itself still works";
}

TEST_F(SqueezeGame, ACancelledPressEndsLikeARelease) {
    const Vec2 p = friendAt();
    run->touchDown(0, p);
    ASSERT_EQ(soundsOf(kStretch).size(), 1u);
    // The id is checked against -1, the value for no sound, so that the later check of a stopped
    // sound is about one that had really started.
    const int stretch = game->getStretchSoundId();
    ASSERT_NE(stretch, -1);
    run->step();
    run->touchCancel(0, p);
    EXPECT_FALSE(game->getIsPressing());
    EXPECT_FALSE(soundsOf(kStretch)[0].playing) << "the stretching sound stops";
    EXPECT_EQ(soundsOf(kRelease).size(), 1u);
    run->advance(0.6);
    EXPECT_NEAR(game->getFriend()->getScale(), 1.1f * 0.83f, 1e-5) << "shrunk, not left swollen";
    EXPECT_TRUE(game->getIsPlayEnable());
}

// In the background nothing advances: a tap there (a window minimised, a phone's screen off) reaches no
// scene, so the friend is neither squeezed nor heard, and the game goes on as it was on return.
TEST_F(SqueezeGame, ATapInTheBackgroundSqueezesNothingAndIsNotHeard) {
    AppShell app;
    const size_t played = soundFiles().size();
    app.applicationDidEnterBackground();
    for (int i = 0; i < 2; ++i) {
        run->touchDown(0, friendAt());
        run->advance(0.2);
        run->touchUp(0, friendAt());
        run->advance(1.0);
    }
    run->backKey();
    EXPECT_FALSE(game->getIsPressing());
    EXPECT_FLOAT_EQ(game->getFriend()->getScale(), 1.0f);
    EXPECT_EQ(soundFiles().size(), played) << "nothing started in the background";
    EXPECT_EQ(pauseDim(game), nullptr) << "nor did the back key open the pause menu";
    app.applicationWillEnterForeground();
    run->advance(0.1);
    EXPECT_TRUE(game->getIsPlayEnable());
    squeeze();
    EXPECT_NEAR(game->getFriend()->getScale(), 1.1f * 0.83f, 1e-5) << "back in front, a squeeze works";
}

TEST_F(SqueezeGame, LeavingThroughThePauseMenuMidPressLeavesSilenceAndNothingRunning) {
    const Vec2 p = friendAt();
    run->touchDown(0, p);
    ASSERT_TRUE(game->getIsPressing());
    // Keeps the stage's layer alive after its scene has gone, so that it can still be asked
    // whether it runs.
    RefPtr<Node> content(game->contentLayer(GameTamiro03_20::kSqueeze));
    run->backKey();
    ASSERT_NE(pauseDim(game), nullptr);
    const double leftAt = now();
    pressPauseButton(game, 0);
    run->touchUp(0, p);  // the finger lifted after the game has gone
    run->advance(3.2);
    EXPECT_EQ(runningLayerType(), "MainScene");
    // Only sounds from the game's own folder count as left over; the menu may already be playing
    // its own.
    for (const SoundRecord& s : liveSounds())
        EXPECT_EQ(s.file.find("game_Tamiro03_20"), std::string::npos) << "still sounding: " << s.file;
    EXPECT_FALSE(soundsOf(kStretch)[0].playing);
    // Neither sound has to have been played. What must not happen is one starting at or after the
    // moment of leaving, as when the late release is still handled.
    for (const std::string& file : {kRelease, kChange})
        for (const SoundRecord& s : soundsOf(file)) EXPECT_LT(s.startedAt, leftAt) << file;
    EXPECT_FALSE(content->isRunning());
}

}  // namespace
