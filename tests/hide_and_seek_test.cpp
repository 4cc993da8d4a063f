// The hide-and-seek game on the virtual clock, from the menu's launcher with the generated assets and
// fixed seeds: the friend is caught by touching him where he is, the way a child watching does.

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Classes/effects/BlingBling.h"
#include "Classes/games/GameTamiro03_05.h"
#include "Classes/layers/FindHiidenLayer.h"
#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "Classes/menu/GameLauncher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/support/game_fixture.h"
#include "tests/support/layer_probes.h"

using namespace engine;
using namespace gametest;

namespace {

// Plays the game frame by frame and checks when a touch catches the friend, which sounds follow,
// and how three catches lead on to the hidden-object and colouring stages. The base fixture starts
// the scene, reseeds rand() and then polls the game's state, because the place and pause of a peek
// are drawn at random. The derived fixture makes the three catches, and its tests continue from
// the moment of the third. An ASSERT inside a helper leaves only that helper, so a test that
// depends on one has to check for a fatal failure itself.
const std::string kCry = "sound/character/tamiro_cry.mp3";
const std::string kCaught = "sound/character/tumbo_cry.mp3";
/// The friend's first peek comes 7 s after the game starts.
constexpr double kFirstPeek = 7.0;

class HideAndSeek : public GameFixture {
protected:
    // Launches the game through its menu slot and takes the scene's first child as the game, so
    // the scene must keep the game in front of any other child.
    void start(unsigned seed = 7) {
        Scene* scene = createGameScene(gameSlotIndex("GameTamiro03_05"));
        ASSERT_NE(scene, nullptr);
        run->start(scene);
        game = dynamic_cast<GameTamiro03_05*>(scene->getChildren().front());
        ASSERT_NE(game, nullptr);
        // Seeding comes after the scene has started, so numbers drawn while it was being built do
        // not shift the sequence the peeks draw from.
        std::srand(seed);
    }
    /// Steps frame by frame until done() holds, at most seconds; false if it never did.
    bool stepUntil(const std::function<bool()>& done, double seconds = 12) {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // default 12 s gives at most 720 steps.
        for (int f = 0; f < int(seconds * 60); ++f) {
            if (done()) return true;
            run->step();
        }
        // Looks once more, because the last step of the loop may be the one that made the
        // condition true.
        return done();
    }
    Sprite* friendOf() const { return game->getFriend(); }
    // Tells a peek by its picture: the caught face (a_2) and the escaping face (a_3) do not count.
    // It holds on the way out as well as at the peek point, so it does not mean that he can be
    // caught.
    bool peeking() const {
        return friendOf()->isVisible() && friendOf()->getResourceName() == "hiding_1_a_1.png";
    }
    // The friend's position is relative to his parent, while taps are given in world coordinates.
    // Converting it through the parent keeps taps on him when the content layer is moved.
    Vec2 friendOnScreen() const {
        return friendOf()->getParent()->convertToWorldSpace(friendOf()->getPosition());
    }
    void tapFriend() { run->tap(friendOnScreen()); }
    /// Waits for the next peek and catches the friend once he has stopped at the peek point.
    void catchNext() {
        ASSERT_TRUE(stepUntil([this] { return game->getIsCatchable(); }));
        const int before = game->getCatchCount();
        tapFriend();
        ASSERT_EQ(game->getCatchCount(), before + 1);
    }
    /// Star bursts of showEffect now on the game (z-order 98).
    int bursts() const {
        int n = 0;
        for (Node* child : game->getChildren()) n += child->getLocalZOrder() == 98;
        return n;
    }
    /// The stars of sparkle still shown, and how many of them are paused.
    static std::pair<int, int> shownAndPaused(const BlingBling* sparkle) {
        int shown = 0, paused = 0;
        for (const auto& star : sparkle->getStars()) {
            if (!star->getParent()) continue;  // done: out of the scene, so paused anyway
            ++shown;
            paused += star->isPaused();
        }
        return {shown, paused};
    }

    GameTamiro03_05* game = nullptr;
};

TEST_F(HideAndSeek, OnlyThePauseAtThePeekPointIsCatchable) {
    start();
    // Stops 0.1 s short of the peek so that the polling below meets its first frame, while the
    // friend is still moving.
    run->advance(kFirstPeek - 0.1);
    ASSERT_TRUE(stepUntil([this] { return peeking(); }, 0.5));
    run->step(2);  // on his way out
    ASSERT_FALSE(game->getIsCatchable());
    const Vec2 onTheWay = friendOnScreen();
    tapFriend();
    EXPECT_EQ(game->getCatchCount(), 0) << "moving out at " << onTheWay.x << "," << onTheWay.y;

    ASSERT_TRUE(stepUntil([this] { return game->getIsCatchable(); }, 1));
    const int place = friendOf()->getTag();
    // The friend's tag is the index of his hiding place. The match is exact, so he must stand on
    // the peek point itself as soon as he becomes catchable.
    EXPECT_EQ(friendOf()->getPosition(), game->hidingPlace(place).peek);
    EXPECT_EQ(friendOf()->getRotation(), game->hidingPlace(place).rotation);
    tapFriend();
    EXPECT_EQ(game->getCatchCount(), 1) << "caught at the peek point";
    EXPECT_EQ(friendOf()->getResourceName(), "hiding_1_a_2.png");
    EXPECT_EQ(soundsOf(kCaught).size(), 1u);
    EXPECT_EQ(game->getHero()->getCurrentAnimationName(GameTamiro03_05::kLoopTrack), "2");

    // The next peek, left alone until the friend turns back.
    ASSERT_TRUE(stepUntil([this] { return game->getIsCatchable(); }, 5));
    ASSERT_TRUE(stepUntil([this] { return !game->getIsCatchable(); }, 1));
    run->step(2);  // on his way back in
    EXPECT_EQ(friendOf()->getResourceName(), "hiding_1_a_3.png");
    tapFriend();
    EXPECT_EQ(game->getCatchCount(), 1) << "moving back in";
    EXPECT_EQ(soundsOf(kCry).size(), 1u);
    EXPECT_EQ(game->getHero()->getCurrentAnimationName(GameTamiro03_05::kCryTrack), "3");
    EXPECT_EQ(game->getHero()->getCurrent(GameTamiro03_05::kLoopTrack), nullptr) << "no loop over the crying";

    // When the crying is over the hero idles again and the friend peeks 0.5 s later.
    const double cryEnds =
        now() - 2.0 / 60 +
        game->getHero()->getCurrent(GameTamiro03_05::kCryTrack)->getAnimation()->getDuration();
    ASSERT_TRUE(
        stepUntil([this] { return game->getHero()->getCurrent(GameTamiro03_05::kLoopTrack) != nullptr; }, 5));
    EXPECT_EQ(game->getHero()->getCurrentAnimationName(GameTamiro03_05::kLoopTrack), "1");
    ASSERT_TRUE(stepUntil(
        [this] {
            // peeking() alone would also hold once he stands at the peek point; asking for another
            // position pins the moment to his way out.
            return peeking() && friendOf()->getPosition() != game->hidingPlace(friendOf()->getTag()).peek;
        },
        2));
    // cryEnds is counted from the turn back, two frames before the clock was read, hence the 2/60
    // taken off. The tolerance of 0.1 s is six frames.
    EXPECT_NEAR(now() - cryEnds, 0.5, 0.1);
}

TEST_F(HideAndSeek, ACatchCancelsThePendingEscape) {
    start();
    run->advance(kFirstPeek);
    catchNext();
    // An untouched friend turns back within 1 s of becoming catchable, as the test above requires,
    // so 1.5 s outlasts an escape that was still scheduled.
    run->advance(1.5);
    EXPECT_TRUE(soundsOf(kCry).empty());
    EXPECT_EQ(game->getHero()->getCurrent(GameTamiro03_05::kCryTrack), nullptr);
    EXPECT_EQ(friendOf()->getResourceName(), "hiding_1_a_2.png") << "still the caught face";
    ASSERT_TRUE(stepUntil([this] { return peeking(); }, 4)) << "and the next peek comes";
    EXPECT_TRUE(soundsOf(kCry).empty());
}

TEST_F(HideAndSeek, LeavingWhileTheHeroCriesBringsNoFurtherPeekDuringTheFadeToTheMenu) {
    start();
    run->advance(kFirstPeek);
    ASSERT_TRUE(
        stepUntil([this] { return game->getHero()->getCurrent(GameTamiro03_05::kCryTrack) != nullptr; }));
    run->advance(0.2);  // the crying under way: its end would bring the next peek
    run->backKey();
    ASSERT_NE(pauseDim(game), nullptr);
    // Counted with the pause menu already open, so a sound made by opening it is not held against
    // the game. From here on any new sound fails the test.
    const size_t heardBefore = soundFiles().size();
    pressPauseButton(game, 0);
    run->advance(4);
    EXPECT_EQ(runningLayerType(), "MainScene");
    const std::vector<std::string> heard = soundFiles();
    for (size_t i = heardBefore; i < heard.size(); ++i) ADD_FAILURE() << "heard after leaving: " << heard[i];
}

TEST_F(HideAndSeek, TouchesBeforeTheStartWaitAreNotClaimed) {
    start();
    formattest::UnclaimedTouches unclaimed;
    // The two touches lie on either side of the 1 s start wait: the first at 0.9 s, the second at
    // about 1.1 s. The star burst shows that the game itself took the second one.
    run->advance(0.9);
    run->tap({512, 307});
    EXPECT_EQ(unclaimed.count, 1);
    EXPECT_EQ(bursts(), 0);
    run->advance(0.2);
    run->tap({512, 307});
    EXPECT_EQ(unclaimed.count, 1) << "claimed from 1 s on, also when nothing is caught";
    EXPECT_EQ(bursts(), 1);
}

TEST_F(HideAndSeek, TheSameHidingPlaceCanComeTwiceInARow) {
    // A seed whose first two peeks draw the same place (each peek draws the place, then its pause).
    unsigned seed = 1;
    // Replays the draws the game is expected to make: place, pause, place. The search ends at the
    // first seed whose first and third numbers agree modulo 4. It predicts the game only while
    // nothing else calls rand() between the seeding and the second peek.
    for (;; ++seed) {
        std::srand(seed);
        const int first = std::rand() % 4;
        std::rand();
        if (std::rand() % 4 == first) break;
    }
    start(seed);
    std::vector<int> places;
    run->advance(kFirstPeek - 0.1);
    for (int peek = 0; peek < 2; ++peek) {
        ASSERT_TRUE(stepUntil([this] { return peeking(); }, 8));
        places.push_back(friendOf()->getTag());
        // Waits for the peek to end before the next round; otherwise the second round would see
        // the same peek again and record its place twice.
        ASSERT_TRUE(stepUntil([this] { return !peeking(); }, 3));  // he escapes
    }
    EXPECT_EQ(places[0], places[1]);
}

class HideAndSeekWon : public HideAndSeek {
protected:
    /// Three catches; returns when the third one is made.
    void win() {
        start();
        run->advance(kFirstPeek);
        for (int i = 0; i < 3; ++i) {
            catchNext();
            // catchNext() can only return from itself on failure, so without this check the loop
            // would go on catching after a failed catch.
            if (HasFatalFailure()) return;
        }
    }
};

TEST_F(HideAndSeekWon, TheThirdCatchSendsTheFriendToTheHeroAndSlidesToTheHiddenObjects) {
    win();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(game->getIsPlayEnable());
    EXPECT_EQ(game->getStage(), GameTamiro03_05::kHiddenObjects) << "built at once, off screen";
    EXPECT_EQ(game->contentLayer(1)->getPositionX(), 1024);
    EXPECT_EQ(soundsOf("sound/character/tamiro_yaho.mp3").size(), 1u);
    EXPECT_TRUE(soundsOf("sound/character/tamiro_smile.mp3").size() == 2u) << "for the first two catches";
    const Vec2 heroAt = game->getHero()->getPosition();
    // The flight runs at 500 points a second, so 400 points would take 0.8 s. The distance has to
    // be measured now, before the friend leaves his hiding place.
    const double flight = heroAt.distance(friendOf()->getPosition()) / 500;
    const double caughtAt = now();

    // Holds a reference because the sparkle's layer is gone after the slide, while its stars are
    // still examined during it.
    RefPtr<BlingBling> sparkle;
    for (Node* child : game->contentLayer(0)->getChildren())
        if (auto* b = dynamic_cast<BlingBling*>(child); b && b->getStars().size() > 9) sparkle = b;
    ASSERT_TRUE(sparkle) << "the big sparkle over the scene";

    // The flight starts 1.5 s after the catch, so at 1.6 s it has just begun. Advancing by the
    // flight time then ends 0.1 s after the landing.
    run->advance(1.6);
    EXPECT_EQ(friendOf()->getLocalZOrder(), 2) << "in front of the scenery for the flight";
    run->advance(flight);
    EXPECT_NEAR(friendOf()->getPositionX(), heroAt.x + 120, 1);
    EXPECT_EQ(friendOf()->getRotation(), 0);
    run->advance(1.0);
    const auto jumps = soundsOf("sound/snd_jump.mp3");
    ASSERT_EQ(jumps.size(), 3u);
    EXPECT_NEAR(jumps[0].startedAt - caughtAt, flight + 1.5, 0.05);
    // The first jump sound comes with the landing and the third 0.6 s later, so the 1 s advanced
    // above is enough to hear all three.
    EXPECT_NEAR(jumps[2].startedAt - jumps[0].startedAt, 0.6, 0.05);
    EXPECT_EQ(soundsOf("sound/game_base_7.mp3").size(), 1u);
    EXPECT_EQ(soundsOf(kCaught).size(), 4u) << "three catches and the landing";

    // The slide starts 2 s after the landing and takes 1 s; the big sparkle goes on meanwhile.
    ASSERT_TRUE(stepUntil([this] { return game->contentLayer(1)->getPositionX() < 1024; }, 2));
    EXPECT_NEAR(now() - caughtAt, 1.5 + flight + 2.0, 0.05);
    auto [shown, paused] = shownAndPaused(sparkle.get());
    EXPECT_GT(shown, 0);
    EXPECT_EQ(paused, 0);
    run->advance(0.5);
    std::tie(shown, paused) = shownAndPaused(sparkle.get());
    EXPECT_GT(shown, 0) << "still twinkling during the slide";
    EXPECT_EQ(paused, 0);
    // Together with the 0.5 s before, this makes 1.05 s, just past the end of the 1 s slide, when
    // the old layer is removed and the new activity is switched on.
    run->advance(0.55);
    EXPECT_EQ(game->contentLayer(0), nullptr);
    auto* hidden = dynamic_cast<FindHiidenLayer*>(game->activityLayer());
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isPlayEnabled());
    EXPECT_EQ(soundsOf("minigame_assets/sound/narr/hidden.mp3").size(), 1u);
}

TEST_F(HideAndSeekWon, OnlyTheLaterStageChangesPauseTheFinishedLayersSparkle) {
    win();
    ASSERT_FALSE(HasFatalFailure());
    // The slide ends 4.5 s plus the flight after the third catch, so 8 s is enough for flights of
    // up to 3.5 s, or 1750 points.
    run->advance(8);
    ASSERT_EQ(game->getStage(), GameTamiro03_05::kHiddenObjects);
    // Keeps the layer and its sparkle valid while the game moves on to the next stage and lets go
    // of the finished layer.
    RefPtr<GameFormatLayer> hidden(game->activityLayer());
    ASSERT_TRUE(hidden);
    hidden->endGame1();  // as the layer does once every object is found
    run->advance(2.0);
    ASSERT_EQ(game->getStage(), GameTamiro03_05::kColouring);
    BlingBling* sparkle = hidden->getBling();
    ASSERT_NE(sparkle, nullptr);
    // The stage has already changed here but the stars still run: the pause belongs to the slide
    // that follows, not to the change of stage.
    auto [shown, paused] = shownAndPaused(sparkle);
    EXPECT_GT(shown, 0);
    EXPECT_EQ(paused, 0);
    run->advance(1.05);
    std::tie(shown, paused) = shownAndPaused(sparkle);
    EXPECT_GT(shown, 0);
    // Only stars still in the scene are counted, so equality means that not one visible star is
    // running. The check above keeps 0 == 0 from passing.
    EXPECT_EQ(paused, shown) << "frozen for the slide";
    run->advance(1.0);
    auto* sketch = dynamic_cast<SketchLayer*>(game->activityLayer());
    ASSERT_NE(sketch, nullptr);
    EXPECT_TRUE(sketch->isPlayEnabled());
    EXPECT_EQ(sketch->getTargets().size(), 69u);
    EXPECT_EQ(sketch->getGoalCount(), 67);
    EXPECT_EQ(soundsOf("minigame_assets/sound/narr/sketch.mp3").size(), 1u);
}

TEST_F(HideAndSeekWon, TouchesInTheLaterStagesNeverReachTheHideAndSeek) {
    win();
    ASSERT_FALSE(HasFatalFailure());
    formattest::UnclaimedTouches unclaimed;
    for (int stage : {GameTamiro03_05::kHiddenObjects, GameTamiro03_05::kColouring}) {
        // 8 s covers both ways into a stage: the flight and slide after the third catch, and the
        // end of the hidden objects with its own slide.
        run->advance(8);
        ASSERT_EQ(game->getStage(), stage);
        // Even with the hide-and-seek switched on and the activity switched off, the stage decides.
        game->setPlayEnable(true);
        // With the activity refusing touches, a claimed tap could only have been taken by the
        // hide-and-seek underneath, so the count must rise by one.
        game->activityLayer()->setPlayEnable(false, false);
        const int before = unclaimed.count;
        run->tap({512, 307});
        EXPECT_EQ(unclaimed.count, before + 1) << "stage " << stage;
        EXPECT_EQ(bursts(), 0) << "stage " << stage;
        EXPECT_EQ(game->getCatchCount(), 3);
        if (stage == GameTamiro03_05::kHiddenObjects) {
            // Undoes the forced switch before ending the activity, so that the move to the
            // colouring starts from the state the game had set itself.
            game->setPlayEnable(false);
            game->activityLayer()->endGame1();
        }
    }
}

TEST_F(HideAndSeekWon, LeavingThroughThePauseMenuDuringTheFlightHearsNoneOfItsLaterSounds) {
    win();
    ASSERT_FALSE(HasFatalFailure());
    // The reference outlives the scene, which allows the last check to ask whether the content has
    // stopped running after the menu has replaced it.
    RefPtr<Node> content(game->contentLayer(GameTamiro03_05::kHideAndSeek));
    // At 0.5 s the friend is still in the 1.5 s wait before he flies off, so the jumps and the
    // landing sound are all still to come.
    run->advance(0.5);
    run->backKey();
    ASSERT_NE(pauseDim(game), nullptr);
    const double leftAt = now();
    pressPauseButton(game, 0);
    run->advance(6);
    EXPECT_EQ(runningLayerType(), "MainScene");
    for (const char* file : {"sound/snd_jump.mp3", "sound/game_base_7.mp3", "sound/twinkle.mp3"})
        for (const SoundRecord& s : soundsOf(file)) EXPECT_LT(s.startedAt, leftAt) << file;
    EXPECT_FALSE(content->isRunning());
}

}  // namespace
