// The games built from activity layers, on the virtual clock: what a scripted play cannot see.
// Each game runs from the menu's launcher in the real engine with the generated assets; stages are
// reached by reporting the current activity as done, the way its layer does.

#include <functional>
#include <string>
#include <vector>

#include "Classes/game/Narration.h"
#include "Classes/games/ActivityGame.h"
#include "Classes/games/GameTamiro03_03.h"
#include "Classes/games/GameTamiro03_04.h"
#include "Classes/games/GameTamiro03_07.h"
#include "Classes/games/GameTamiro03_11.h"
#include "Classes/layers/FindWrongLayer.h"
#include "Classes/layers/GameFormatLayer.h"
#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "Classes/menu/GameLauncher.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

const Vec2 kOptionButton{984, 574};
/// From a report to the next stage's start, with some frames to spare: a fade takes 4 s, a slide 2 s.
constexpr double kChangeTime = 4.2;

/// The first game with its friends in reach.
class FriendsProbe : public GameTamiro03_03 {
public:
    static FriendsProbe* create() { return createAutoreleased<FriendsProbe>(); }
    using GameTamiro03_03::leftCharacter;
    using GameTamiro03_03::rightCharacter;
};

/// The party game with its friend in reach.
class PartyProbe : public GameTamiro03_04 {
public:
    static PartyProbe* create() { return createAutoreleased<PartyProbe>(); }
    using GameTamiro03_04::friendSprite;
};

class ActivityGames : public GameFixture {
protected:
    /// Starts the game called name from its menu slot and returns it.
    ActivityGame* launch(const char* name) {
        const int slot = gameSlotIndex(name);
        EXPECT_GE(slot, 0) << name << " has no menu slot";
        Scene* scene = createGameScene(slot);
        if (!scene || scene->getChildren().empty()) return nullptr;
        run->start(scene);
        return dynamic_cast<ActivityGame*>(scene->getChildren().front());
    }
    /// Past an opening picture (its tap is enabled after 3 s); a game without one is already playing.
    void pastOpening() {
        run->advance(3.5);
        run->tap({512, 307});
        run->advance(0.5);
    }
    /// Reports the current activity as done until stage is the current one and has started.
    void toStage(ActivityGame* game, int stage) {
        while (game->getStage() < stage) {
            const int before = game->getStage();
            game->endFormat(game->activityLayer());
            run->advance(kChangeTime);
            ASSERT_EQ(game->getStage(), before + 1);
        }
    }
    /// Sounds started at or after t.
    std::vector<std::string> soundsSince(double t) const {
        std::vector<std::string> out;
        for (const std::string& file : soundFiles())
            for (const SoundRecord& s : soundsOf(file))
                if (s.startedAt >= t) out.push_back(file);
        return out;
    }
    static size_t runningActionsUnder(const Node* node) {
        size_t n = node->getNumberOfRunningActions();
        for (const Node* child : node->getChildren()) n += runningActionsUnder(child);
        return n;
    }

    /// Taps the colouring's targets one by one, in the game's order, until it is complete; returns how many
    /// targets had been reached. Each tap paints; before the goal play stays on.
    int colourUntilComplete(SketchLayer* sketch) {
        const PointList targets = copyPoints(sketch->getTargets());
        for (const auto& target : targets) {
            if (!sketch->isPlayEnabled()) break;
            EXPECT_LT(sketch->getCount(), sketch->getGoalCount()) << "still playable at the goal";
            run->tap(sketch->convertToWorldSpace(target->point));
        }
        return sketch->getCount();
    }
};

struct StageOfGame {
    const char* name;
    int stage;
};

void PrintTo(const StageOfGame& s, std::ostream* os) {
    *os << s.name << " stage " << s.stage;
}

class LeavingMidStage : public ActivityGames, public ::testing::WithParamInterface<StageOfGame> {};

TEST_P(LeavingMidStage, HomeLeavesSilenceNothingRunningAndAMenuThatStartsGamesAgain) {
    const StageOfGame& p = GetParam();
    ActivityGame* game = launch(p.name);
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->getTypeName(), p.name);
    pastOpening();
    toStage(game, p.stage);
    run->advance(2.5);  // the stage's narration under way

    RefPtr<Node> content = game->contentLayer(p.stage);
    ASSERT_TRUE(content);
    run->tap(kOptionButton);
    ASSERT_NE(pauseDim(game), nullptr);
    const double leftAt = now();
    pressPauseButton(game, 0);
    EXPECT_TRUE(liveSounds().empty());
    run->advance(3.2);
    EXPECT_EQ(runningLayerType(), "MainScene");
    for (const std::string& file : soundsSince(leftAt))
        EXPECT_EQ(file.find("game_Tamiro"), std::string::npos) << "heard after leaving: " << file;
    for (const SoundRecord& s : liveSounds())
        EXPECT_EQ(s.file.find("game_Tamiro"), std::string::npos) << "still sounding: " << s.file;
    EXPECT_EQ(runningActionsUnder(content.get()), 0u);
    EXPECT_FALSE(content->isRunning());

    // The game starts afresh (the menu's icons after leaving are played in tests/e2e/leave_mid_stage.script).
    run->advance(2);
    ActivityGame* again = launch(p.name);
    ASSERT_NE(again, nullptr);
    pastOpening();
    EXPECT_EQ(again->getStage(), 0);
    EXPECT_NE(again->activityLayer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStage, LeavingMidStage,
    ::testing::Values(StageOfGame{"GameTamiro03_03", 0}, StageOfGame{"GameTamiro03_03", 1},
                      StageOfGame{"GameTamiro03_04", 0}, StageOfGame{"GameTamiro03_04", 1},
                      StageOfGame{"GameTamiro03_07", 0}, StageOfGame{"GameTamiro03_07", 1},
                      StageOfGame{"GameTamiro03_07", 2}, StageOfGame{"GameTamiro03_07", 3},
                      StageOfGame{"GameTamiro03_11", 0}, StageOfGame{"GameTamiro03_11", 1},
                      StageOfGame{"GameTamiro03_11", 2}, StageOfGame{"GameTamiro03_11", 3},
                      StageOfGame{"GameTamiro03_11", 4}),
    [](const auto& info) {
        return std::string(info.param.name).substr(10) + "_stage" + std::to_string(info.param.stage);
    });

class SilentGames : public ActivityGames, public ::testing::WithParamInterface<StageOfGame> {};

// With the sound switch off a whole play stays silent: narrations, instructions, the friends' voices and
// the ending's narration alike.
TEST_P(SilentGames, TheSoundSwitchOffKeepsAWholePlaySilent) {
    Util::getInstance()->isBackSound = false;
    ActivityGame* game = launch(GetParam().name);
    ASSERT_NE(game, nullptr);
    pastOpening();
    RefPtr<Node> thanks = Node::create();
    thanks->setTag(GameTamiro03_04::kThanksTag);
    game->actionFormat(thanks.get());  // a placed sticker, where the game cheers or thanks
    toStage(game, game->getStageCount() - 1);
    run->advance(3);
    game->endFormat(game->activityLayer());
    run->advance(6);
    EXPECT_NE(game->getChildByTag(789), nullptr) << "the ending shows";
    for (const std::string& file : soundFiles()) ADD_FAILURE() << "heard with the sound off: " << file;
}

INSTANTIATE_TEST_SUITE_P(EveryGame, SilentGames,
                         ::testing::Values(StageOfGame{"GameTamiro03_03", 0},
                                           StageOfGame{"GameTamiro03_04", 0},
                                           StageOfGame{"GameTamiro03_07", 0},
                                           StageOfGame{"GameTamiro03_11", 0}),
                         [](const auto& info) { return std::string(info.param.name).substr(10); });

// --- the first game: stickers with two friends, then colouring ---------------------------------------

class FirstGame : public ActivityGames {
protected:
    void SetUp() override {
        ActivityGames::SetUp();
        game = startInScene(FriendsProbe::create());
        ASSERT_NE(game, nullptr);
        run->advance(0.5);
    }
    /// The reaction entry of a friend on its track, or null.
    static spine::TrackEntry* reaction(SkeletonAnimation* character, int track) {
        return character->getCurrent(track);
    }
    void placed() {
        RefPtr<Node> sticker = Node::create();
        game->actionFormat(sticker.get());
    }

    FriendsProbe* game = nullptr;
};

TEST_F(FirstGame, TheAllPlacedReportLeavesTheFriendsAtRestAndSilent) {
    RefPtr<Node> all = Node::create();
    all->setTag(StickerLayer::kAllPlacedTag);
    game->actionFormat(all.get());
    run->advance(0.1);
    EXPECT_EQ(reaction(game->leftCharacter, GameTamiro03_03::kLeftReactionTrack), nullptr);
    EXPECT_EQ(reaction(game->rightCharacter, GameTamiro03_03::kRightReactionTrack), nullptr);
    EXPECT_TRUE(soundsOf("sound/character/nilo_yaho.mp3").empty());
    EXPECT_TRUE(soundsOf("sound/character/gadi_thanks.mp3").empty());
}

TEST_F(FirstGame, QuickPlacementsRestartBothFriendsEachTimeAndRestFollowsOnlyTheLast) {
    placed();
    run->advance(0.2);
    spine::TrackEntry* left = reaction(game->leftCharacter, GameTamiro03_03::kLeftReactionTrack);
    spine::TrackEntry* right = reaction(game->rightCharacter, GameTamiro03_03::kRightReactionTrack);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_GT(left->getTrackTime(), 0.1f);
    const float duration = left->getAnimation()->getDuration();
    ASSERT_GT(duration, 0.3f) << "the reaction must outlast the second placement";

    placed();  // the second sticker, while both friends still cheer
    for (SkeletonAnimation* friendOf : {game->leftCharacter, game->rightCharacter}) {
        const int track = friendOf == game->leftCharacter ? GameTamiro03_03::kLeftReactionTrack
                                                          : GameTamiro03_03::kRightReactionTrack;
        spine::TrackEntry* again = reaction(friendOf, track);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getTrackTime(), 0.f) << "restarted from its beginning";
        EXPECT_EQ(friendOf->getCurrent(GameTamiro03_03::kRestTrack), nullptr)
            << "a replaced reaction does not send the friend to rest";
    }
    EXPECT_EQ(soundsOf("sound/character/nilo_yaho.mp3").size(), 2u);
    EXPECT_EQ(soundsOf("sound/character/gadi_thanks.mp3").size(), 2u);

    run->advance(duration + 0.05);
    for (SkeletonAnimation* friendOf : {game->leftCharacter, game->rightCharacter}) {
        EXPECT_EQ(friendOf->getCurrent(GameTamiro03_03::kLeftReactionTrack), nullptr);
        EXPECT_EQ(friendOf->getCurrent(GameTamiro03_03::kRightReactionTrack), nullptr);
        EXPECT_EQ(friendOf->getCurrentAnimationName(GameTamiro03_03::kRestTrack), "1") << "back to rest";
        EXPECT_EQ(friendOf->getCurrentAnimationName(0), "1") << "the idle loop never stopped";
    }
}

TEST_F(FirstGame, TheColouringShowsBeneathTheFadeButWaitsForItsNarration) {
    run->advance(2.0);
    EXPECT_EQ(soundsOf("game_Tamiro03_03/narr_1.mp3").size(), 1u);
    EXPECT_TRUE(game->activityLayer()->isPlayEnabled()) << "stickers are playable during the narration";

    const double reportAt = now();
    game->endFormat(game->activityLayer());
    ASSERT_EQ(game->getStage(), GameTamiro03_03::kColouring);
    auto* colouring = dynamic_cast<SketchLayer*>(game->activityLayer());
    ASSERT_NE(colouring, nullptr);
    EXPECT_TRUE(colouring->isVisible());
    Node* stickers = game->contentLayer(GameTamiro03_03::kStickers);
    ASSERT_NE(stickers, nullptr);
    EXPECT_GT(stickers->getLocalZOrder(), game->contentLayer(GameTamiro03_03::kColouring)->getLocalZOrder());

    run->advance(3.9);
    EXPECT_FALSE(colouring->isPlayEnabled());
    EXPECT_TRUE(soundsOf("game_Tamiro03_03/narr_2.mp3").empty());
    run->advance(0.2);
    EXPECT_TRUE(colouring->isPlayEnabled());
    const auto narration = soundsOf("game_Tamiro03_03/narr_2.mp3");
    ASSERT_EQ(narration.size(), 1u);
    EXPECT_NEAR(narration[0].startedAt - reportAt, 4.0, 0.05);
    EXPECT_EQ(game->contentLayer(GameTamiro03_03::kStickers), nullptr) << "the sticker scene is gone";
    EXPECT_EQ(colouring->getGoalCount(), 95);
    EXPECT_EQ(colouring->getTargets().size(), 98u);
}

// --- the party game: stickers with a thankful friend, then the jigsaw -----------------------------------

class PartyGame : public ActivityGames {
protected:
    void SetUp() override {
        ActivityGames::SetUp();
        game = startInScene(PartyProbe::create());
        ASSERT_NE(game, nullptr);
        pastOpening();
        stickers = dynamic_cast<StickerLayer*>(game->activityLayer());
        ASSERT_NE(stickers, nullptr);
    }
    /// Drags sticker n (1 ... 6) from its icon home to its place, as the game's table gives them.
    void place(int n) {
        const Vec2 icons[] = {{169, 555}, {335, 555}, {465, 555}, {587, 555}, {722, 555}, {878, 555}};
        const Vec2 marks[] = {{670, 392}, {512, 125}, {853, 302}, {721, 164}, {96, 186}, {336, 297}};
        const Vec2 from = icons[n - 1], to = marks[n - 1];
        run->drag({from.x, 614 - from.y}, {to.x, 614 - to.y}, 12);
    }

    PartyProbe* game = nullptr;
    StickerLayer* stickers = nullptr;
};

TEST_F(PartyGame, TheThanksStickerIsThankedAtOnceAndTheFriendDancesOnlyWhenAllArePlaced) {
    const char* thanks = "sound/character/gadi_thanks.mp3";
    place(1);
    place(2);
    EXPECT_TRUE(soundsOf(thanks).empty());
    place(3);
    const double droppedAt = now();
    ASSERT_EQ(soundsOf(thanks).size(), 1u);
    EXPECT_NEAR(soundsOf(thanks)[0].startedAt, droppedAt, 0.02) << "heard with the drop";
    for (int n = 4; n <= 6; ++n) {
        run->advance(0.6);
        place(n);
    }
    EXPECT_EQ(soundsOf(thanks).size(), 1u);
    EXPECT_EQ(game->friendSprite->getNumberOfRunningActions(), 0u) << "the last sticker is still dropping";
    run->advance(0.6);
    EXPECT_EQ(game->friendSprite->getNumberOfRunningActions(), 1u) << "dancing after the all-placed report";
    // Dancing is turning between sticker_a_1 and sticker_a_2, each shown 0.3 s, on and on.
    auto dance = [this] {
        std::vector<std::pair<std::string, int>> runs;  // frame name, frames it stayed
        for (int f = 0; f < 60 && game->friendSprite; ++f) {
            SpriteFrame* shown = game->friendSprite->getSpriteFrame();
            const std::string name = shown ? shown->getName() : "";
            if (runs.empty() || runs.back().first != name) runs.push_back({name, 0});
            ++runs.back().second;
            run->step();
        }
        return runs;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as it starts" : "4 s later");
        const auto runs = dance();
        ASSERT_GE(runs.size(), 4u);
        for (size_t i = 1; i + 1 < runs.size(); ++i) {  // the first and last runs are cut by the sampling
            EXPECT_TRUE(runs[i].first == "sticker_a_1.png" || runs[i].first == "sticker_a_2.png") << runs[i].first;
            EXPECT_NE(runs[i].first, runs[i - 1].first);
            EXPECT_NEAR(runs[i].second, 18, 1) << runs[i].first;
        }
        run->advance(3);
    }
}

TEST_F(PartyGame, TheJigsawWaitsOffScreenUntouchableUntilItsNarration) {
    const double reportAt = now();
    game->endFormat(stickers);
    ASSERT_EQ(game->getStage(), GameTamiro03_04::kJigsaw);
    auto* jigsaw = dynamic_cast<Jigsaw_PuzzleLayer*>(game->activityLayer());
    ASSERT_NE(jigsaw, nullptr) << "built at once";
    EXPECT_EQ(game->contentLayer(GameTamiro03_04::kJigsaw)->getPositionX(), 1024);

    run->advance(1.95);
    EXPECT_FALSE(jigsaw->isPlayEnabled());
    run->touchDown(0, {200, 510});  // the top row of the tray, where it is about to stop
    EXPECT_EQ(jigsaw->getSelectIndex(), -1);
    run->touchUp(0, {200, 510});
    EXPECT_TRUE(soundsOf("game_Tamiro03_04/narr_2.mp3").empty());

    run->advance(0.1);
    EXPECT_EQ(game->contentLayer(GameTamiro03_04::kJigsaw)->getPositionX(), 0);
    EXPECT_EQ(game->contentLayer(GameTamiro03_04::kStickers), nullptr) << "the stickers slid away";
    EXPECT_TRUE(jigsaw->isPlayEnabled());
    const auto narration = soundsOf("game_Tamiro03_04/narr_2.mp3");
    ASSERT_EQ(narration.size(), 1u);
    EXPECT_NEAR(narration[0].startedAt - reportAt, 2.0, 0.05);
    run->touchDown(0, {200, 510});
    EXPECT_EQ(jigsaw->getSelectIndex(), 0);
    run->touchUp(0, {200, 510});
}

// --- the zoo outing: four activities, each speaking its own instruction --------------------------------

TEST_F(ActivityGames, TheZooJigsawCannotBeTouchedDuringItsFirstTwoSeconds) {
    ActivityGame* game = launch("GameTamiro03_07");
    ASSERT_NE(game, nullptr);
    auto* jigsaw = dynamic_cast<Jigsaw_PuzzleLayer*>(game->activityLayer());
    ASSERT_NE(jigsaw, nullptr);
    run->advance(1.9);
    run->touchDown(0, {200, 510});  // the tray's top row
    EXPECT_EQ(jigsaw->getSelectIndex(), -1);
    run->touchUp(0, {200, 510});
    EXPECT_TRUE(soundsOf("minigame_assets/sound/narr/jigsaw.mp3").empty());

    run->advance(0.15);
    EXPECT_TRUE(jigsaw->isPlayEnabled());
    const auto instruction = soundsOf("minigame_assets/sound/narr/jigsaw.mp3");
    ASSERT_EQ(instruction.size(), 1u);
    EXPECT_NEAR(instruction[0].startedAt, 2.0, 0.05);
    run->touchDown(0, {200, 510});
    EXPECT_EQ(jigsaw->getSelectIndex(), 0);
    run->touchUp(0, {200, 510});
}

TEST_F(ActivityGames, TheZooColouringIsDoneAfterSixtyNineOfItsSeventyOneTargets) {
    ActivityGame* game = launch("GameTamiro03_07");
    ASSERT_NE(game, nullptr);
    toStage(game, GameTamiro03_07::kColouring);
    auto* sketch = dynamic_cast<SketchLayer*>(game->activityLayer());
    ASSERT_NE(sketch, nullptr);
    ASSERT_EQ(sketch->getTargets().size(), 71u);
    EXPECT_EQ(sketch->getGoalCount(), 69);
    EXPECT_TRUE(sketch->isPlayEnabled());
    EXPECT_EQ(soundsOf("minigame_assets/sound/narr/sketch.mp3").size(), 1u) << "its own instruction";

    const int reached = colourUntilComplete(sketch);
    EXPECT_GE(reached, 69);
    EXPECT_FALSE(sketch->isPlayEnabled());
    EXPECT_FALSE(sketch->getTargets().empty()) << "some targets are left untouched";
    EXPECT_LE(sketch->getTargets().size(), 2u);
    run->advance(3.2);  // 1 s pause, then the 2 s end sequence reports
    EXPECT_EQ(game->getStage(), GameTamiro03_07::kHidden);
}

// A finished stage is let go with everything in it, so a long game does not keep its earlier pictures.
TEST_F(ActivityGames, EveryFinishedStageIsLetGo) {
    for (const char* name : {"GameTamiro03_03", "GameTamiro03_04", "GameTamiro03_07", "GameTamiro03_11"}) {
        ActivityGame* game = launch(name);
        ASSERT_NE(game, nullptr);
        pastOpening();
        for (int stage = 1; stage < game->getStageCount(); ++stage) {
            RefPtr<Node> old = game->contentLayer(stage - 1);
            ASSERT_TRUE(old) << game->getTypeName() << " stage " << stage - 1;
            toStage(game, stage);
            run->step(1);  // the frame's deferred releases
            EXPECT_EQ(old->getParent(), nullptr);
            EXPECT_EQ(old->getReferenceCount(), 1u)
                << game->getTypeName() << " still holds stage " << stage - 1;
        }
    }
}

// Fault case: a report that comes again (a stage with play of its own may finish twice) moves on once, and
// the ending comes once.
TEST_F(ActivityGames, AReportRepeatedBeforeTheNextStageStartsIsIgnored) {
    ActivityGame* game = launch("GameTamiro03_07");
    ASSERT_NE(game, nullptr);
    run->advance(2.5);
    GameFormatLayer* first = game->activityLayer();
    game->endFormat(first);
    game->endFormat(first);
    EXPECT_EQ(game->getStage(), 1);
    run->advance(1.0);
    game->endFormat(game->activityLayer());  // the next stage is still sliding in
    run->advance(kChangeTime);
    EXPECT_EQ(game->getStage(), 1);
    EXPECT_EQ(traced("game.stage.start").size(), 1u);

    toStage(game, GameTamiro03_07::kStickers);
    GameFormatLayer* last = game->activityLayer();
    game->endFormat(last);
    game->endFormat(last);
    run->advance(1.5);
    int endings = 0;
    for (Node* child : game->getChildren()) endings += child->getTag() == 789;
    EXPECT_EQ(endings, 1);
    run->advance(3);
    EXPECT_EQ(soundsOf("game_Tamiro03_07/narr_ed.mp3").size(), 1u);
}

// --- the forest adventure: five activities, each with the game's narration and a shared instruction ------

TEST_F(ActivityGames, ALostDifferenceAttemptStartsAgainInsideItsStageUnseenByTheForestGame) {
    ActivityGame* game = launch("GameTamiro03_11");
    ASSERT_NE(game, nullptr);
    toStage(game, GameTamiro03_11::kDifferences);
    auto* differences = dynamic_cast<FindWrongLayer*>(game->activityLayer());
    ASSERT_NE(differences, nullptr);
    EXPECT_TRUE(differences->isPlayEnabled()) << "the attempt runs while the narration plays";
    const auto narrations = soundsOf("game_Tamiro03_11/narr_4.mp3");
    ASSERT_EQ(narrations.size(), 1u);
    const size_t reports = traced("game.endFormat").size();

    run->tap({127, 614 - 52});  // one difference found, then the clock runs out
    EXPECT_EQ(differences->getCount(), 1);
    run->advance(FindWrongLayer::kAttemptTime + 5);
    EXPECT_EQ(game->getStage(), GameTamiro03_11::kDifferences);
    EXPECT_EQ(game->activityLayer(), differences) << "the same activity, started afresh";
    EXPECT_EQ(differences->getCount(), 0);
    EXPECT_TRUE(differences->isPlayEnabled());
    EXPECT_EQ(traced("game.endFormat").size(), reports) << "the game heard nothing of the loss";
    EXPECT_EQ(soundsOf("game_Tamiro03_11/narr_4.mp3").size(), 1u) << "no narration again";

    for (const Vec2 c :
         {Vec2{127, 562}, Vec2{276, 476}, Vec2{419, 421}, Vec2{210, 322}, Vec2{247, 211}, Vec2{54, 274}})
        run->tap(c);
    run->advance(3.2);  // 1 s pause, then the 2 s end sequence reports
    EXPECT_EQ(game->getStage(), GameTamiro03_11::kHidden);
}

TEST_F(ActivityGames, TheForestColouringIsDoneAfterAHundredAndFiveOfItsTargets) {
    ActivityGame* game = launch("GameTamiro03_11");
    ASSERT_NE(game, nullptr);
    toStage(game, GameTamiro03_11::kColouring);
    auto* sketch = dynamic_cast<SketchLayer*>(game->activityLayer());
    ASSERT_NE(sketch, nullptr);
    ASSERT_EQ(sketch->getTargets().size(), 115u);
    EXPECT_EQ(sketch->getGoalCount(), 105);
    EXPECT_GE(colourUntilComplete(sketch), 105);
    EXPECT_FALSE(sketch->isPlayEnabled());
    EXPECT_GE(sketch->getTargets().size(), 1u) << "some targets are left untouched";
    EXPECT_LE(sketch->getTargets().size(), 10u);
    run->advance(3.2);  // 1 s pause, then the 2 s end sequence reports
    EXPECT_EQ(game->getStage(), GameTamiro03_11::kStickers);
}

// A quick child finds the six differences while the stage's two narration files still play; the next
// stage's pair must not be spoken over what is left of them.
TEST_F(ActivityGames, TheForestsNextNarrationEndsWhatIsLeftOfTheDifferencesOne) {
    ActivityGame* game = launch("GameTamiro03_11");
    ASSERT_NE(game, nullptr);
    toStage(game, GameTamiro03_11::kDifferences);
    ASSERT_EQ(soundsOf("game_Tamiro03_11/narr_4.mp3").size(), 1u);
    for (const Vec2 c :
         {Vec2{127, 562}, Vec2{276, 476}, Vec2{419, 421}, Vec2{210, 322}, Vec2{247, 211}, Vec2{54, 274}})
        run->tap(c);
    while (soundsOf("game_Tamiro03_11/narr_5.mp3").empty() && now() < 60) run->step();
    ASSERT_EQ(game->getStage(), GameTamiro03_11::kHidden);
    ASSERT_EQ(soundsOf("sound/narr/wrong.mp3").size(), 1u) << "the instruction was still playing: the case";
    std::vector<std::string> voices;
    for (const SoundRecord& s : liveSounds()) voices.push_back(s.file);
    EXPECT_EQ(voices, std::vector<std::string>{"game_Tamiro03_11/narr_5.mp3"});
    while (soundsOf("sound/narr/hidden.mp3").empty() && now() < 90) run->step();
    voices.clear();
    for (const SoundRecord& s : liveSounds()) voices.push_back(s.file);
    EXPECT_EQ(voices, std::vector<std::string>{"sound/narr/hidden.mp3"});
}

// Each stage starts with two files: the game's numbered narration, then the shared instruction under
// "sound/narr/" (never the layers' own spoken instructions).
TEST_F(ActivityGames, EveryForestStageIsAnnouncedByItsNarrationAndTheSharedInstruction) {
    ActivityGame* game = launch("GameTamiro03_11");
    ASSERT_NE(game, nullptr);
    const char* const instructions[] = {"jigsaw", "sketch", "sticker", "wrong", "hidden"};
    ASSERT_EQ(std::size(instructions), size_t(GameTamiro03_11::kStages));
    for (int stage = 0; stage < GameTamiro03_11::kStages; ++stage) {
        toStage(game, stage);
        if (stage == 0) run->advance(2.1);  // the first list waits 2 s
        ASSERT_EQ(narrCnt, 2) << "stage " << stage;
        EXPECT_EQ(narrPath[0], "game_Tamiro03_11/narr_" + std::to_string(stage + 1) + ".mp3");
        EXPECT_EQ(narrPath[1], std::string("sound/narr/") + instructions[stage] + ".mp3");
        EXPECT_EQ(soundsOf(narrPath[0]).size(), 1u);
    }
    for (const std::string& f : soundFiles())
        EXPECT_EQ(f.find("minigame_assets/sound/narr/"), std::string::npos) << f;
}

}  // namespace
