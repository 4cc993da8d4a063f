// The sketch layer on the virtual clock (what the canvas shows is checked on
// real GL in sketch_layer_gl_test): its set-up, which targets a tap, a fast
// swipe and a re-entry into the touch area count, strokes queued by the
// handlers and drawn on the next frame, completion at the goal and never
// above the number of targets, and the paint sound, which ends with the rub
// also when the host cancels the touch.

#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "engine/scene/RenderTexture.h"
#include "tests/support/layer_probes.h"
#include "tests/support/sketch_fixture.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr const char* kPaintSound = "sound/snd_paint.mp3";
constexpr const char* kEndSound = "minigame_assets/sound/game_base_7.mp3";

class Sketch : public SketchHost<FormatFixture> {
protected:
    /// Indices of the game's targets the layer still waits for.
    std::vector<int> left(const SketchLayer* layer) const {
        std::vector<int> out;
        for (const auto& target : layer->getTargets())
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i]->point == target->point) out.push_back(int(i));
        return out;
    }
};

TEST_F(Sketch, CoverLiesInAScreenCanvasAboveThePicture) {
    SketchLayer* layer = startSketch({{300, 300}, {400, 400}}, 2);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getFormatType(), GameFormatLayer::kSketch);
    EXPECT_EQ(layer->getBlingSize(), kArea);
    EXPECT_EQ(layer->getBlingPosition(), kCentre);
    EXPECT_EQ(layer->getTouchRect(), (Rect{212 - 27, 120 - 27, 600 + 54, 400 + 54}));
    EXPECT_EQ(layer->getGoalCount(), 2);
    EXPECT_EQ(layer->getPaintSoundId(), -1);
    EXPECT_FALSE(layer->isTouchingNow());

    RenderTexture* canvas = layer->getCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getParent(), layer);
    EXPECT_EQ(canvas->getContentSize(), (Size{1024, 614}));
    EXPECT_EQ(canvas->getPosition(), (Vec2{512, 307}));
    EXPECT_EQ(canvas->getLocalZOrder(), 1);
    const auto& children = layer->getChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0]->getAnchorPoint(), (Vec2{0, 0}));  // the background first, then the picture
    EXPECT_EQ(children[1]->getPosition(), kCentre);
    EXPECT_EQ(children[1]->getLocalZOrder(), 0);

    ASSERT_EQ(layer->getTargets().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(layer->getTargets()[i].get(), points[i].get());  // copies
        EXPECT_EQ(layer->getTargets()[i]->point, points[i]->point);
    }

    UnclaimedTouches unclaimed;
    run->touchDown(1, {300, 300});  // a second finger paints nothing
    run->touchUp(1, {300, 300});
    EXPECT_EQ(unclaimed.count, 1);
    EXPECT_TRUE(layer->getStrokes().empty());
    EXPECT_EQ(layer->getCount(), 0);
}

TEST_F(Sketch, ATapCountsTheTargetsWithinTheBrushAndQueuesOneStroke) {
    const Vec2 tap{400, 300};
    struct Target {
        Vec2 offset;
        bool counts;
    };
    const Target table[] = {
        {{-27, 0}, true},      {{0, -27}, true},     {{-19, -19}, true},  {{0, 0}, true},
        {{-27.05f, 0}, false}, {{0, -27.1f}, false}, {{-20, -20}, false},
    };
    std::vector<Vec2> targets;
    for (const Target& t : table) targets.push_back(tap + t.offset);
    SketchLayer* layer = startSketch(targets, 100);
    ASSERT_NE(layer, nullptr);

    run->touchDown(0, tap);
    std::vector<int> expected;
    int counted = 0;
    for (size_t i = 0; i < std::size(table); ++i) {
        if (table[i].counts)
            ++counted;
        else
            expected.push_back(int(i));
    }
    EXPECT_EQ(left(layer), expected);
    EXPECT_EQ(layer->getCount(), counted);
    ASSERT_EQ(layer->getStrokes().size(), 1u);  // queued by the handler, drawn on the next frame
    EXPECT_EQ(layer->getStrokes()[0]->endPoint, tap);
    EXPECT_NEAR(layer->getStrokes()[0]->point.distance(tap), 0.0142, 1e-3);
    run->step(1);
    EXPECT_TRUE(layer->getStrokes().empty());
    run->touchUp(0, tap);
}

// One move of 600 points: every target within the brush's reach of the line counts, also those that lie
// near the edge of the band between two of the points the move is walked through.
TEST_F(Sketch, AFastSwipeCountsEveryTargetAlongItsBand) {
    const Vec2 a{220, 300}, b{820, 300};
    struct Target {
        Vec2 at;
        bool counts;
    };
    const Target table[] = {
        {{363.5f, 326.9f}, true},  // half-way between two walked points, at the band's edge
        {{500, 273.1f}, true},    {{650, 300}, true},     {{820, 327}, true},  // beside the end
        {{847, 300}, true},  // beyond the end, within the brush
        {{400, 327.2f}, false},   {{700, 272.7f}, false}, {{848, 300}, false},
    };
    std::vector<Vec2> targets;
    for (const Target& t : table) targets.push_back(t.at);
    SketchLayer* layer = startSketch(targets, 100);
    ASSERT_NE(layer, nullptr);

    run->touchDown(0, a);
    run->step(1);
    run->touchMove(0, b);
    std::vector<int> expected;
    for (size_t i = 0; i < std::size(table); ++i)
        if (!table[i].counts) expected.push_back(int(i));
    EXPECT_EQ(left(layer), expected);
    ASSERT_EQ(layer->getStrokes().size(), 1u);
    EXPECT_EQ(layer->getStrokes()[0]->point, a);
    EXPECT_EQ(layer->getStrokes()[0]->endPoint, b);
}

TEST_F(Sketch, LeavingTheTouchAreaAndComingBackJoinsStraight) {
    // Targets on the way out and back (outside the join) and on the straight join.
    SketchLayer* layer = startSketch({{300, 450}, {500, 375}, {690, 320}, {650, 500}}, 100);
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, {300, 300});
    run->step(1);
    for (Vec2 p : {Vec2{300, 450}, Vec2{300, 560}, Vec2{650, 570}})
        run->touchMove(0, p);  // out above the top
    EXPECT_EQ(left(layer), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(layer->getStrokes().size(), 1u);  // nothing queued outside
    run->touchMove(0, {700, 300});              // back in elsewhere
    ASSERT_EQ(layer->getStrokes().size(), 2u);
    EXPECT_EQ(layer->getStrokes()[1]->point, (Vec2{300, 450}));  // from the last inside point
    EXPECT_EQ(layer->getStrokes()[1]->endPoint, (Vec2{700, 300}));
    EXPECT_EQ(left(layer), (std::vector<int>{3}));
}

TEST_F(Sketch, ATouchBegunOutsideIsClaimedAndPaintsFromWhereItBegan) {
    SketchLayer* layer = startSketch({{200, 300}, {120, 300}}, 100);
    ASSERT_NE(layer, nullptr);
    UnclaimedTouches unclaimed;
    run->touchDown(0, {100, 300});  // left of the touch area
    EXPECT_EQ(unclaimed.count, 0);
    EXPECT_TRUE(layer->isTouchingNow());
    EXPECT_TRUE(layer->getStrokes().empty());
    EXPECT_TRUE(soundsOf(kPaintSound).empty());
    run->touchMove(0, {250, 300});
    ASSERT_EQ(layer->getStrokes().size(), 1u);
    EXPECT_NEAR(layer->getStrokes()[0]->point.x, 100.01, 1e-3);
    EXPECT_EQ(left(layer), (std::vector<int>{}));  // both lie under the drawn stroke
    EXPECT_EQ(soundsOf(kPaintSound).size(), 1u);
}

TEST_F(Sketch, ATargetWithinReachOfManyPointsOfTheRubCountsOnce) {
    SketchLayer* layer = startSketch({{400, 300}, {600, 300}}, 100);
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, {380, 300});
    run->touchMove(0, {420, 300});  // two pieces, both reach the target
    EXPECT_EQ(layer->getCount(), 1);
    run->touchMove(0, {380, 305});  // and back over it
    EXPECT_EQ(layer->getCount(), 1);
    EXPECT_EQ(left(layer), (std::vector<int>{1}));
}

TEST_F(Sketch, ReachingTheGoalClearsTheCoverEndsPlayAndReportsOnce) {
    // Five targets in a row, three needed (as a game asks for fewer than it has).
    SketchLayer* layer = startSketch({{300, 300}, {350, 300}, {400, 300}, {450, 300}, {500, 300}}, 3);
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, {260, 300});
    ASSERT_EQ(soundsOf(kPaintSound).size(), 1u);
    const double done = now();
    run->touchMove(0, {520, 300});    // one move over all five
    EXPECT_EQ(layer->getCount(), 5);  // the rest of the move still counts
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_FALSE(soundsOf(kPaintSound)[0].playing);  // stopped at once

    const size_t strokes = layer->getStrokes().size();
    run->touchMove(0, {520, 400});  // the rub in progress paints nothing more
    EXPECT_EQ(layer->getStrokes().size(), strokes);
    run->touchUp(0, {520, 400});
    UnclaimedTouches unclaimed;
    run->tap({300, 400});  // new touches are refused
    EXPECT_EQ(unclaimed.count, 1);

    run->advance(1.0);
    ASSERT_EQ(soundsOf(kEndSound).size(), 1u);
    EXPECT_NEAR(soundsOf(kEndSound)[0].startedAt - done, 1.0, 2 * kFrameSlack);
    run->advance(2.0);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - done, 3.0, 2 * kFrameSlack);
    run->advance(3.0);
    EXPECT_EQ(game->reports.size(), 1u);
    EXPECT_EQ(soundsOf(kPaintSound).size(), 1u);
}

TEST_F(Sketch, AGoalAboveTheTargetsNeverCompletes) {
    SketchLayer* layer = startSketch({{300, 300}, {400, 300}, {500, 300}}, 4);
    ASSERT_NE(layer, nullptr);
    run->drag({250, 300}, {550, 300}, 10);
    EXPECT_EQ(layer->getCount(), 3);
    EXPECT_TRUE(layer->getTargets().empty());
    run->advance(10);
    EXPECT_TRUE(layer->isPlayEnabled());
    EXPECT_TRUE(game->reports.empty());
    EXPECT_TRUE(soundsOf(kEndSound).empty());
    EXPECT_GE(logsWith("goal 4 of 3 targets can never be reached"), 1);
}

// The host takes the finger away when a system dialog or gesture comes up; the rub must end then too, or
// the paint sound would loop until some later touch ended normally.
TEST_F(Sketch, ThePaintSoundLoopsWhileRubbingAndStopsWhenTheRubEndsOrIsCancelled) {
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "lifted");
        SketchLayer* layer = startSketch({{700, 450}}, 1);
        ASSERT_NE(layer, nullptr);
        const size_t before = soundsOf(kPaintSound).size();
        run->touchDown(0, {300, 300});
        run->step(1);
        for (int i = 1; i <= 5; ++i) {
            run->touchMove(0, {300.f + 20 * i, 300});
            run->step(1);
        }
        const auto paint = soundsOf(kPaintSound);
        ASSERT_EQ(paint.size(), before + 1);  // one loop for the whole rub
        EXPECT_TRUE(paint.back().playing);
        EXPECT_TRUE(AudioPlayer::isLoop(paint.back().id));
        EXPECT_EQ(layer->getPaintSoundId(), paint.back().id);

        if (cancelled)
            run->touchCancel(0, {400, 300});
        else
            run->touchUp(0, {400, 300});
        run->step(1);
        EXPECT_FALSE(soundsOf(kPaintSound).back().playing);
        EXPECT_EQ(layer->getPaintSoundId(), -1);
        EXPECT_FALSE(layer->isTouchingNow());
        run->advance(5);
        EXPECT_TRUE(liveSounds().empty());

        run->touchDown(0, {300, 300});  // the next rub has its own loop
        EXPECT_EQ(soundsOf(kPaintSound).size(), before + 2);
        run->touchUp(0, {300, 300});
    }
}

// Under the pause menu the sketch hears nothing; a finger lifted there still ends the rub, as soon as the
// menu is closed.
TEST_F(Sketch, AFingerLiftedUnderThePauseMenuEndsTheRubOnResume) {
    SketchLayer* layer = startSketch({{700, 450}}, 1);
    ASSERT_NE(layer, nullptr);
    run->advance(3.2);
    run->touchDown(0, {300, 300});
    run->touchMove(0, {320, 300});
    run->step(1);
    ASSERT_EQ(soundsOf(kPaintSound).size(), 1u);
    game->menuStopCallback(nullptr);
    run->touchMove(0, {400, 300});  // not heard: nothing queued, nothing counted
    run->touchUp(0, {400, 300});
    run->advance(1);
    EXPECT_TRUE(layer->getStrokes().empty());
    EXPECT_TRUE(layer->isTouchingNow());
    EXPECT_TRUE(soundsOf(kPaintSound)[0].paused);

    game->menuResumeCallback(nullptr);
    run->step(1);
    EXPECT_FALSE(layer->isTouchingNow());
    EXPECT_FALSE(soundsOf(kPaintSound)[0].playing);
    EXPECT_EQ(layer->getPaintSoundId(), -1);
}

TEST_F(Sketch, WithTheSoundOffItPaintsAndCountsSilently) {
    Util::getInstance()->isBackSound = false;
    SketchLayer* layer = startSketch({{300, 300}, {500, 300}, {600, 300}}, 3);
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, {280, 300});
    run->touchMove(0, {520, 300});
    EXPECT_EQ(layer->getCount(), 2);
    EXPECT_EQ(layer->getStrokes().size(), 2u);
    EXPECT_EQ(layer->getPaintSoundId(), -1);
    EXPECT_TRUE(soundFiles().empty());
    Util::getInstance()->isBackSound = true;  // switched on mid-rub: the next move starts the loop
    run->touchMove(0, {540, 300});
    EXPECT_EQ(soundsOf(kPaintSound).size(), 1u);
    run->touchUp(0, {540, 300});
}

}  // namespace
