// The ending: picture, caption, music and narration, the tap that covers only
// the middle half and waits 3 s, the back key's rules, and the return to a
// new main menu with nothing of the game left running or sounding.

#include "engine/audio/AudioPlayer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

const Vec2 kCentre{512, 307};

Node* childAtZ(Node* parent, int z) {
    for (Node* child : parent->getChildren())
        if (child->getLocalZOrder() == z) return child;
    return nullptr;
}

class GameEnding : public GameFixture {
protected:
    /// A game played for a moment and then ended; with an opening picture its opening is tapped first.
    TestGameScene* endedGame(TestGameOptions options = {}) {
        TestGameScene* game = startGame(options);
        if (options.withPicture) {
            run->advance(3.1);
            run->tap(kCentre);
        }
        run->advance(0.5);
        game->finish();
        return game;
    }
    /// After the ending's 1 s fade and the 3 s transition: the main menu runs and the game is gone.
    void expectBackInTheMenu(double fade = 1.0) {
        run->advance(fade + 3.1);
        EXPECT_EQ(runningLayerType(), "MainScene");
        EXPECT_EQ(TestGameScene::alive, 0);
        for (const SoundRecord& s : liveSounds()) ADD_FAILURE() << "still sounding: " << s.file;
    }
};

TEST_F(GameEnding, PictureCaptionMusicAndNarration) {
    TestGameScene* game = startGame();
    const int loop = AudioPlayer::play2d("game_test/narr_op.mp3", true);  // a game sound still playing
    run->advance(0.5);
    game->finish();
    EXPECT_TRUE(game->isEnding);
    EXPECT_EQ(AudioPlayer::getState(loop), AudioPlayer::State::Invalid);
    EXPECT_FALSE(game->optionMenu->isEnabled());
    EXPECT_EQ(musicFiles.back(), "sound/end.mp3");
    EXPECT_EQ(soundsOf("sound/game_base_4.mp3").size(), 1u);

    Node* ending = game->getChildByTag(789);
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(ending->getLocalZOrder(), 99);
    EXPECT_EQ(ending->getOpacity(), 255);
    auto* picture = dynamic_cast<Sprite*>(childAtZ(ending, 0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getResourceName(), "game_test/ed.jpg");
    EXPECT_EQ(picture->getPosition(), kCentre);
    EXPECT_EQ(picture->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(picture->getOpacity(), 0);
    auto* caption = dynamic_cast<Label*>(ending->getChildByTag(2));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getLocalZOrder(), 1);
    EXPECT_EQ(caption->getString(), GameAssets::kEdText);
    EXPECT_EQ(caption->getPosition(), (Vec2{512, 80}));
    auto* tapMenu = dynamic_cast<Menu*>(childAtZ(ending, 2));
    ASSERT_NE(tapMenu, nullptr);
    ASSERT_EQ(tapMenu->getChildrenCount(), 1u);
    auto* tap = dynamic_cast<MenuItem*>(tapMenu->getChildren()[0]);
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->getContentSize(), (Size{512, 307}));
    EXPECT_EQ(tap->getPosition(), kCentre);
    EXPECT_FALSE(tap->isEnabled());
    Node* spareMenu = ending->getChildByTag(0);
    ASSERT_NE(spareMenu, nullptr);
    EXPECT_STREQ(spareMenu->getTypeName(), "Menu");
    EXPECT_EQ(spareMenu->getLocalZOrder(), 3);
    EXPECT_EQ(spareMenu->getChildrenCount(), 0u);
    Node* spareLayer = ending->getChildByTag(1);
    ASSERT_NE(spareLayer, nullptr);
    EXPECT_STREQ(spareLayer->getTypeName(), "Layer");
    EXPECT_EQ(spareLayer->getLocalZOrder(), 0);

    run->advance(1.05);
    EXPECT_EQ(picture->getOpacity(), 255);
    EXPECT_TRUE(soundsOf("game_test/narr_ed.mp3").empty());
    run->advance(0.5);  // 1.5 s after the ending began
    EXPECT_EQ(soundsOf("game_test/narr_ed.mp3").size(), 1u);
}

TEST_F(GameEnding, MusicAndNarrationVariants) {
    struct Case {
        const char* name;
        bool seasonal;
        int edCount;
        const char* music;
        size_t baseSounds;
        std::vector<std::string> narration;
    };
    const Case cases[] = {
        {"plain, one file", false, -1, "sound/end.mp3", 1, {"game_test/narr_ed.mp3"}},
        {"two files", false, 2, "sound/end.mp3", 1, {"game_test/narr_ed.mp3", "game_test/narr_ed_2.mp3"}},
        {"seasonal", true, 1, "game_test/bgm_ed.mp3", 0, {"game_test/narr_ed.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run = std::make_unique<HeadlessRunner>();
        UserDefault::getInstance()->setStringForKey("gameKey", c.seasonal ? "christmasNilo" : "christmas");
        const size_t base = soundsOf("sound/game_base_4.mp3").size();
        TestGameOptions options;
        options.edNarrationCount = c.edCount;
        TestGameScene* game = endedGame(options);
        EXPECT_EQ(musicFiles.back(), c.music);
        EXPECT_EQ(soundsOf("sound/game_base_4.mp3").size() - base, c.baseSounds);
        run->advance(4.0);
        for (size_t i = 0; i < c.narration.size(); ++i) {
            const std::vector<SoundRecord> played = soundsOf(c.narration[i]);
            ASSERT_FALSE(played.empty()) << c.narration[i];
            EXPECT_NEAR(played.back().startedAt - soundsOf(c.narration[0]).back().startedAt, double(i), 0.05);
        }
        EXPECT_EQ(game->isEnding, true);
    }
}

TEST_F(GameEnding, TapWorksOnlyAfterThreeSecondsAndInTheMiddleHalf) {
    TestGameScene* game = endedGame();
    run->advance(2.0);
    run->tap(kCentre);
    EXPECT_FALSE(game->isLeaving);
    EXPECT_FALSE(game->isTapEnabled);
    run->advance(1.1);
    EXPECT_TRUE(game->isTapEnabled);

    // The area is 512 x 307 around the centre: x 256..768, y 153.5..460.5.
    const Vec2 outside[] = {{10, 10}, {250, 307}, {774, 307}, {512, 148}, {512, 466}, {1000, 600}};
    for (const Vec2& p : outside) {
        run->tap(p);
        EXPECT_FALSE(game->isLeaving) << p.x << "," << p.y;
    }
    RefPtr<Node> marker = game->marker;
    run->tap({262, 160});  // just inside a corner
    EXPECT_TRUE(game->isLeaving);
    Node* black = childAtZ(game, 99);  // the ending layer; the fade layer came after it
    std::vector<Node*> fades;
    for (Node* child : game->getChildren())
        if (child->getLocalZOrder() == 99 && child->getTag() != 789) fades.push_back(child);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_LT(fades[0]->getOpacity(), 20);
    (void)black;

    run->advance(0.9);
    EXPECT_EQ(runningLayerType(), "TestGameScene");
    run->advance(0.2);
    // exitGame: every action of the game stopped, the menu fades in.
    const Vec2 frozen = marker->getPosition();
    run->advance(1.0);
    EXPECT_EQ(marker->getPosition(), frozen);
    expectBackInTheMenu(0);
    // Once the menu has taken over, the caches hold nothing only the game used.
    EXPECT_EQ(SpriteFrameCache::getInstance().findSpriteFrame("option.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance().findSpriteFrame("effectStar0.png"), nullptr);
    EXPECT_EQ(musicFiles.back(), "sound/back.mp3");
}

TEST_F(GameEnding, BackKeyLeavesOnceTheTapIsEnabled) {
    struct Case {
        const char* name;
        bool withPicture;  // its opening tap already enabled the tap flag
        bool leavesAtOnce;
    };
    for (const Case& c : {Case{"opening picture", true, true}, Case{"no opening picture", false, false}}) {
        SCOPED_TRACE(c.name);
        run = std::make_unique<HeadlessRunner>();
        TestGameOptions options;
        options.withPicture = c.withPicture;
        TestGameScene* game = endedGame(options);
        run->advance(0.5);
        run->backKey();
        EXPECT_EQ(game->isLeaving, c.leavesAtOnce);
        EXPECT_FALSE(game->isPaused);  // the back key never opens the pause menu in the ending
        if (!c.leavesAtOnce) {
            run->advance(2.6);  // the tap is enabled 3 s into the ending
            run->backKey();
            EXPECT_TRUE(game->isLeaving);
        }
        run->backKey();  // once leaving, the back key is ignored
        expectBackInTheMenu();
    }
}

TEST_F(GameEnding, WithoutPictureTheGameLeavesAtOnce) {
    TestGameScene* game = startGame();
    run->advance(0.5);
    game->initEndingScene(nullptr, nullptr, "");
    EXPECT_TRUE(game->isEnding);
    EXPECT_EQ(game->getChildByTag(789), nullptr);
    expectBackInTheMenu(0);
}

}  // namespace
