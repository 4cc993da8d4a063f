// The game scene's base initialisation: fields, data file, shared atlases,
// option button and the star-burst animation; the star burst itself; and the
// narration list the games play their spoken lines through.

#include <cstring>

#include "Classes/game/Narration.h"
#include "engine/action/Animate.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

// The suite adds nothing to the shared fixture. The class gives these tests their name and lets
// NewerList build a parameterised suite on the same setup.
class GameBase : public GameFixture {};

TEST_F(GameBase, InitResetsFieldsLogsAndBuildsTheOptionButton) {
    TestGameOptions options;
    options.earlyNarrationCount = 2;  // set before the base initialisation: lost
    TestGameScene* game = startGame(options);
    ASSERT_NE(game, nullptr);
    // The option asked for 2 before the base initialisation ran, so reading -1 here shows that the
    // initialisation overwrote the value rather than keeping one already set.
    EXPECT_EQ(game->opNarrationCount, -1);
    EXPECT_EQ(game->edNarrationCount, -1);
    EXPECT_FALSE(game->isPaused || game->isEnding || game->isLeaving || game->isTapEnabled ||
                 game->isPauseByBackKey || game->hasStartCountdown);
    EXPECT_EQ(game->visibleSize.width, 1024);
    EXPECT_EQ(game->visibleSize.height, 614);
    EXPECT_EQ(logsWith("gamePath===game_test/"), 1);
    EXPECT_EQ(logsWith(std::string("_opText = ") + GameAssets::kOpText), 1);
    EXPECT_EQ(logsWith(std::string("_edText = ") + GameAssets::kEdText), 1);

    Menu* option = game->optionMenu;
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->getParent(), game);
    EXPECT_EQ(option->getLocalZOrder(), 10);
    EXPECT_EQ(option->getPosition(), (Vec2{0, 0}));
    ASSERT_EQ(option->getChildrenCount(), 1u);
    Node* button = option->getChildren()[0];
    EXPECT_STREQ(button->getTypeName(), "MyMenuItem");
    // The button sits 40 in from the right and top edges of the visible area: 1024 - 40 = 984 and
    // 614 - 40 = 574. A change to the visible size moves it too.
    EXPECT_EQ(button->getPosition(), (Vec2{984, 574}));
    EXPECT_TRUE(option->isEnabled());  // no picture: the game has begun

    Animation* burst = AnimationCache::getInstance().getAnimation("effect_anim");
    ASSERT_NE(burst, nullptr);
    ASSERT_EQ(burst->getFrames().size(), 10u);
    // Frames are compared by pointer, so the animation must hold the very frames the cache hands
    // out, in number order, and not copies of them.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(burst->getFrames()[i]->getSpriteFrame(),
                  SpriteFrameCache::getInstance().findSpriteFrame("effectStar" + std::to_string(i) + ".png"));
    // Ten frames in 0.5 s give each one 0.05 s. The star burst test below takes its times from
    // this.
    EXPECT_FLOAT_EQ(burst->getDuration(), 0.5f);
    EXPECT_EQ(burst->getLoops(), 1);
}

/// levels arrays, one inside the other.
std::string nested(int levels) {
    // Opening brackets first, then as many closing ones: nested(2) gives "[[]]". The count must
    // not be negative, since the cast to size_t would turn it into a huge length.
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

TEST_F(GameBase, DataFileVariants) {
    // Whether a file is written depends on the present flag and not on the text: "missing file"
    // and "empty file" both carry an empty json and differ only in that flag.
    struct Case {
        const char* name;
        std::string json;  // null: no file at all
        bool present;
        std::string op;
        std::string ed;
    };
    // In the case at the limit, the 63 arrays lie inside the outer object, so the deepest bracket
    // is at level 64 and the captions are still read. The NUL cases add '\0' as a separate
    // character because a plain literal turned into a string would end there.
    const Case cases[] = {
        {"plain", R"({"opText":"가","edText":"나"})", true, "가", "나"},
        {"other order, extra members", R"({"x":1,"edText":"나","more":{"opText":"no"},"opText":"가"})", true,
         "가", "나"},
        {"missing file", "", false, "", ""},
        {"not JSON", "{\"opText\": \"가\",", true, "", ""},
        {"top level array", R"(["opText","가"])", true, "", ""},
        {"non-string values", R"({"opText":3,"edText":null})", true, "", ""},
        {"one member only", R"({"edText":"나"})", true, "", "나"},
        {"empty file", "", true, "", ""},
        {"text ends at the first NUL", std::string(R"({"opText":"가","edText":"나"})") + '\0' + "garbage",
         true, "가", "나"},
        {"NUL inside the document", std::string(R"({"opText":"가")") + '\0' + R"(,"edText":"나"})", true, "",
         ""},
        // A file can nest as deep as a reply can; past that it is refused whole before it is parsed.
        {"nested to the limit", R"({"opText":"가","edText":"나","x":)" + nested(63) + "}", true, "가", "나"},
        {"nested 100,000 levels", R"({"opText":"가","edText":"나","x":)" + nested(100000) + "}", true, "", ""},
        {"brackets inside a text do not count", R"({"opText":")" + std::string(100, '[') + R"(","edText":"나"})",
         true, std::string(100, '['), "나"},
    };
    // Each case gets a folder of its own, game_case0/, game_case1/ and so on, so a case that
    // writes no file cannot pick up the one an earlier case left behind.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGameOptions options;
        options.gamePath = "game_case" + std::to_string(n++) + "/";
        if (c.present) assets->write(options.gamePath + "strings.json", c.json);
        TestGameScene* game = TestGameScene::create(options);
        ASSERT_NE(game, nullptr);  // a bad data file never stops the game
        EXPECT_EQ(game->opText, c.op);
        EXPECT_EQ(game->edText, c.ed);
        // Whatever the file held, the game must have begun exactly once; a refused file costs the
        // captions and nothing else.
        EXPECT_EQ(game->gameBegins, 1);
    }
}

TEST_F(GameBase, EachGameReadsItsOwnDataFile) {
    assets->write("game_a/strings.json", R"({"opText":"A op","edText":"A ed"})");
    assets->write("game_b/strings.json", R"({"opText":"B op"})");
    TestGameOptions a, b;
    a.gamePath = "game_a/";
    b.gamePath = "game_b/";
    TestGameScene* first = TestGameScene::create(a);
    TestGameScene* second = TestGameScene::create(b);
    ASSERT_TRUE(first && second);
    // Checked only after the second game has been created, so captions kept in shared state would
    // show up here as "B op".
    EXPECT_EQ(first->opText, "A op");
    EXPECT_EQ(second->opText, "B op");
    EXPECT_EQ(second->edText, "");  // nothing carried over from the game before
}

// --- star burst -------------------------------------------------------------------------------

std::vector<Sprite*> bursts(Node* game) {
    // A burst is told from the game's other children by its z-order of 98 together with being a
    // Sprite. The result keeps the order of the child list, which the star burst test relies on
    // when it matches sprites to points by index.
    std::vector<Sprite*> out;
    for (Node* child : game->getChildren())
        if (child->getLocalZOrder() == 98)
            if (auto* s = dynamic_cast<Sprite*>(child)) out.push_back(s);
    return out;
}

TEST_F(GameBase, StarBurstsOverlapPlayTheirFramesAndGo) {
    TestGameScene* game = startGame();
    const Vec2 points[] = {{300, 200}, {300, 200}, {-50, 900}};  // the last lies off screen
    for (const Vec2& p : points) game->showEffect(p);
    std::vector<Sprite*> shown = bursts(game);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->getPosition(), points[i]);
        EXPECT_FLOAT_EQ(shown[i]->getScaleX(), 1.2f);
        EXPECT_FLOAT_EQ(shown[i]->getScaleY(), 1.2f);
    }
    run->step(1);
    EXPECT_EQ(shown[0]->getSpriteFrame(), SpriteFrameCache::getInstance().findSpriteFrame("effectStar0.png"));
    // At 0.05 s a frame, frame 5 is due from 0.25 s to 0.30 s. The single step before this carries
    // the clock just past the start of that span.
    run->advance(0.25);
    EXPECT_EQ(shown[1]->getSpriteFrame(), SpriteFrameCache::getInstance().findSpriteFrame("effectStar5.png"));
    // About 0.45 s in, the last frame is showing and all three sprites must still be there. The
    // next 0.1 s passes the 0.5 s end, when each must have removed itself.
    run->advance(0.2);
    EXPECT_EQ(bursts(game).size(), 3u);
    run->advance(0.1);
    EXPECT_TRUE(bursts(game).empty());
}

TEST_F(GameBase, NarrationListLongerThanItsSlotsIsCut) {
    TestGameScene* game = startGame();
    std::string files[12];
    for (int i = 0; i < 12; ++i) files[i] = "game_test/narr_op_2.mp3";  // 0.25 s each
    game->playEffects(files, 12);
    EXPECT_EQ(logsWith("cut to 10"), 1);
    // Ten files of 0.25 s need about 2.5 s and twelve would need about 3 s, so after 4 s a file
    // beyond the tenth slot would have been heard.
    run->advance(4.0);
    EXPECT_EQ(soundsOf("game_test/narr_op_2.mp3").size(), 10u);
    EXPECT_EQ(logsWith("path[9] === game_test/narr_op_2.mp3"), 1);
    EXPECT_EQ(logsWith("path[10]"), 0);
}

TEST_F(GameBase, DelayedListIsCopiedAtOnceAndPlaysInOrder) {
    TestGameScene* game = startGame();
    std::string list[] = {"game_test/narr_op.mp3", "game_test/narr_ed_2.mp3"};
    game->playEffectsDelayed(list, 2, 2.0f);
    list[0] = list[1] = "changed.mp3";  // the caller's array may go away at once
    // Read before any time passes, so the copy must be made during the call itself and not when
    // the delay runs out.
    EXPECT_EQ(narrPath[0], "game_test/narr_op.mp3");
    run->advance(1.9);
    EXPECT_TRUE(soundFiles().empty());
    // The clock goes from 1.9 s to 2.05 s, so the two checks close in on the 2 s delay from both
    // sides.
    run->advance(0.15);
    ASSERT_EQ(soundsOf("game_test/narr_op.mp3").size(), 1u);
    const double first = soundsOf("game_test/narr_op.mp3")[0].startedAt;
    run->advance(1.5);
    ASSERT_EQ(soundsOf("game_test/narr_ed_2.mp3").size(), 1u);
    EXPECT_NEAR(soundsOf("game_test/narr_ed_2.mp3")[0].startedAt - first, 1.0, 0.05);
    EXPECT_EQ(narrCnt, 2);
    EXPECT_EQ(narrIdx, 2);  // the list ended after its two files
    EXPECT_EQ(soundFiles().size(), 2u);
}

// A newer list ends what is left of an older one: the file playing stops and the rest is dropped, so two
// voices never speak at once. A delayed list is a newer one from when it is written into the slots.
class NewerList : public GameBase, public ::testing::WithParamInterface<bool> {};

TEST_P(NewerList, EndsWhatIsLeftOfAnOlderOne) {
    const bool delayed = GetParam();
    const std::string first[] = {"game_test/narr_op.mp3", "game_test/narr_op_2.mp3"};
    const std::string second[] = {"game_test/narr_ed.mp3", "game_test/narr_ed_2.mp3"};
    TestGameScene* game = startGame();
    game->playEffects(first, 2);
    run->advance(0.1);
    ASSERT_EQ(soundsOf("game_test/narr_op.mp3").size(), 1u);
    if (delayed)
        game->playEffectsDelayed(second, 2, 0.5f);
    else
        game->playEffects(second, 2);
    // No time has passed since the newer list was given, so the call itself must stop the old
    // voice, even when the new list is still 0.5 s from its first sound.
    EXPECT_FALSE(soundsOf("game_test/narr_op.mp3")[0].playing) << "the file playing stops at once";
    // Each wait is just long enough for the new list's first file to start: 0.6 s covers the 0.5 s
    // delay, and 0.05 s is enough without one.
    run->advance(delayed ? 0.6 : 0.05);
    ASSERT_EQ(soundsOf("game_test/narr_ed.mp3").size(), 1u);
    ASSERT_EQ(liveSounds().size(), 1u) << "one voice at a time";
    EXPECT_EQ(liveSounds()[0].file, "game_test/narr_ed.mp3");
    run->advance(3.0);
    EXPECT_TRUE(soundsOf("game_test/narr_op_2.mp3").empty()) << "the rest of the older list is dropped";
    EXPECT_EQ(soundsOf("game_test/narr_ed_2.mp3").size(), 1u) << "the newer list plays on to its end";
    EXPECT_EQ(narrIdx, 2);
}

// Bool() runs the test twice, with false for playEffects and true for playEffectsDelayed.
INSTANTIATE_TEST_SUITE_P(AtOnceOrDelayed, NewerList, ::testing::Bool());

// The second file can be played, so its silence shows that a failed start ends the whole list
// instead of skipping to the next entry.
TEST_F(GameBase, ListOfAMissingFileStops) {
    TestGameScene* game = startGame();
    const std::string list[] = {"game_test/nothing.mp3", "game_test/narr_op.mp3"};
    game->playEffects(list, 2);
    run->advance(1.0);
    EXPECT_TRUE(soundsOf("game_test/narr_op.mp3").empty());
    EXPECT_EQ(traced("sound.play").size(), 1u);  // the failed start is all there was
}

}  // namespace
