// What each action does to its node: values half-way and at the end,
// relative actions adding up, and nodes stopped or paused mid-way.

#include <gtest/gtest.h>

#include <functional>

#include "engine/action/Actions.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::SceneFixture;

// Most of the checking is a table: each case sets up a fresh node, runs one action and compares
// the node's whole state half-way and at the end. Half-way values get a small tolerance, end
// values get none, because an action must finish on its target and not merely near it. The other
// tests cover what a table row cannot say: which way a rotation turns, actions sharing a node, and
// actions that are stopped, paused or cloned. One step is 1/60 s, so an action of 1 s is half done
// after 30.
class ActionEffects : public SceneFixture {};

namespace {

/// What a case reads off the node.
struct State {
    Vec2 position;
    float scaleX, scaleY, rotation;
    int opacity;
    bool visible;
};

// The values must stay in the order of State's fields, as they are matched by position.
State read(const Node* n) {
    return {n->getPosition(), n->getScaleX(),  n->getScaleY(),
            n->getRotation(), n->getOpacity(), n->isVisible()};
}

// With a tolerance of 0 the comparison is exact. Opacity is a whole number, so half-way it gets a
// full unit of slack: half of 255 is 127.5, and both 127 and 128 pass as 128. Visibility is
// compared exactly in either case.
void expectState(const State& actual, const State& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.position.x, expected.position.x, tolerance) << what;
    EXPECT_NEAR(actual.position.y, expected.position.y, tolerance) << what;
    EXPECT_NEAR(actual.scaleX, expected.scaleX, tolerance) << what;
    EXPECT_NEAR(actual.scaleY, expected.scaleY, tolerance) << what;
    EXPECT_NEAR(actual.rotation, expected.rotation, tolerance) << what;
    EXPECT_NEAR(actual.opacity, expected.opacity, tolerance > 0 ? 1 : 0) << what;
    EXPECT_EQ(actual.visible, expected.visible) << what;
}

struct IntervalCase {
    const char* what;
    std::function<void(Node*)> setup;  // start state beyond the default
    // A function and not a ready action, because actions are autoreleased: one built with the
    // table would be released by the frames of the earlier cases before its own turn came.
    std::function<FiniteTimeAction*()> make;
    int halfSteps;  // steps to the half-way check (the action lasts twice as long)
    // Whole states, so an action that also disturbs a property it should leave alone fails its
    // case.
    State half, end;
};

// Every case starts at (10, 20), scale 1, rotation 0, opacity 255, visible.
constexpr State kStart{{10, 20}, 1, 1, 0, 255, true};

/// The start state moved to (x, y).
State at(float x, float y) {
    State s = kStart;
    s.position = {x, y};
    return s;
}

// Works on its own copy of the state, so a case names only the fields that differ from the start.
State with(State s, const std::function<void(State&)>& change) {
    change(s);
    return s;
}

}  // namespace

TEST_F(ActionEffects, IntervalActionsHalfWayAndAtTheEnd) {
    // Cases without a setup still need something callable, since calling an empty std::function
    // throws.
    auto none = [](Node*) {};
    // Half-way values are the mean of start and end for the straight-line actions. FadeTo from 255
    // to 100 gives 177.5, written as 178. ScaleBy starts at 1.5 and multiplies by 2 and 3, so it
    // ends at 3 and 4.5 and passes 2.25 and 3.
    const IntervalCase cases[] = {
        {"MoveTo", none,
         [] {
             // An absolute target: from (10, 20) the middle is (60, 45).
             return MoveTo::create(1, {110, 70});
         },
         30, at(60, 45), at(110, 70)},
        {"MoveBy", none,
         [] {
             // An offset this time, (100, 50) from the start, which gives the same path as the
             // case above.
             return MoveBy::create(1, {100, 50});
         },
         30, at(60, 45), at(110, 70)},
        {"JumpBy: half-way is the top of the hop", none,
         [] {
             // The arguments are offset, height and number of hops. The height is added to the
             // straight path, so y is 20 + 40 in the middle and back to 20 at the end.
             return JumpBy::create(1, {100, 0}, 40, 1);
         },
         30, at(60, 60), at(110, 20)},
        {"JumpTo: two hops touch down half-way", none,
         [] {
             // Two hops share the second, so the first has just landed at 0.5 s and adds no
             // height.
             return JumpTo::create(1, {110, 20}, 40, 2);
         },
         30, at(60, 20), at(110, 20)},
        {"JumpBy in place, downwards", none,
         [] {
             // A negative height hops downwards, 20 - 5 = 15. The action lasts 0.5 s, which makes
             // half-way 15 steps.
             return JumpBy::create(0.5f, {0, 0}, -5, 1);
         },
         15, at(10, 15), kStart},
        // Control points straight above the ends: half-way is the middle, 3/4 of the way up.
        {"BezierTo", none,
         [] {
             // The end comes first, then the two control points. In the middle of a cubic curve
             // the four points weigh 1, 3, 3 and 1 eighths: y = (20 + 360 + 360 + 20) / 8 = 95 and
             // x = (10 + 30 + 330 + 110) / 8 = 60.
             return BezierTo::create(1, BezierConfig{{110, 20}, {10, 120}, {110, 120}});
         },
         30, at(60, 95), at(110, 20)},
        {"BezierBy", none,
         [] {
             // The same curve as above, with all three points given relative to the start.
             return BezierBy::create(1, BezierConfig{{100, 0}, {0, 100}, {100, 100}});
         },
         30, at(60, 95), at(110, 20)},
        {"ScaleTo uniform", none, [] { return ScaleTo::create(1, 2); }, 30,
         with(kStart, [](State& s) { s.scaleX = s.scaleY = 1.5f; }),
         with(kStart, [](State& s) { s.scaleX = s.scaleY = 2; })},
        {"ScaleTo x/y", none, [] { return ScaleTo::create(0.4f, 1, 0.98f); }, 12,
         with(kStart, [](State& s) { s.scaleY = 0.99f; }), with(kStart, [](State& s) { s.scaleY = 0.98f; })},
        {"ScaleBy multiplies", [](Node* n) { n->setScale(1.5f); }, [] { return ScaleBy::create(1, 2, 3); },
         30, with(kStart, [](State& s) { s.scaleX = 2.25f, s.scaleY = 3; }),
         with(kStart, [](State& s) { s.scaleX = 3, s.scaleY = 4.5f; })},
        {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(1, 180); }, 30,
         with(kStart, [](State& s) { s.rotation = 120; }), with(kStart, [](State& s) { s.rotation = 210; })},
        {"FadeTo", none, [] { return FadeTo::create(1, 100); }, 30,
         with(kStart, [](State& s) { s.opacity = 178; }), with(kStart, [](State& s) { s.opacity = 100; })},
        {"FadeIn from the current opacity", [](Node* n) { n->setOpacity(0); },
         [] { return FadeIn::create(0.5f); }, 15, with(kStart, [](State& s) { s.opacity = 128; }), kStart},
        {"FadeOut", none, [] { return FadeOut::create(0.5f); }, 15,
         with(kStart, [](State& s) { s.opacity = 128; }), with(kStart, [](State& s) { s.opacity = 0; })},
        {"DelayTime changes nothing", none, [] { return DelayTime::create(1); }, 30, kStart, kStart},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        n->setPosition(10, 20);
        // Runs before the action is started, so that the action takes its start values from the
        // prepared node.
        c.setup(n);
        scene->addChild(n);
        n->runAction(c.make());
        step(c.halfSteps);
        expectState(read(n), c.half, 1e-3f, std::string(c.what) + " half-way");
        step(c.halfSteps);
        // No tolerance: the last step must set the target itself, not a sum of rounded steps.
        expectState(read(n), c.end, 0, std::string(c.what) + " at the end");
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.what;
        n->removeFromParent();
    }
}

struct RotateCase {
    float from, to, half;
};

// The angle half-way shows the direction taken. From 350 to 10 the difference of -340 becomes +20,
// so it passes 360; from 10 to 350 it becomes -20 and passes 0. From 720 to 0 nothing is left to
// turn, and the node stays at 720 until the end.
TEST_F(ActionEffects, RotateToTurnsTheShortWayAndEndsOnTheAskedAngle) {
    const RotateCase cases[] = {
        {47, 0, 23.5f},    // a friend flying home straightens up
        {-35, 0, -17.5f},  //
        {20, 0, 10},       // a jigsaw piece picked from the tray
        {350, 10, 360},    // across 0 upwards
        {10, 350, 0},      // across 0 downwards
        {0, 180, -90},     // a half turn goes counter-clockwise
        {720, 0, 720},     // already there, two turns away
    };
    for (const auto& c : cases) {
        node->stopAllActions();
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1, c.to));
        step(30);
        EXPECT_NEAR(node->getRotation(), c.half, 1e-3) << c.from << " to " << c.to;
        step(30);
        // The end must be the number asked for, not an equal angle: turning on from 350 by 20
        // would reach 370, but 10 is expected.
        EXPECT_EQ(node->getRotation(), c.to) << c.from << " to " << c.to;
    }
}

// The order matters, as each action starts from what the one before left: hidden, shown, then
// toggled back to hidden. Without the Show the toggle would be checked against the wrong start.
TEST_F(ActionEffects, InstantActionsTakeEffectOnTheirStep) {
    node->runAction(Hide::create());
    step();
    EXPECT_FALSE(node->isVisible());
    node->runAction(Show::create());
    step();
    EXPECT_TRUE(node->isVisible());
    node->runAction(ToggleVisibility::create());
    step();
    EXPECT_FALSE(node->isVisible());
    node->runAction(Place::create({5, 6}));
    step();
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
}

TEST_F(ActionEffects, ConcurrentRelativeActionsAddUp) {
    // A move and a hop at once: the hop rides on the move.
    node->runAction(MoveBy::create(1, {60, 0}));
    // Both actions write the position in the same steps, so each may add only its own share.
    // Half-way y is 15 from the offset of 30 plus 10 at the top of the hop; at the end only the 30
    // is left.
    node->runAction(JumpBy::create(1, {0, 30}, 10, 1));
    step(30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 25, 1e-3);
    step(30);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 30, 1e-3);

    Node* spinner = Node::create();
    scene->addChild(spinner);
    spinner->runAction(RotateBy::create(1, 90));
    // The shorter turn ends at step 30 while the longer goes on to 60, and the total is still 90 +
    // 90.
    spinner->runAction(RotateBy::create(0.5f, 90));
    step(60);
    EXPECT_NEAR(spinner->getRotation(), 180, 1e-3);
}

TEST_F(ActionEffects, GameCodeMayMoveANodeThatIsBobbing) {
    // Repeated hops in place, while a finger drags the node.
    node->runAction(RepeatForever::create(
        Sequence::create(JumpBy::create(0.7f, {0, 0}, 5, 1), JumpBy::create(0.7f, {0, 0}, -5, 1))));
    step(10);
    // Moves the node in the middle of a hop. The running action must carry the shift along and not
    // return to the path it began on. After a full round the hops add nothing, so exactly (100,
    // 40) remains.
    node->setPosition(node->getPosition() + Vec2{100, 40});
    step(74);  // 84 steps: exactly one round of 1.4 s
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 40, 1e-3);
}

TEST_F(ActionEffects, StoppingMidWayLeavesTheNodeWhereItWas) {
    int calls = 0;
    auto* move = MoveBy::create(1, {60, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(Sequence::create(FadeOut::create(1), CallFunc::create([&] { ++calls; })));
    step(30);
    node->stopActionByTag(7);
    // Only the tagged move is gone; the fade with its call runs on.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(60);
    // 60 units in 60 steps is 1 per step, so the node stays at 30 through the next 60 steps.
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(calls, 1);

    node->runAction(Sequence::create(MoveBy::create(1, {60, 0}), CallFunc::create([&] { ++calls; })));
    step(15);
    node->stopAllActions();
    step(100);
    // The second move starts from 30 and gets 15 steps before it is stopped.
    EXPECT_FLOAT_EQ(node->getPositionX(), 45);
    EXPECT_EQ(calls, 1) << "the call after a stopped move never comes";
}

TEST_F(ActionEffects, APausedNodeContinuesFromTheSamePoint) {
    int64_t firedAt = -1;
    int steps = 0;
    node->runAction(Sequence::create(MoveBy::create(1, {60, 0}), CallFunc::create([&] { firedAt = steps; })));
    auto run = [&](int n) {
        // steps goes up after the step itself, so a call sees the number of steps finished before
        // its own. Paused steps count too: 30 + 100 + 29 = 159.
        for (int i = 0; i < n; ++i, ++steps) step();
    };
    run(30);
    node->pause();
    run(100);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    // A paused action still counts as running; it is held, not dropped.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->resume();
    run(29);
    EXPECT_EQ(firedAt, -1);
    run(1);
    EXPECT_EQ(firedAt, 159) << "fires on the 30th step after resuming";
    EXPECT_EQ(node->getPositionX(), 60);
}

TEST_F(ActionEffects, ThePausedDirectorAdvancesNothing) {
    node->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    Director::getInstance()->pause();
    // Steps are still requested while the director is paused, but they must not use up any of the
    // action's time.
    step(60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    Director::getInstance()->resume();
    step(30);
    EXPECT_EQ(node->getPositionX(), 60);
}

TEST_F(ActionEffects, ClonesRunIndependently) {
    auto* original = Sequence::create(MoveBy::create(0.5f, {30, 0}), ScaleTo::create(0.5f, 2));
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(original);
    // The clone is taken after the original has been given to a node, and must still start from
    // the beginning with its own progress and its own target.
    other->runAction(original->clone());
    step(60);
    EXPECT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(other->getPositionX(), 30);
    EXPECT_EQ(other->getScale(), 2);
}
