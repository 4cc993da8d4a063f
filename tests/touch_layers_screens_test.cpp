// The touch activities drawn on offscreen GL with the generated pictures of
// the games that use them, at their start, in mid-play and at completion.
// Each shot checks a few pixels only the right picture has and leaves a PNG
// in <build>/render-output for a person to look at.

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/layers/FindHiidenLayer.h"
#include "Classes/layers/FindWrongLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;
using rendertest::near;
using rendertest::Picture;

namespace {

const Color4B kRingGreen{60, 200, 90, 255};
const Color4B kCrossRed{240, 60, 60, 255};

class TouchLayerScreens : public rendertest::WithOffscreenGL<FormatFixture> {
protected:
    Picture shoot(const std::string& name) { return screen("layer_" + name); }
    /// Pixels of rect (design coordinates) within tolerance of colour.
    static int count(const Picture& p, const Rect& rect, const Color4B& colour, int tolerance = 30) {
        return rendertest::countNear(p, rect, colour, tolerance);
    }
    /// The square of half-side half around c, cut to the screen.
    static Rect around(const Vec2& c, float half) {
        const float x0 = std::max(0.f, c.x - half), y0 = std::max(0.f, c.y - half);
        const float x1 = std::min(1024.f, c.x + half), y1 = std::min(614.f, c.y + half);
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(TouchLayerScreens, HiddenObjects) {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile("game_Tamiro03_05/data_item.plist");
    const HitCircle circles[] = {
        {613, 164, 50}, {131, 239, 70}, {87, 483, 50}, {472, 270, 50}, {772, 455, 50}};
    const PointList list = circleNodes(circles);
    const Color4B barColor{71, 122, 243, 255};
    FormatTestGame* game = hostActivity([&]() -> GameFormatLayer* {
        std::vector<Sprite*> objects;
        for (int i = 1; i <= 5; ++i)
            objects.push_back(Sprite::createWithSpriteFrameName("hidden_2_a_" + std::to_string(i) + ".png"));
        return FindHiidenLayer::create(Sprite::create("game_Tamiro03_05/bg_2.jpg"), barColor, objects, list);
    });
    ASSERT_NE(game, nullptr);
    run->advance(3.2);  // the host's black fade is gone

    const Picture start = shoot("hidden_start");
    EXPECT_GT(count(start, Rect{0, 0, 1024, 120}, barColor, 4), 40000);  // the bar, pictures on it
    EXPECT_EQ(count(start, Rect{0, 120, 1024, 494}, kRingGreen, 20), 0);

    run->tap({613, 164});
    run->tap({131, 239});
    run->advance(0.6);
    run->tap({900, 300});  // a miss
    run->advance(0.5);
    const Picture mid = shoot("hidden_mid");
    EXPECT_GT(count(mid, around({613, 164}, 55), kRingGreen), 300);
    EXPECT_GT(count(mid, around({131, 239}, 55), kRingGreen), 300);
    EXPECT_EQ(count(mid, around({472, 270}, 55), kRingGreen, 20), 0);
    EXPECT_GT(count(mid, around({900, 300}, 45), kCrossRed), 300);
    int barRings = 0;  // the two found pictures in the bar carry rings too
    for (const auto& mark : game->activity<FindHiidenLayer>()->getFoundMarks())
        barRings += count(mid, around(mark->getPosition(), 55), kRingGreen) > 300;
    EXPECT_EQ(barRings, 2);

    for (int i : {2, 3, 4}) run->tap({circles[i].x, circles[i].y});
    run->advance(2.4);  // the bar has faded; the end sparkle twinkles
    const Picture done = shoot("hidden_done");
    EXPECT_LT(count(done, Rect{0, 0, 1024, 120}, barColor, 4), 2000);
    for (const HitCircle& c : circles) EXPECT_GT(count(done, around({c.x, c.y}, 55), kRingGreen), 300);
}

}  // namespace

TEST_F(TouchLayerScreens, SpotTheDifference) {
    const HitCircle circles[] = {{127, 562, 50}, {276, 476, 70}, {419, 421, 70},
                                 {210, 322, 50}, {247, 211, 50}, {54, 274, 50}};
    const PointList list = circleNodes(circles);
    FormatTestGame* game = hostActivity(
        [&]() -> GameFormatLayer* {
            return FindWrongLayer::create(Sprite::create("game_Tamiro03_11/wrong_bg_1.jpg"),
                                          Sprite::create("game_Tamiro03_11/wrong_bg_2.jpg"), list);
        },
        [](GameFormatLayer* layer) { static_cast<FindWrongLayer*>(layer)->startFindWrong(); });
    ASSERT_NE(game, nullptr);
    FindWrongLayer* layer = game->activity<FindWrongLayer>();
    ASSERT_NE(layer, nullptr);
    const double started = now();
    const auto until = [&](double t) { run->advance(t - (now() - started)); };
    until(3.2);

    const Picture start = shoot("wrong_start");
    const Color4B counterPink{232, 63, 130, 255};
    EXPECT_GT(count(start, around({224, 58}, 40), counterPink), 300);  // the counter's figure
    EXPECT_LT(count(start, Rect{0, 120, 1024, 494}, kRingGreen, 20), 50);

    run->tap({276, 476});        // left picture
    run->tap({419 + 512, 421});  // right picture
    run->tap({210, 322});
    until(109.5);
    run->tap({480, 200});  // a miss, flashing in the shot
    until(110.3);          // into the warning
    const Picture mid = shoot("wrong_mid");
    for (int i : {1, 2, 3}) {
        EXPECT_GT(count(mid, around({circles[i].x, circles[i].y}, 55), kRingGreen), 300) << i;
        EXPECT_GT(count(mid, around({circles[i].x + 512, circles[i].y}, 55), kRingGreen), 300) << i;
    }
    EXPECT_LT(count(mid, around({127, 560}, 40), kRingGreen, 20), 20);
    EXPECT_GT(count(mid, around({480, 200}, 45), kCrossRed), 300);
    EXPECT_EQ(layer->getCountLabel()->getString(), "3");

    until(120.5);  // the explosion
    shoot("wrong_boom");
    until(123.05);  // black before the new attempt
    const Picture black = shoot("wrong_black");
    EXPECT_GT(count(black, Rect{0, 0, 1024, 614}, Color4B{0, 0, 0, 255}, 40), 600000);  // fading out
    until(124.2);
    ASSERT_TRUE(layer->isPlayEnabled());

    for (const HitCircle& c : circles) run->tap({c.x, c.y});
    run->advance(1.2);
    const Picture done = shoot("wrong_done");
    for (const HitCircle& c : circles) EXPECT_GT(count(done, around({c.x + 512, c.y}, 55), kRingGreen), 200);
}

TEST_F(TouchLayerScreens, Colouring) {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile("game_Tamiro03_05/data_item.plist");
    // The hide-and-seek game's targets (x, y from the top edge) over its drawing.
    const int targets[][2] = {
        {102, 142}, {156, 143}, {79, 192},  {132, 192}, {192, 193}, {104, 239}, {162, 238}, {413, 88},
        {467, 88},  {407, 143}, {461, 139}, {512, 135}, {423, 191}, {484, 188}, {209, 327}, {265, 321},
        {320, 319}, {188, 380}, {243, 374}, {299, 367}, {351, 365}, {216, 425}, {272, 423}, {329, 416},
        {239, 477}, {295, 474}, {414, 288}, {469, 283}, {521, 290}, {403, 341}, {462, 336}, {519, 345},
        {571, 341}, {407, 393}, {463, 392}, {519, 402}, {401, 451}, {458, 448}, {512, 458}, {424, 502},
        {484, 503}, {576, 212}, {633, 209}, {610, 261}, {742, 172}, {868, 199}, {716, 230}, {770, 225},
        {825, 226}, {872, 251}, {662, 294}, {718, 282}, {776, 277}, {828, 281}, {874, 302}, {700, 335},
        {756, 333}, {811, 336}, {863, 353}, {919, 336}, {696, 388}, {752, 388}, {810, 391}, {860, 405},
        {697, 439}, {756, 441}, {808, 443}, {673, 488}, {794, 501}};
    PointList list;
    for (const auto& t : targets)
        list.emplace_back(PointNode::createWithPoint(Vec2{float(t[0]), 614.f - t[1]}));
    ASSERT_EQ(list.size(), 69u);
    FormatTestGame* game = hostActivity([&]() -> GameFormatLayer* {
        return SketchLayer::create(Sprite::create("game_Tamiro03_05/bg_3.jpg"),
                                   Sprite::createWithSpriteFrameName("sketch_3_a_2.png"),
                                   Sprite::createWithSpriteFrameName("sketch_3_a_1.png"),
                                   Vec2{523, 614 - 310}, list, 67);
    });
    ASSERT_NE(game, nullptr);
    SketchLayer* layer = game->activity<SketchLayer>();
    ASSERT_NE(layer, nullptr);
    run->advance(3.2);
    const Picture start = shoot("sketch_start");

    // Rows of rubbing from the top down, a few moves a row, until the drawing is done.
    const auto rubRow = [&](float y) { run->drag({60, y}, {990, y}, 12); };
    for (float y = 560; y > 330; y -= 45) rubRow(y);
    const Picture mid = shoot("sketch_mid");
    EXPECT_GT(layer->getCount(), 10);
    EXPECT_TRUE(layer->isPlayEnabled());
    // The rubbed rows (down to the last one's lower edge, y = 375 - 45 - 27) show the picture; below, the
    // cover is untouched.
    int changedTop = 0, changedBottom = 0;
    for (int y = 60; y < 560; y += 4)
        for (int x = 60; x < 990; x += 4) {
            const bool changed = !near(start.at(x, y), mid.at(x, y), 6);
            if (y >= 340) changedTop += changed;
            if (y < 300) changedBottom += changed;
        }
    EXPECT_GT(changedTop, 2000);
    EXPECT_LT(changedBottom, 200);

    for (float y = 330; y > 40 && layer->isPlayEnabled(); y -= 45) rubRow(y);
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_GE(layer->getCount(), 67);
    run->advance(1.4);  // the end sparkle over the picture
    shoot("sketch_done");
    const std::vector<uint8_t> canvas = layer->getCanvas()->readPixels();
    ASSERT_FALSE(canvas.empty());
    for (size_t i = 3; i < canvas.size(); i += 4) ASSERT_EQ(canvas[i], 0) << "pixel " << i / 4;
}
