// The sketch layer drawn on offscreen GL and read back pixel by pixel: a tap
// wipes a disc of the brush's radius and nothing beyond it, a fast swipe
// leaves no gap along its line, a re-entry into the touch area draws the
// straight join, completion clears the whole canvas (which until then holds
// the whole look: the background, the picture and what is left of the
// cover), and what was rubbed stays rubbed when the GL context is lost and a
// new one made.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/RenderTexture.h"
#include "engine/tests/support/render_gl.h"
#include "tests/support/sketch_fixture.h"

using namespace engine;
using namespace formattest;
using rendertest::distanceToSegment;
using rendertest::near;
using rendertest::Picture;

namespace {

class SketchPixels : public SketchHost<rendertest::WithOffscreenGL<FormatFixture>> {
protected:
    /// The host's black fade has gone; the picture lies under its cover.
    SketchLayer* start(const std::vector<Vec2>& targets = {}, int goal = 100) {
        SketchLayer* layer = startSketch(targets, goal);
        if (layer) run->advance(3.2);
        return layer;
    }
    /// Every pixel of the picture's area whose centre is nearer than inner to the wiped path shows the
    /// picture, and every one farther than outer still shows the cover. distance(p) is the path's distance.
    template <class Distance>
    void expectWiped(const Picture& p, Distance distance, float inner, float outer, int minimumInside) {
        int inside = 0;
        for (int y = 121; y < 519; ++y)
            for (int x = 213; x < 811; ++x) {
                const float d = distance(Vec2{x + 0.5f, y + 0.5f});
                if (d <= inner) {
                    ++inside;
                    ASSERT_TRUE(near(p.at(x, y), kPicture, 1))
                        << x << "," << y << " " << rendertest::str(p.at(x, y));
                } else if (d > outer) {
                    ASSERT_TRUE(near(p.at(x, y), kCover, 1))
                        << x << "," << y << " " << rendertest::str(p.at(x, y));
                }
            }
        EXPECT_GE(inside, minimumInside);
    }
};

TEST_F(SketchPixels, ATapWipesADiscOfTheBrushesRadius) {
    ASSERT_NE(start(), nullptr);
    const Picture before = screen("sketch_pixels_cover");
    expectWiped(
        before, [](Vec2) { return 1000.f; }, 0, 0, 0);  // the cover hides all of the picture

    const Vec2 tap{400.3f, 300.6f};
    run->tap(tap);
    const Picture p = screen("sketch_pixels_tap");
    expectWiped(
        p, [&](Vec2 q) { return q.distance(tap); }, 26.5f, 28.f, int(kPi * 26 * 26));
}

TEST_F(SketchPixels, AFastSwipeLeavesNoGapAlongItsLine) {
    const Vec2 a{220, 250}, b{815, 330};  // about 600 points in a single move
    ASSERT_GT(a.distance(b), 599);
    SketchLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, a);
    run->touchMove(0, b);
    run->step(1);
    const Picture p = screen("sketch_pixels_swipe");
    expectWiped(
        p, [&](Vec2 q) { return distanceToSegment(q, a, b); }, 26.5f, 28.f, 25000);
    run->touchUp(0, b);
}

TEST_F(SketchPixels, ReEnteringElsewhereDrawsTheStraightJoin) {
    ASSERT_NE(start(), nullptr);
    const Vec2 a{300, 250}, b{700, 400};
    run->touchDown(0, a);
    for (Vec2 out : {Vec2{300, 600}, Vec2{700, 600}}) run->touchMove(0, out);  // out over the top edge
    run->touchMove(0, b);
    run->step(1);
    run->touchUp(0, b);
    const Picture p = screen("sketch_pixels_join");
    expectWiped(
        p, [&](Vec2 q) { return distanceToSegment(q, a, b); }, 26.5f, 28.f, 15000);
}

TEST_F(SketchPixels, WhatWasRubbedStaysRubbedWhenTheContextIsLost) {
    const Vec2 tap{300, 300}, a{400, 250}, b{700, 350}, c{700, 450};
    ASSERT_NE(start(), nullptr);
    run->tap(tap);
    run->touchDown(0, a);
    run->touchMove(0, b);
    run->step(1);
    gl().loseContext();
    // Rubbed while there is no context: drawn nowhere now, and with everything else into the new one.
    run->touchMove(0, c);
    run->step(1);
    run->touchUp(0, c);
    ASSERT_TRUE(gl().restoreContext());
    const Picture p = screen("sketch_pixels_after_context_loss");
    expectWiped(
        p,
        [&](Vec2 q) {
            return std::min({q.distance(tap), distanceToSegment(q, a, b), distanceToSegment(q, b, c)});
        },
        26.5f, 28.f, 25000);
}

TEST_F(SketchPixels, CompletionClearsEveryPixelOfTheCanvas) {
    SketchLayer* layer = start({{300, 300}, {700, 400}}, 2);
    ASSERT_NE(layer, nullptr);
    run->tap({300, 300});
    const std::vector<uint8_t> partly = layer->getCanvas()->readPixels();
    ASSERT_EQ(partly.size(), size_t(1024 * 614 * 4));
    size_t covered = 0;
    for (size_t i = 0; i < partly.size(); i += 4)
        covered += near(Color4B{partly[i], partly[i + 1], partly[i + 2], partly[i + 3]}, kCover, 1);
    // The canvas shows the cover less one disc of the brush.
    EXPECT_GT(covered, size_t(600 * 400 - kPi * 28 * 28));
    EXPECT_LT(covered, size_t(600 * 400 - kPi * 26 * 26));
    run->tap({700, 400});
    EXPECT_FALSE(layer->isPlayEnabled());
    const std::vector<uint8_t> cleared = layer->getCanvas()->readPixels();
    ASSERT_EQ(cleared.size(), partly.size());
    for (size_t i = 0; i < cleared.size(); ++i) ASSERT_EQ(cleared[i], 0) << "byte " << i;
    expectWiped(
        screen("sketch_pixels_done"), [](Vec2) { return 0.f; }, 1, 1, 598 * 398);
}

}  // namespace
