// The pause menu: what it freezes and lets go again, the sound switch and
// its persistence, the back key, and the home button's way out.

#include "Classes/core/AppShell.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

const Vec2 kOptionButton{984, 574};

class GamePause : public GameFixture {
protected:
    static Node* dimLayer(Node* game) { return pauseDim(game); }
    static MyMenuItem* button(Node* game, int i) { return pauseButton(game, i); }
    void press(Node* game, int i) { pressPauseButton(game, i); }
    static std::string shownFrame(MyMenuItem* item) {
        auto* s = dynamic_cast<Sprite*>(item->getNormalImage());
        return s ? s->getResourceName() : "";
    }
};

TEST_F(GamePause, MenuFreezesTheGameAndResumeLetsItGo) {
    TestGameScene* game = startGame();
    run->advance(1.0);
    game->playEffectDelayed("game_test/narr_ed_2.mp3", 1.0f);  // due at 2.0 s
    const std::string list[] = {"game_test/narr_op.mp3"};
    game->playEffects(list, 1);  // 1 s long, until 2.0 s
    run->advance(0.3);
    game->showEffect({200, 200});  // 0.5 s long: caught by the pause
    run->advance(0.2);
    run->tap(kOptionButton);
    ASSERT_TRUE(game->isPaused);
    EXPECT_FALSE(game->isPauseByBackKey);
    EXPECT_FALSE(game->optionMenu->isEnabled());

    Node* dim = dimLayer(game);
    ASSERT_NE(dim, nullptr);
    EXPECT_STREQ(dim->getTypeName(), "LayerColor");
    EXPECT_EQ(dim->getOpacity(), 150);
    auto* box = dynamic_cast<Sprite*>(dim->getChildren()[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getResourceName(), "edit_box.png");
    EXPECT_EQ(box->getPosition(), (Vec2{512, 307}));
    const float b = box->getContentSize().height;
    struct Expected {
        const char* frame;
        Vec2 position;
        float scale;
    };
    const Expected buttons[] = {{"home.png", {59.5f, b / 2}, 1.f},
                                {"edit_1.png", {150.5f, b / 2 - 11.5f}, 1.3f},
                                {"cancel.png", {243.5f, b / 2}, 1.f}};
    for (int i = 0; i < 3; ++i) {
        MyMenuItem* item = button(game, i);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(shownFrame(item), buttons[i].frame);
        EXPECT_EQ(item->getPosition(), buttons[i].position);
        EXPECT_FLOAT_EQ(item->getScaleX(), buttons[i].scale);
    }

    ASSERT_EQ(soundsOf("game_test/narr_op.mp3").size(), 1u);
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3")[0].paused);
    EXPECT_FALSE(traced("music.pause").empty());
    ASSERT_EQ(soundsOf("sound/ui_base_10.mp3").size(), 1u);
    EXPECT_FALSE(soundsOf("sound/ui_base_10.mp3")[0].paused);  // started after the pause: heard

    // Frozen: actions, per-frame updates, the delayed effect, the narration, the burst.
    const Vec2 at = game->marker->getPosition();
    const int updates = game->updates;
    RefPtr<Sprite> burst;  // held, so a fault that lets it finish is reported, not a crash
    for (Node* child : game->getChildren())
        if (child->getLocalZOrder() == 98) burst = dynamic_cast<Sprite*>(child);
    ASSERT_NE(burst, nullptr);
    SpriteFrame* burstFrame = burst->getSpriteFrame();
    run->advance(2.0);
    EXPECT_EQ(game->marker->getPosition(), at);
    EXPECT_EQ(game->updates, updates);
    EXPECT_TRUE(soundsOf("game_test/narr_ed_2.mp3").empty());
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3")[0].playing);
    EXPECT_EQ(burst->getSpriteFrame(), burstFrame);
    run->backKey();  // a second way in while open: nothing more opens
    run->tap(kOptionButton);
    int dims = 0;
    for (Node* child : game->getChildren()) dims += child->getLocalZOrder() == 101;
    EXPECT_EQ(dims, 1);

    press(game, 2);
    EXPECT_FALSE(game->isPaused);
    EXPECT_FALSE(game->isPauseByBackKey);
    EXPECT_TRUE(game->optionMenu->isEnabled());
    EXPECT_EQ(dimLayer(game), nullptr);
    EXPECT_EQ(soundsOf("sound/ui_base_2.mp3").size(), 1u);
    EXPECT_FALSE(soundsOf("game_test/narr_op.mp3")[0].paused);
    EXPECT_FALSE(traced("music.resume").empty());
    run->advance(0.3);
    EXPECT_GT(game->marker->getPosition().x, at.x);
    EXPECT_GT(game->updates, updates);
    EXPECT_TRUE(soundsOf("game_test/narr_ed_2.mp3").empty());  // 0.5 s of its delay were left
    run->advance(0.3);
    EXPECT_EQ(soundsOf("game_test/narr_ed_2.mp3").size(), 1u);
}

// Whatever starts or is made while the menu is open waits for it too, and resume goes on exactly where
// everything stopped: positions, the time left of each action, the place in each sound.
TEST_F(GamePause, WhatStartsUnderTheOpenMenuWaitsAndResumeGoesOnExactly) {
    TestGameScene* game = startGame();
    const std::string list[] = {"game_test/narr_op.mp3"};
    game->playEffects(list, 1);  // 1 s long
    const int narration = soundsOf("game_test/narr_op.mp3")[0].id;
    run->advance(0.4);
    run->tap(kOptionButton);
    const Vec2 at = game->marker->getPosition();
    const float heardFor = AudioPlayer::getCurrentTime(narration);

    game->showEffect({200, 200});  // a burst made under the menu
    RefPtr<Sprite> burst;
    for (Node* child : game->getChildren())
        if (child->getLocalZOrder() == 98) burst = dynamic_cast<Sprite*>(child);
    ASSERT_NE(burst, nullptr);
    SpriteFrame* burstFrame = burst->getSpriteFrame();
    game->playEffectDelayed("sound/ui_base_1.mp3", 0.5f);  // a delayed effect asked for under the menu
    Node* idle = Node::create();                           // a node of the game that starts moving now
    game->addChild(idle);
    idle->runAction(MoveBy::create(1.0f, {60, 0}));
    run->advance(3.0);
    EXPECT_EQ(game->marker->getPosition(), at);
    EXPECT_EQ(idle->getPositionX(), 0);
    EXPECT_EQ(burst->getSpriteFrame(), burstFrame);
    EXPECT_NE(burst->getParent(), nullptr);
    EXPECT_TRUE(soundsOf("sound/ui_base_1.mp3").empty());
    EXPECT_FLOAT_EQ(AudioPlayer::getCurrentTime(narration), heardFor);

    press(game, 2);  // the tap's last frame runs after the resume
    const double resumed = now() - 1.0 / 60;
    EXPECT_NEAR(AudioPlayer::getCurrentTime(narration), heardFor + 1.0 / 60, 1e-4);
    run->advance(0.45);
    EXPECT_TRUE(soundsOf("sound/ui_base_1.mp3").empty());
    EXPECT_NE(burst->getSpriteFrame(), burstFrame);
    run->advance(0.1);
    ASSERT_EQ(soundsOf("sound/ui_base_1.mp3").size(), 1u);
    EXPECT_NEAR(soundsOf("sound/ui_base_1.mp3")[0].startedAt - resumed, 0.5, 2.0 / 60);
    EXPECT_EQ(burst->getParent(), nullptr);  // its 0.5 s ran after the menu closed
    EXPECT_NEAR(idle->getPositionX(), 0.55f * 60, 2);
    EXPECT_NEAR(game->marker->getPositionX() - at.x, 0.55f * 60, 2);  // the game's 60 points a second
    EXPECT_NEAR(AudioPlayer::getCurrentTime(narration), heardFor + 0.55f, 2.0 / 60);
}

TEST_F(GamePause, AResumeDuringTheEndingLeavesTheOptionButtonOff) {
    TestGameScene* game = startGame();
    run->tap(kOptionButton);
    game->finish();  // the ending begins while the menu is open
    press(game, 2);
    EXPECT_FALSE(game->isPaused);
    EXPECT_FALSE(game->optionMenu->isEnabled());
    run->advance(1.0);
    run->tap(kOptionButton);
    EXPECT_FALSE(game->isPaused);  // no second pause menu in the ending
}

// The menu is closed through the handle the game keeps to it, however its nodes are nested: a wrapper put
// between the dim layer and the box leaves no dim over the running game.
TEST_F(GamePause, ResumeClosesTheMenuItOpenedWhateverIsAddedInside) {
    TestGameScene* game = startGame();
    EXPECT_EQ(game->getPauseMenu(), nullptr);
    run->tap(kOptionButton);
    Node* dim = game->getPauseMenu();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getParent(), game);
    MyMenuItem* resume = button(game, 2);
    ASSERT_NE(resume, nullptr);
    RefPtr<Node> box = dim->getChildren()[0];
    Node* wrapper = Node::create();
    box->removeFromParent();
    wrapper->addChild(box.get());
    dim->addChild(wrapper);
    resume->activate();
    EXPECT_FALSE(game->isPaused);
    EXPECT_EQ(game->getPauseMenu(), nullptr);
    for (Node* child : game->getChildren()) EXPECT_NE(child, dim) << "the dim layer is still over the game";
    EXPECT_FALSE(game->isFrozen());
}

TEST_F(GamePause, SoundSwitchWaitsForResumeAndSurvivesARestart) {
    TestGameScene* game = startGame();
    const std::string list[] = {"game_test/narr_op.mp3"};
    game->playEffects(list, 1);
    run->advance(0.2);
    run->tap(kOptionButton);
    press(game, 1);  // off
    Util* util = Util::getInstance();
    EXPECT_FALSE(util->isBackSound);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 0.f);
    EXPECT_EQ(MusicPlayer::getInstance()->getEffectsVolume(), 0.f);
    EXPECT_EQ(shownFrame(button(game, 1)), "edit_1_1.png");
    EXPECT_EQ(soundsOf("sound/ui_base_1.mp3").size(), 1u);  // heard as it was switched off
    press(game, 1);                                         // on again: the paused narration stays paused
    EXPECT_TRUE(util->isBackSound);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 1.f);
    EXPECT_EQ(shownFrame(button(game, 1)), "edit_1.png");
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3")[0].paused);
    press(game, 1);  // and off
    run->advance(1.0);
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3")[0].paused);
    press(game, 2);
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3")[0].paused);  // off: what the menu paused stays silent
    EXPECT_TRUE(soundsOf("sound/ui_base_2.mp3").empty());      // silent now

    const size_t started = soundFiles().size();
    game->playEffect("sound/ui_base_1.mp3");
    game->playNarration("op");
    game->playEffectDelayed("sound/ui_base_1.mp3", 0.1f);
    game->playEffects(list, 1);  // the narration list too
    game->playEffectsDelayed(list, 1, 0.1f);
    run->advance(0.2);
    EXPECT_EQ(soundFiles().size(), started);
    EXPECT_TRUE(MusicPlayer::getInstance()->isBackgroundMusicPlaying());  // music runs on, at volume 0

    // A restart: the store is reopened from its file, the switch read again, the players made afresh.
    UserDefault::destroyInstance();
    audio::shutdown();
    util->isBackSound = true;
    util->init();
    EXPECT_FALSE(util->isBackSound);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 0.f);
    EXPECT_EQ(MusicPlayer::getInstance()->getEffectsVolume(), 0.f);
    run = std::make_unique<HeadlessRunner>();
    TestGameScene* next = startGame();
    const size_t opened = soundsOf("sound/ui_base_10.mp3").size();
    run->tap(kOptionButton);
    EXPECT_EQ(shownFrame(button(next, 1)), "edit_1_1.png");
    EXPECT_EQ(soundsOf("sound/ui_base_10.mp3").size(), opened);
}

// The player the home button shuts down comes back muted while sound is off: the menu's music and the next
// game's are not heard; switched on again, they are.
TEST_F(GamePause, AfterHomeTheMusicStaysMutedWhileSoundIsOff) {
    TestGameScene* game = startGame();
    run->tap(kOptionButton);
    press(game, 1);  // off
    press(game, 0);  // home
    run->advance(3.1);
    ASSERT_EQ(runningLayerType(), "MainScene");
    ASSERT_EQ(musicFiles.back(), "sound/back.mp3");
    EXPECT_NE(traced("music.play").back().find("\"volume\":0,"), std::string::npos)
        << traced("music.play").back();
    EXPECT_EQ(MusicPlayer::getInstance()->getEffectsVolume(), 0.f);

    run = std::make_unique<HeadlessRunner>();
    TestGameScene* next = startGame();
    EXPECT_NE(traced("music.play").back().find("\"volume\":0,"), std::string::npos)
        << traced("music.play").back();
    run->tap(kOptionButton);
    press(next, 1);  // on
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 1.f);
}

// Going to the background and back resumes what going away paused, and nothing the pause menu holds.
TEST_F(GamePause, ForegroundResumesOnlyWhatTheBackgroundPaused) {
    TestGameScene* game = startGame();
    const std::string list[] = {"game_test/narr_op.mp3"};
    game->playEffects(list, 1);
    run->advance(0.2);
    AppShell app;
    auto narrationPaused = [this] { return soundsOf("game_test/narr_op.mp3")[0].paused; };
    MusicPlayer* music = MusicPlayer::getInstance();

    app.applicationDidEnterBackground();
    EXPECT_TRUE(narrationPaused());
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    app.applicationWillEnterForeground();
    EXPECT_FALSE(narrationPaused());
    EXPECT_TRUE(music->isBackgroundMusicPlaying());

    run->tap(kOptionButton);
    ASSERT_EQ(soundsOf("sound/ui_base_10.mp3").size(), 1u);
    app.applicationDidEnterBackground();
    EXPECT_TRUE(soundsOf("sound/ui_base_10.mp3")[0].paused);
    app.applicationWillEnterForeground();
    EXPECT_FALSE(soundsOf("sound/ui_base_10.mp3")[0].paused);  // it was playing when the app went away
    EXPECT_TRUE(narrationPaused());
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    run->advance(1.0);
    EXPECT_TRUE(narrationPaused());
    press(game, 2);
    EXPECT_FALSE(narrationPaused());
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
}

TEST_F(GamePause, BackKeyOpensOnceAndResumeReArmsIt) {
    TestGameScene* game = startGame();
    run->backKey();
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->isPauseByBackKey);
    run->backKey();
    EXPECT_TRUE(game->isPaused);
    press(game, 2);
    EXPECT_FALSE(game->isPaused);
    EXPECT_FALSE(game->isPauseByBackKey);
    run->backKey();
    EXPECT_TRUE(game->isPaused);
}

TEST_F(GamePause, HomeLeavesWithNothingLeftRunningOrSounding) {
    TestGameScene* game = startGame();
    const std::string list[] = {"game_test/narr_op.mp3", "game_test/narr_op_2.mp3"};
    game->playEffects(list, 2);
    game->playEffectDelayed("sound/ui_base_1.mp3", 0.5f);
    run->advance(0.2);
    run->tap(kOptionButton);
    RefPtr<Node> marker = game->marker;
    MyMenuItem* home = button(game, 0);
    ASSERT_NE(home, nullptr);
    RefPtr<MyMenuItem> homeRef = home;
    press(game, 0);
    EXPECT_FALSE(home->isEnabled());
    EXPECT_TRUE(liveSounds().empty());
    EXPECT_FALSE(traced("music.end").empty());  // the music player was shut down
    const Vec2 at = marker->getPosition();
    run->advance(3.1);
    EXPECT_EQ(runningLayerType(), "MainScene");
    EXPECT_EQ(TestGameScene::alive, 0);
    EXPECT_EQ(marker->getPosition(), at);  // unpaused, but its actions were stopped
    for (const SoundRecord& s : liveSounds()) ADD_FAILURE() << "still sounding: " << s.file;
    EXPECT_TRUE(soundsOf("game_test/narr_op_2.mp3").empty());
    EXPECT_TRUE(soundsOf("sound/ui_base_1.mp3").empty());
}

}  // namespace
