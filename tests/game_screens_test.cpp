// The framework's screens drawn on offscreen GL: the opening with its
// caption, the countdown, the pause menu and the ending. Each test checks a
// few pixels that only a right picture has and leaves a PNG in
// <build>/render-output for a person to look at.

#include "engine/render/OffscreenContext.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;
using rendertest::near;
using rendertest::Picture;

namespace {

const Color3B kBackground{40, 120, 200};

class GameScreens : public rendertest::WithOffscreenGL<GameFixture> {
protected:
    /// A game of the generated tree's folder (its real pictures and captions) over a plain background.
    TestGameScene* start(TestGameOptions options) {
        options.gamePath = "game_Tamiro03_04/";
        TestGameScene* game = startGame(options);
        if (game) game->addChild(LayerColor::create(Color4B{kBackground, 255}), -1);
        return game;
    }
    Picture shoot(const std::string& name) { return screen("game_" + name); }
    /// Pixels of rect (design coordinates) that are close to colour.
    static int count(const Picture& p, const Rect& rect, const Color4B& colour, int tolerance = 24) {
        return rendertest::countNear(p, rect, colour, tolerance);
    }
};

const Color4B kWhite{255, 255, 255, 255};
const Color4B kBlack{0, 0, 0, 255};

TEST_F(GameScreens, OpeningWithCaption) {
    TestGameOptions options;
    options.withPicture = true;
    TestGameScene* game = start(options);
    ASSERT_NE(game, nullptr);
    run->advance(1.2);  // cover gone, picture in
    const Picture p = shoot("opening");
    const Rect band{212, 50, 600, 60};                               // the caption's line around y = 80
    EXPECT_GT(count(p, band, kWhite), 300);                          // glyph fill
    EXPECT_GT(count(p, band, kBlack), 300);                          // outline
    EXPECT_LT(count(p, Rect{100, 300, 824, 200}, kBlack, 8), 1000);  // the picture shows above it
}

TEST_F(GameScreens, Countdown) {
    TestGameOptions options;
    options.countdown = true;
    TestGameScene* game = start(options);
    ASSERT_NE(game, nullptr);
    run->advance(3.2);  // the black fade is gone; "1" shrinks, "GO" waits
    const Picture p = shoot("countdown");
    const Color4B background{kBackground, 255};
    EXPECT_LT(count(p, Rect{462, 257, 100, 100}, background, 8), 5000);  // a digit over the centre
    EXPECT_GT(count(p, Rect{20, 20, 100, 100}, background, 8), 9000);    // the game around it
}

TEST_F(GameScreens, PauseMenu) {
    TestGameScene* game = start({});
    ASSERT_NE(game, nullptr);
    run->advance(3.2);
    run->tap({984, 574});
    ASSERT_TRUE(game->isPaused);
    const Picture p = shoot("pause");
    // 150 of 255 black over the background outside the box.
    const Color4B dimmed{uint8_t(kBackground.r * 105 / 255), uint8_t(kBackground.g * 105 / 255),
                         uint8_t(kBackground.b * 105 / 255), 255};
    EXPECT_TRUE(near(p.at(30, 30), dimmed, 3)) << rendertest::str(p.at(30, 30));
    EXPECT_FALSE(near(p.at(512, 307), dimmed, 10));  // the box
}

TEST_F(GameScreens, Ending) {
    TestGameScene* game = start({});
    ASSERT_NE(game, nullptr);
    run->advance(3.2);
    game->finish();
    run->advance(1.2);
    const Picture p = shoot("ending");
    const Rect band{262, 50, 500, 60};
    EXPECT_GT(count(p, band, kWhite), 300);
    EXPECT_GT(count(p, band, kBlack), 300);
    // The opaque ending layer and its picture cover the game completely.
    EXPECT_EQ(count(p, Rect{0, 0, 1024, 614}, Color4B{kBackground, 255}, 4), 0);
}

}  // namespace
