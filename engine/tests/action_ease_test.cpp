// Easing: exact end points for every curve, the shapes that game code
// relies on (overshoot, bounce), and eases around containers.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::SceneFixture;

// One table pairs each bare curve function with a maker for the matching action, and two tests
// walk it: one samples the functions directly, the other runs the actions on real nodes. Other
// tests pick out single eases and watch them play, stepping the fixture at 60 steps to the second.
// A bare function only has to come close to 0 and 1 at its ends, while a finished action must land
// on its target exactly. An ease added to the table is covered by both walks.
class EasedActions : public SceneFixture {};

namespace {

// One row of the table. The name goes into each failure message, since a failing loop would not
// otherwise say which curve broke.
struct Curve {
    const char* name;
    std::function<float(float)> raw;
    std::function<ActionEase*(ActionInterval*)> wrap;
};

// Makes the maker for an ease whose create needs nothing but the inner action. Eases that must be
// given a rate spell out their own lambda in the table instead.
template <class E>
std::function<ActionEase*(ActionInterval*)> wrap() {
    return [](ActionInterval* a) { return E::create(a); };
}

const std::vector<Curve>& curves() {
    // Built once, on the first call, and shared by the tests that walk it. The elastic rows pass
    // 0.3 to the bare function but leave the action at its default period, so the two sides match
    // only while that default is 0.3.
    static const std::vector<Curve> all = {
        {"EaseIn 2", [](float t) { return easing::rateIn(t, 2); },
         [](ActionInterval* a) { return EaseIn::create(a, 2); }},
        {"EaseOut 2", [](float t) { return easing::rateOut(t, 2); },
         [](ActionInterval* a) { return EaseOut::create(a, 2); }},
        {"EaseInOut 3", [](float t) { return easing::rateInOut(t, 3); },
         [](ActionInterval* a) { return EaseInOut::create(a, 3); }},
        {"SineIn", easing::sineIn, wrap<EaseSineIn>()},
        {"SineOut", easing::sineOut, wrap<EaseSineOut>()},
        {"SineInOut", easing::sineInOut, wrap<EaseSineInOut>()},
        {"QuadIn", easing::quadIn, wrap<EaseQuadIn>()},
        {"QuadOut", easing::quadOut, wrap<EaseQuadOut>()},
        {"QuadInOut", easing::quadInOut, wrap<EaseQuadInOut>()},
        {"CubicIn", easing::cubicIn, wrap<EaseCubicIn>()},
        {"CubicOut", easing::cubicOut, wrap<EaseCubicOut>()},
        {"CubicInOut", easing::cubicInOut, wrap<EaseCubicInOut>()},
        {"ExponentialIn", easing::exponentialIn, wrap<EaseExponentialIn>()},
        {"ExponentialOut", easing::exponentialOut, wrap<EaseExponentialOut>()},
        {"ExponentialInOut", easing::exponentialInOut, wrap<EaseExponentialInOut>()},
        {"BackIn", easing::backIn, wrap<EaseBackIn>()},
        {"BackOut", easing::backOut, wrap<EaseBackOut>()},
        {"BackInOut", easing::backInOut, wrap<EaseBackInOut>()},
        {"BounceIn", easing::bounceIn, wrap<EaseBounceIn>()},
        {"BounceOut", easing::bounceOut, wrap<EaseBounceOut>()},
        {"BounceInOut", easing::bounceInOut, wrap<EaseBounceInOut>()},
        {"ElasticIn", [](float t) { return easing::elasticIn(t, 0.3f); }, wrap<EaseElasticIn>()},
        {"ElasticOut", [](float t) { return easing::elasticOut(t, 0.3f); }, wrap<EaseElasticOut>()},
        {"ElasticInOut", [](float t) { return easing::elasticInOut(t, 0.3f); }, wrap<EaseElasticInOut>()},
    };
    return all;
}

}  // namespace

TEST(EasingCurves, RunFromNearZeroToNearOneAndThroughTheMiddle) {
    for (const auto& c : curves()) {
        // The bare functions may miss their ends by up to 0.002. The exact landing is the action's
        // job and is checked on nodes further down.
        EXPECT_NEAR(c.raw(0), 0, 2e-3) << c.name;
        EXPECT_NEAR(c.raw(1), 1, 2e-3) << c.name;
        // No jumps: neighbouring samples stay close.
        float previous = c.raw(0);
        for (int i = 1; i <= 1000; ++i) {
            const float v = c.raw(i / 1000.f);
            // Samples are 0.001 apart, so the limit lets through a slope of up to 100. Steep
            // curves pass, a break between two pieces of a curve does not.
            EXPECT_LT(std::abs(v - previous), 0.1f) << c.name << " at " << i / 1000.f;
            previous = v;
        }
    }
    EXPECT_NEAR(easing::sineInOut(0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(easing::quadInOut(0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(easing::bounceInOut(0.5f), 0.5f, 1e-6);
    // Rate 2 squares the time: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(easing::rateIn(0.5f, 2), 0.25f, 1e-6);
}

TEST(EasingCurves, OvershootAndBounceWhereExpected) {
    // Lowest and highest of 1001 samples, both ends included. Starting lo at 1 and hi at 0 lets
    // the first samples replace them for a curve that runs from 0 to 1.
    auto extremes = [](const std::function<float(float)>& f) {
        float lo = 1, hi = 0;
        for (int i = 0; i <= 1000; ++i) lo = std::min(lo, f(i / 1000.f)), hi = std::max(hi, f(i / 1000.f));
        return std::pair{lo, hi};
    };
    EXPECT_GT(extremes(easing::backOut).second, 1.05f);
    EXPECT_LT(extremes(easing::backIn).first, -0.05f);
    EXPECT_GT(extremes([](float t) { return easing::elasticOut(t, 0.3f); }).second, 1.2f);
    const auto bounce = extremes(easing::bounceOut);
    EXPECT_GE(bounce.first, 0);
    // The small allowance is for float rounding; a bounce must not pass its target.
    EXPECT_LE(bounce.second, 1 + 1e-6);
    // A dropped ball: after first touching the ground it comes back up.
    EXPECT_NEAR(easing::bounceOut(1 / 2.75f), 1, 1e-5);
    // The ground is 1 here, so coming back up means a smaller value. 1.5 / 2.75 lies midway
    // between touching down at 1 / 2.75 and again at 2 / 2.75.
    EXPECT_LT(easing::bounceOut(1.5f / 2.75f), 0.8f);
}

TEST_F(EasedActions, EveryEaseStartsAndEndsExactlyWhereThePlainActionDoes) {
    for (const auto& c : curves()) {
        Node* n = Node::create();
        n->setPosition(10, 20);
        n->setOpacity(0);
        scene->addChild(n);
        // The spawn puts a move and a fade under one ease, so the exact end has to reach both
        // children. A curve ending 0.001 short would leave x at 109.9 instead of 110.
        n->runAction(c.wrap(Spawn::create(MoveTo::create(1, {110, -30}), FadeIn::create(1))));
        step(60);
        EXPECT_EQ(n->getPosition(), Vec2(110, -30)) << c.name;
        EXPECT_EQ(n->getOpacity(), 255) << c.name;
        // The action must be gone in the same step that completes it, not one step later.
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.name;
        n->removeFromParent();
    }
}

TEST_F(EasedActions, BackOutPassesTheEndAndSettlesOnIt) {
    // A message box's panel opening: scale to 1.0 in 0.3 s with a back-out.
    node->setScale(0.7f);
    node->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1)));
    float largest = 0;
    // 0.3 s is 18 steps. The largest scale is tracked on each one because the overshoot is over
    // again by the last.
    for (int i = 0; i < 18; ++i) {
        step();
        largest = std::max(largest, node->getScale());
    }
    // The scale travels 0.3, so passing 1.02 takes a curve value above 1 + 0.02 / 0.3, about 1.07.
    EXPECT_GT(largest, 1.02f);
    EXPECT_EQ(node->getScale(), 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EasedActions, ABouncedPairEndsTogetherAndThenCallsOn) {
    // A sticker settling: fade in and scale to 1 at once, bounced at the end, then a call.
    node->setOpacity(0);
    node->setScale(0.9f);
    int64_t calledAt = -1;
    // The counter still shows the finished frames while a call runs, so the call below adds 1 to
    // count its own: in the 30th step it sees start + 29 and stores 30.
    const int64_t start = Director::getInstance()->getFrameCount();
    node->runAction(Sequence::create(
        EaseBounceOut::create(Spawn::create(FadeIn::create(0.5f), ScaleTo::create(0.5f, 1))),
        CallFunc::create([&] { calledAt = Director::getInstance()->getFrameCount() - start + 1; })));
    std::vector<float> scales;
    for (int i = 0; i < 30; ++i) {
        step();
        scales.push_back(node->getScale());
    }
    EXPECT_EQ(calledAt, 30);
    EXPECT_EQ(node->getScale(), 1);
    EXPECT_EQ(node->getOpacity(), 255);
    // It touches 1.0 early and dips again before settling.
    const auto firstTouch = std::find_if(scales.begin(), scales.end(), [](float s) { return s > 0.995f; });
    // Must stop the test here: with no touch found, the search below would cover an empty range
    // and its result could not be dereferenced.
    ASSERT_NE(firstTouch, scales.end());
    // The scale travels from 0.9 to 1, so 0.995 is a curve value of 0.95 and 0.985 one of 0.85.
    // The dip has to be clearly deeper than the touch.
    EXPECT_LT(*std::min_element(firstTouch, scales.end()), 0.985f);
}

TEST_F(EasedActions, ElasticOutDefaultsToAPeriodOfPointThree) {
    // These two are only asked for their period and never run, so a delay will do as the inner
    // action.
    auto* plain = EaseElasticOut::create(DelayTime::create(1));
    auto* custom = EaseElasticOut::create(DelayTime::create(1), 0.45f);
    EXPECT_FLOAT_EQ(plain->getPeriod(), 0.3f);
    EXPECT_FLOAT_EQ(custom->getPeriod(), 0.45f);

    node->runAction(EaseElasticOut::create(MoveTo::create(1, {100, 0})));
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        largest = std::max(largest, node->getPositionX());
    }
    // The move is 100 long, so 110 means at least a tenth of overshoot.
    EXPECT_GT(largest, 110);
    EXPECT_EQ(node->getPositionX(), 100);
}

TEST_F(EasedActions, RateEaseShapesTheMiddle) {
    node->runAction(EaseIn::create(MoveTo::create(1, {100, 0}), 2));
    step(30);
    // Half the time at rate 2 gives 0.5 squared, a quarter of the way.
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3);
    // The first ease is only half done. Left running it would move the node along with the second
    // one, and without the reset the next move would start from 25.
    node->stopAllActions();
    node->setPosition(0, 0);
    node->runAction(EaseOut::create(MoveTo::create(1, {100, 0}), 2));
    step(15);
    // 15 of 60 steps is a quarter of the time, and easing out at rate 2 takes the square root:
    // 0.5, so x is 50.
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
}

TEST_F(EasedActions, AnEasedSequenceCallsItsCallbacksOnce) {
    // Bounce goes back and forth across the call in the middle; it must fire once, in order.
    std::vector<std::string> log;
    node->runAction(EaseBounceOut::create(
        Sequence::create(MoveTo::create(0.5f, {50, 0}), CallFunc::create([&] { log.push_back("middle"); }),
                         MoveTo::create(0.5f, {100, 0}), CallFunc::create([&] { log.push_back("end"); }))));
    step(60);
    // Comparing the whole list checks the order and the count together.
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "end"}));
    EXPECT_EQ(node->getPositionX(), 100);
    // Another second of steps shows that a finished ease does not call again.
    step(60);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(EasedActions, AnEasedRepeatRunsEveryRound) {
    int rounds = 0;
    // The ease bends the time of the whole repeat, so rounds of equal length take unequal numbers
    // of steps: they end near steps 20, 30, 40 and 60. Each must still count once and add its full
    // 10.
    node->runAction(EaseSineInOut::create(Repeat::create(
        Sequence::create(MoveBy::create(0.25f, {10, 0}), CallFunc::create([&] { ++rounds; })), 4)));
    step(60);
    EXPECT_EQ(rounds, 4);
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3);
}

TEST_F(EasedActions, EasesCloneWithTheirParameter) {
    // 0.45 differs from the default of 0.3, so a clone that lost its period would show.
    auto* original = EaseElasticOut::create(MoveBy::create(1, {10, 0}), 0.45f);
    auto* copy = static_cast<EaseElasticOut*>(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPeriod(), 0.45f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1);
}
