// The opening: picture, caption, music and narration, the tap enabled after
// 3 s, the fade into the game (3 s in the seasonal variant), the countdown,
// and a game without a picture that begins during its own creation.

#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

constexpr double kTolerance = 0.05;  // a few frames
// Half of the 1024 x 614 tap area, so it serves both as the place to tap and as the position
// expected of centred nodes.
const Vec2 kCentre{512, 307};

// Only direct children are searched, in the order the parent holds them. The tests know nodes by
// their layer: 99 is the opening or the black fade, 100 the cover, 101 the pause menu. The
// pointers are plain, so one must not be used after its node has left the scene.
std::vector<Node*> childrenAtZ(Node* parent, int z) {
    std::vector<Node*> out;
    for (Node* child : parent->getChildren())
        if (child->getLocalZOrder() == z) out.push_back(child);
    return out;
}

// The cast passes over children that are not sprites. A null result is also how the countdown test
// sees that a digit has removed itself.
Sprite* spriteOfFrame(Node* parent, const std::string& frame) {
    for (Node* child : parent->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child); s && s->getResourceName() == frame) return s;
    return nullptr;
}

class GameOpening : public GameFixture {
protected:
    // The options are a copy, so setting withPicture here leaves the caller's object as it was.
    TestGameScene* startWithPicture(TestGameOptions options = {}) {
        options.withPicture = true;
        return startGame(options);
    }
    void checkTap(bool seasonal);
    /// Steps on to t seconds after the runner started.
    void at(double t) { run->advance(t - run->elapsed()); }
};

TEST_F(GameOpening, PictureCaptionMusicAndCover) {
    TestGameScene* game = startWithPicture();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->gameBegins, 0);
    EXPECT_FALSE(game->optionMenu->isEnabled());
    ASSERT_FALSE(musicFiles.empty());
    EXPECT_EQ(musicFiles.back(), "sound/game_intro.mp3");

    std::vector<Node*> cover = childrenAtZ(game, 100);
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_STREQ(cover[0]->getTypeName(), "LayerColor");
    // A fade of 1 s loses 255 steps, so a limit of 240 allows for about 0.06 s of frames already
    // run.
    EXPECT_GT(cover[0]->getOpacity(), 240);

    Node* opening = game->openingLayer;
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->getParent(), game);
    EXPECT_EQ(opening->getLocalZOrder(), 99);
    EXPECT_EQ(opening->getOpacity(), 255);

    auto* tapMenu = dynamic_cast<Menu*>(opening->getChildByTag(10));
    ASSERT_NE(tapMenu, nullptr);
    // Order 3 puts the menu above the picture at 0 and the caption at 1.
    EXPECT_EQ(tapMenu->getLocalZOrder(), 3);
    ASSERT_EQ(tapMenu->getChildrenCount(), 1u);
    auto* tap = dynamic_cast<MenuItem*>(tapMenu->getChildren()[0]);
    ASSERT_NE(tap, nullptr);
    // With this size and centre the item covers the whole design area, so a tap at any point of it
    // counts.
    EXPECT_EQ(tap->getContentSize(), (Size{1024, 614}));
    EXPECT_EQ(tap->getPosition(), kCentre);
    EXPECT_FALSE(tap->isEnabled());

    std::vector<Node*> pictures = childrenAtZ(opening, 0);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->getAnchorPoint(), (Vec2{0, 0}));
    EXPECT_EQ(pictures[0]->getPosition(), (Vec2{0, 0}));
    std::vector<Node*> captions = childrenAtZ(opening, 1);
    ASSERT_EQ(captions.size(), 1u);
    auto* caption = dynamic_cast<Label*>(captions[0]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), GameAssets::kOpText);
    EXPECT_EQ(caption->getPosition(), (Vec2{512, 80}));
    EXPECT_EQ(caption->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_TRUE(caption->isOutlineEnabled());
    EXPECT_TRUE(caption->isShadowEnabled());
    EXPECT_LE(caption->getContentSize().width, 1024.f);  // the long caption wraps inside the screen
    EXPECT_GT(caption->getStringNumLines(), 1);

    run->advance(1.05);
    EXPECT_TRUE(childrenAtZ(game, 100).empty());  // the cover faded out in 1 s and went
}

// Both variants share one timeline: two taps that come too early, one after 3 s, then the start of
// the game. An ASSERT that fails in here leaves only this helper, not the calling test.
void GameOpening::checkTap(bool seasonal) {
    // The key has to be stored before the scene is created, because the opening music already
    // depends on it.
    if (seasonal) UserDefault::getInstance()->setStringForKey("gameKey", "christmasNilo");
    TestGameScene* game = startWithPicture();
    EXPECT_EQ(musicFiles.back(), seasonal ? "game_test/bgm_op.mp3" : "sound/game_intro.mp3");

    run->advance(0.5);
    run->tap(kCentre);
    run->advance(2.3);  // 2.9 s
    // The second early tap falls just short of the 3 s limit. Neither may leave a trace: no start,
    // no tap sound, and the opening still there. The next 0.15 s then cross the limit.
    run->tap(kCentre);
    EXPECT_EQ(game->gameBegins, 0);
    EXPECT_FALSE(game->isTapEnabled);
    EXPECT_NE(game->openingLayer, nullptr);
    EXPECT_TRUE(soundsOf("sound/game_base_5.mp3").empty());

    run->advance(0.15);
    EXPECT_TRUE(game->isTapEnabled);
    // Gives the tap something to stop. The tap has to silence the old sounds before it starts its
    // own, or its own would be cut off too.
    const int voice = AudioPlayer::play2d("game_test/narr_op.mp3", true);  // still sounding at the tap
    run->tap(kCentre);
    ASSERT_EQ(soundsOf("sound/game_base_5.mp3").size(), 1u);
    EXPECT_TRUE(soundsOf("sound/game_base_5.mp3")[0].playing) << "the tap's own sound is heard";
    EXPECT_EQ(AudioPlayer::getState(voice), AudioPlayer::State::Invalid);  // what sounded before stops
    // The plain variant drops the layer within the tap, while the seasonal one keeps it for the
    // fade.
    EXPECT_EQ(game->openingLayer == nullptr, !seasonal);
    EXPECT_EQ(game->gameBegins, seasonal ? 0 : 1);
    if (seasonal) {
        // 2.9 s after the tap is still too early; 0.15 s more makes 3.05 s and passes the end of
        // the fade.
        run->advance(2.9);
        EXPECT_EQ(game->gameBegins, 0);
        run->advance(0.15);
    }
    EXPECT_EQ(game->gameBegins, 1);
    EXPECT_TRUE(game->runningAtGameBegin);
    EXPECT_EQ(game->openingLayer, nullptr);
    EXPECT_TRUE(game->optionMenu->isEnabled());
    EXPECT_EQ(musicFiles.back(), seasonal ? "game_test/bgm_main.mp3" : "sound/play0.mp3");
}

TEST_F(GameOpening, TapWaitsThreeSecondsThenStartsTheGameAtOnce) {
    checkTap(false);
}

TEST_F(GameOpening, SeasonalTapFadesThreeSecondsFirst) {
    checkTap(true);
}

TEST_F(GameOpening, WithoutPictureTheGameBeginsDuringCreation) {
    // Calls create directly instead of startGame, so that the state can be checked before
    // startInScene puts the game into a running scene.
    TestGameScene* game = TestGameScene::create({});
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->gameBegins, 1);
    EXPECT_FALSE(game->runningAtGameBegin);
    EXPECT_TRUE(game->optionMenu->isEnabled());
    EXPECT_EQ(game->openingLayer, nullptr);
    ASSERT_FALSE(musicFiles.empty());
    EXPECT_EQ(musicFiles.back(), "sound/play0.mp3");

    startInScene(game);
    std::vector<Node*> fade = childrenAtZ(game, 99);
    ASSERT_EQ(fade.size(), 1u);  // black, fading out over 3 s
    EXPECT_GT(fade[0]->getOpacity(), 240);
    run->advance(1.5);
    // Half of the 3 s fade leaves 255 * 0.5 = 127.5.
    EXPECT_NEAR(fade[0]->getOpacity(), 128, 10);
    run->advance(1.55);
    EXPECT_TRUE(childrenAtZ(game, 99).empty());
    // About 3.05 s at 60 frames a second give some 183 updates, so 150 leaves room.
    EXPECT_GT(game->updates, 150);
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3").empty());  // no opening, no opening narration
}

TEST_F(GameOpening, Countdown) {
    TestGameOptions options;
    options.countdown = true;
    TestGameScene* game = startGame(options);
    EXPECT_EQ(soundsOf("sound/game_base_1.mp3").size(), 1u);
    // All the sprites exist from the start at opacity 0, and the loop below checks when each one
    // shows.
    const char* digits[] = {"icon_start_3.png", "icon_start_2.png", "icon_start_1.png"};
    for (const char* frame : digits) {
        Sprite* s = spriteOfFrame(game, frame);
        ASSERT_NE(s, nullptr) << frame;
        EXPECT_EQ(s->getLocalZOrder(), 98);
        EXPECT_EQ(s->getPosition(), kCentre);
        EXPECT_EQ(s->getOpacity(), 0);
    }
    Sprite* start = spriteOfFrame(game, "icon_start_4.png");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getOpacity(), 0);

    // Digit k shows at k + 0.5 s at twice its size, shrinks and fades over 1 s, and goes.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(digits[k]);
        // For k = 0 this is 0.53 s: 0.03 s into the effect the scale is about 1.97 and the opacity
        // about 247. At 1.01 s, just past the middle, they are about 1.49 and 125.
        at(k + 0.5 + 0.03);
        Sprite* s = spriteOfFrame(game, digits[k]);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->getOpacity(), 240);
        EXPECT_NEAR(s->getScaleX(), 2.0, 0.07);
        at(k + 1.0 + 0.01);
        EXPECT_NEAR(s->getOpacity(), 128, 12);
        EXPECT_NEAR(s->getScaleX(), 1.5, 0.05);
        if (k + 1 < 3) {
            EXPECT_EQ(spriteOfFrame(game, digits[k + 1])->getOpacity(), 0);
        }
        at(k + 1.5 + 0.05);
        // Looked up afresh instead of through s, which may no longer exist once the digit has been
        // removed.
        EXPECT_EQ(spriteOfFrame(game, digits[k]), nullptr);
    }
    at(3.53);
    EXPECT_EQ(start->getOpacity(), 255);
    at(4.05);
    EXPECT_NEAR(start->getScaleX(), 1.2, 0.01);
    // Counted from 4.0 s, 1.5 s end at 5.5 s; the two checks enclose that moment by 0.05 s on
    // either side.
    at(5.45);
    EXPECT_NE(spriteOfFrame(game, "icon_start_4.png"), nullptr);  // stays 1.5 s
    at(5.55);
    EXPECT_EQ(spriteOfFrame(game, "icon_start_4.png"), nullptr);
}

TEST_F(GameOpening, NarrationFilesPlayInOrder) {
    struct Case {
        const char* name;
        // With -1 the outcome is the same as with 1: a single file.
        int count;
        bool soundOn;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"default count", -1, true, {"game_test/narr_op.mp3"}},
        {"one", 1, true, {"game_test/narr_op.mp3"}},
        {"two", 2, true, {"game_test/narr_op.mp3", "game_test/narr_op_2.mp3"}},
        {"sound off", 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new runner, so its clock and scene start over.
        run = std::make_unique<HeadlessRunner>();
        Util::getInstance()->isBackSound = c.soundOn;
        // Sounds of earlier cases may still be in the record, so only what is added after this
        // point is compared.
        const size_t before = soundFiles().size();
        TestGameOptions options;
        options.opNarrationCount = c.count;
        startWithPicture(options);
        run->advance(4.0);
        const std::vector<std::string> all = soundFiles();
        const std::vector<std::string> played(all.begin() + long(before), all.end());
        // The whole list is compared, so an extra sound fails as well. With sound off nothing at
        // all may start, and the timing loop below has no rounds.
        EXPECT_EQ(played, c.files);
        // The first starts 1 s into the opening, the second when the first (1 s long) ends.
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_NEAR(soundsOf(c.files[i]).back().startedAt - soundsOf(c.files[0]).back().startedAt,
                        double(i), kTolerance);
        // By 4 s the narration must have run out, not merely have started.
        for (const auto& s : liveSounds()) EXPECT_EQ(s.file.find("narr_"), std::string::npos) << s.file;
    }
}

// A child who has not tapped 3 s after the tap could be taken is shown where to tap: a hand that fades in and
// pulses over the tap area, gone with the tap; nothing else of the opening changes.
TEST_F(GameOpening, AHandPulsesWhereToTapWhenNoTapCameThreeSecondsAfterItCould) {
    TestGameScene* game = startWithPicture();
    Node* opening = game->openingLayer;
    const auto hand = [&] { return spriteOfFrame(opening, "image/game/tap_hint.png"); };
    at(5.95);
    EXPECT_EQ(hand(), nullptr) << "not before 3 s of a tap that could have been taken";
    const size_t children = opening->getChildrenCount();
    at(6.05);
    ASSERT_NE(hand(), nullptr);
    EXPECT_EQ(opening->getChildrenCount(), children + 1) << "the hand is all that is added";
    EXPECT_EQ(hand()->getPosition(), (Vec2{512, 200}));
    EXPECT_LT(hand()->getLocalZOrder(), opening->getChildByTag(10)->getLocalZOrder()) << "under the tap area";
    at(6.6);
    EXPECT_EQ(hand()->getOpacity(), 255);
    const float grown = hand()->getScale();
    at(7.2);
    EXPECT_GT(grown, 1.1f);
    EXPECT_LT(hand()->getScale(), 1.05f) << "it pulses";
    run->tap(kCentre);
    EXPECT_EQ(game->gameBegins, 1);
    EXPECT_EQ(game->openingLayer, nullptr);
}

// The opening's voice over its music: the music steps 8 dB back while the narration (1 s, from 1 s on)
// speaks, and is back 0.3 s after it.
TEST_F(GameOpening, TheMusicStepsBackWhileTheNarrationSpeaks) {
    startWithPicture();
    const auto decibels = [] { return 20 * std::log10(engine::MusicPlayer::getInstance()->getDuckGain()); };
    run->advance(0.9);
    EXPECT_NEAR(decibels(), 0, 0.05) << "before the voice";
    run->advance(0.5);
    EXPECT_NEAR(decibels(), -8, 0.05) << "while it speaks";
    run->advance(0.9);
    EXPECT_NEAR(decibels(), 0, 0.05) << "0.3 s after it ended";
}

TEST_F(GameOpening, BackKeyOpensThePauseMenu) {
    TestGameScene* game = startWithPicture();
    run->advance(0.5);
    run->backKey();
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(game->isPauseByBackKey);
    // Layer 101 lies above the cover at 100, which is still fading out at 0.5 s.
    EXPECT_EQ(childrenAtZ(game, 101).size(), 1u);
}

// The opening behind an open pause menu: its tap, narration and music wait, and the game does not begin.
TEST_F(GameOpening, UnderThePauseMenuTheOpeningTakesNoTap) {
    TestGameScene* game = startWithPicture();
    // The tap is enabled before the pause, so if it is refused later, the menu is the reason and
    // not the 3 s wait.
    run->advance(3.1);  // the tap is enabled
    ASSERT_TRUE(game->isTapEnabled);
    const size_t musicStarted = musicFiles.size();
    run->backKey();
    ASSERT_TRUE(game->isPaused);
    const Vec2 besideTheBox{150, 500};
    run->tap(besideTheBox);
    // Gives a tap that was wrongly accepted time to show its effect.
    run->advance(2.0);
    EXPECT_EQ(game->gameBegins, 0);
    EXPECT_TRUE(soundsOf("sound/game_base_5.mp3").empty());
    EXPECT_EQ(musicFiles.size(), musicStarted);
    EXPECT_NE(game->openingLayer, nullptr);

    // Resumed, the opening is where it was and takes the tap.
    pressPauseButton(game, 2);
    // The same point now works, which shows that its position was not why the first tap failed.
    run->tap(besideTheBox);
    run->step(2);
    EXPECT_EQ(game->gameBegins, 1);
    // Exactly one sound: the tap made under the menu was dropped, not kept for later.
    EXPECT_EQ(soundsOf("sound/game_base_5.mp3").size(), 1u);
}

}  // namespace
