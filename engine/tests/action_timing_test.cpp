// Timing of actions on the scheduler's clock: when containers finish, how
// leftovers carry from child to child, repeat counts, and when actions that
// are added mid-frame start.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::SceneFixture;

// Attaches actions to nodes, advances the director's clock by hand and checks on which step each
// effect appears. Most cases lean on a step of 1/60 s, so durations turn into whole step counts
// such as 1 s = 60, and call actions write the step they ran on into locals of the test. Other
// cases feed in frames of 0.3 s or 1 s to show how time is shared out inside containers. The
// tables hold factories, so an action is built just before it is run on a fresh node.
class ActionTiming : public SceneFixture {};

namespace {

// The counter moves on only after the frame's actions have run. A call made in the first step
// after runAction therefore still reads the starting count, which is why the tests add 1 to the
// difference.
int64_t frame() {
    return Director::getInstance()->getFrameCount();
}

struct FireCase {
    const char* what;
    std::function<FiniteTimeAction*()> make;
    int step;  // the step (counted from 1 after runAction) in which a call after it fires
};

}  // namespace

TEST_F(ActionTiming, ACallAfterAnActionFiresOnTheStepThatEndsIt) {
    const FireCase cases[] = {
        {"call alone", [] { return DelayTime::create(0); }, 1},
        {"1 s delay", [] { return DelayTime::create(1); }, 60},
        {"2.5 s delay", [] { return DelayTime::create(2.5f); }, 150},
        {"two halves", [] { return Sequence::create(DelayTime::create(0.5f), DelayTime::create(0.5f)); }, 60},
        {"three thirds",
         [] {
             // Neither 1/3 nor 1/60 is exact in a float, so the summed parts may miss 1 s by a
             // rounding error. The end must still fall on step 60 and not slip to 61.
             return Sequence::create(DelayTime::create(1 / 3.f), DelayTime::create(1 / 3.f),
                                     DelayTime::create(1 / 3.f));
         },
         60},
        {"nested sequence and spawn",
         [] {
             // The inner sequence takes 0.25 + 0.25 = 0.5 s and the spawn takes the longer of 0.5
             // and 0.25 + 0.25, so the whole lasts 1 s, or 60 steps.
             return Sequence::create(
                 Sequence::create(DelayTime::create(0.25f), DelayTime::create(0.25f)),
                 Spawn::create(DelayTime::create(0.5f),
                               Sequence::create(DelayTime::create(0.25f), DelayTime::create(0.25f))));
         },
         60},
        {"spawn lasts as long as its longest",
         [] { return Spawn::create(DelayTime::create(0.5f), DelayTime::create(1)); }, 60},
        {"ten tenths", [] { return Repeat::create(DelayTime::create(0.1f), 10); }, 60},
        {"repeat of a sequence",
         [] {
             return Repeat::create(Sequence::create(DelayTime::create(0.05f), DelayTime::create(0.05f)), 10);
         },
         60},
        {"eased delay", [] { return EaseBounceOut::create(DelayTime::create(1)); }, 60},
        {"zero-length steps in between",
         [] {
             // Children without duration must not cost a step each: 0.5 + 0 + 0 + 0.5 s is still
             // 60 steps, not 62.
             return Sequence::create(DelayTime::create(0.5f), FadeOut::create(0), Show::create(),
                                     DelayTime::create(0.5f));
         },
         60},
        {"built from a list",
         [] {
             std::vector<FiniteTimeAction*> parts{DelayTime::create(0.25f), DelayTime::create(0.5f),
                                                  DelayTime::create(0.25f)};
             return Sequence::create(parts);
         },
         60},
        {"110 s countdown", [] { return DelayTime::create(110); }, 6600},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        scene->addChild(n);
        int64_t firedAt = -1;
        const int64_t start = frame();
        // The call is the last child of an outer sequence, so it fires in the very step in which
        // the case's action ends.
        n->runAction(Sequence::create(c.make(), CallFunc::create([&] { firedAt = frame() - start + 1; })));
        // Ten spare steps let a late call show its real step in the failure message; -1 then means
        // it did not fire even by that time.
        stepUntil([&] { return firedAt >= 0; }, c.step + 10);
        EXPECT_EQ(firedAt, c.step) << c.what;
        // A finished action has to leave the node in the step that ends it, not one frame later.
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.what;
    }
}

TEST_F(ActionTiming, AnIntervalEndsOnTheStepThatReachesItsDuration) {
    node->runAction(MoveBy::create(1, {60, 0}));
    // 59 steps are about 0.983 s, so the node is close to 59 and the action is still held.
    step(59);
    EXPECT_LT(node->getPositionX(), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step();
    // Compared exactly: the last update has to land on the full offset, with no residue from
    // adding up 60 float steps.
    EXPECT_EQ(node->getPositionX(), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

struct LeftoverCase {
    const char* what;
    std::function<FiniteTimeAction*()> make;
    Vec2 after[4];  // positions after each of four frames of 0.3 s
};

TEST_F(ActionTiming, LeftoverTimeCarriesIntoTheNextChild) {
    // Frames of 0.3 s over 0.5 s parts: the second frame ends a part 0.1 s early, and that 0.1 s
    // belongs to what follows.
    const LeftoverCase cases[] = {
        {"sequence",
         [] {
             // Traced: 0.3 s gives 30 * 0.6 = 18. At 0.6 s the first move is complete and the
             // second has had 0.1 s, so y = 50 * 0.2 = 10. At 0.9 s y = 50 * 0.8 = 40, and at 1.2
             // s it stays at its end, 50.
             return Sequence::create(MoveBy::create(0.5f, {30, 0}), MoveBy::create(0.5f, {0, 50}));
         },
         {{18, 0}, {30, 10}, {30, 40}, {30, 50}}},
        {"repeat",
         [] {
             // Speed is 20 a second across the round boundary: 6, then 10 + 2 = 12, then 18. The
             // fourth frame would reach 24 but two rounds stop at 20.
             return Repeat::create(MoveBy::create(0.5f, {10, 0}), 2);
         },
         {{6, 0}, {12, 0}, {18, 0}, {20, 0}}},
        {"repeat forever",
         [] {
             // Same numbers as the finite repeat, except that a third round takes the time after 1
             // s and the fourth frame reaches 24.
             return RepeatForever::create(MoveBy::create(0.5f, {10, 0}));
         },
         {{6, 0}, {12, 0}, {18, 0}, {24, 0}}},
        {"spawn in a sequence",
         [] {
             // The leftover is counted from the end of the spawn's longest child, 0.5 s, and not
             // from the 0.2 s delay, so the positions equal those of the plain sequence.
             return Sequence::create(Spawn::create(DelayTime::create(0.2f), MoveBy::create(0.5f, {30, 0})),
                                     MoveBy::create(0.5f, {0, 50}));
         },
         {{18, 0}, {30, 10}, {30, 40}, {30, 50}}},
        {"eased part in a sequence",
         [] {
             // Easing bends progress, not time: the part still ends at 0.5 s and hands on a plain
             // 0.1 s, which moves y by 10.
             return Sequence::create(EaseSineIn::create(DelayTime::create(0.5f)),
                                     MoveBy::create(0.5f, {0, 50}));
         },
         {{0, 0}, {0, 10}, {0, 40}, {0, 50}}},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(c.make());
        for (int i = 0; i < 4; ++i) {
            Director::getInstance()->step(0.3f);
            EXPECT_NEAR(n->getPositionX(), c.after[i].x, 1e-4) << c.what << " frame " << i + 1;
            EXPECT_NEAR(n->getPositionY(), c.after[i].y, 1e-4) << c.what << " frame " << i + 1;
        }
        // The endless case does not finish by itself, so its node is taken out before the next
        // case starts.
        n->removeFromParent();
    }
}

TEST_F(ActionTiming, CallsRightAfterAnIntervalSeeItsEndInTheSameFrame) {
    std::vector<std::string> log;
    const int64_t start = frame();
    // By the time the call runs, the move must have set its final x; a call made before that last
    // update would log a smaller number.
    node->runAction(Sequence::create(MoveTo::create(0.5f, {100, 0}), CallFunc::create([&] {
                                         log.push_back("call at " + std::to_string(frame() - start + 1) +
                                                       " x=" + std::to_string(int(node->getPositionX())));
                                     }),
                                     Hide::create(), CallFuncN::create([&](Node* n) {
                                         log.push_back(n == node && !n->isVisible() ? "hidden" : "wrong");
                                     })));
    step(30);
    // Comparing the whole list checks the order as well as that each call ran once.
    EXPECT_EQ(log, (std::vector<std::string>{"call at 30 x=100", "hidden"}));
}

TEST_F(ActionTiming, InstantsInASpawnRunOnItsFirstStep) {
    int calls = 0;
    node->runAction(
        Spawn::create(MoveBy::create(1, {60, 0}), CallFunc::create([&] { ++calls; }), Hide::create()));
    step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node->isVisible());
    // The spawn goes on for 59 more steps because of the move, and its instant children must not
    // run again in them.
    step(59);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getPositionX(), 60);
}

struct RepeatCase {
    const char* what;
    unsigned times;
    float round;   // seconds per round
    int steps;     // steps to run
    int expected;  // calls seen
};

TEST_F(ActionTiming, RepeatRunsItsRoundsExactly) {
    // A round of 0.1 s is six steps and its call comes at the end, so calls fall on steps 6, 12
    // and 18. That makes 17 steps give two calls and 18 give three.
    const RepeatCase cases[] = {
        {"three rounds of 0.1 s", 3, 0.1f, 18, 3},       {"not more afterwards", 3, 0.1f, 100, 3},
        {"one short of the last round", 3, 0.1f, 17, 2}, {"rounds that take no time run at once", 5, 0, 1, 5},
        {"zero times runs nothing", 0, 0.1f, 30, 0},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        scene->addChild(n);
        int calls = 0;
        // With a round length of 0 the call stands alone, without a delay, so the repeated action
        // has no duration at all and its five rounds must fit in one step.
        FiniteTimeAction* round = c.round > 0
                                      ? static_cast<FiniteTimeAction*>(Sequence::create(
                                            DelayTime::create(c.round), CallFunc::create([&] { ++calls; })))
                                      : CallFunc::create([&] { ++calls; });
        n->runAction(Repeat::create(round, c.times));
        step(c.steps);
        EXPECT_EQ(calls, c.expected) << c.what;
        n->removeFromParent();
    }
}

TEST_F(ActionTiming, RepeatedRelativeMovesAccumulate) {
    // Each round has to start from where the last one left the node. Rounds take 15 steps and add
    // 10, so x is 10 after 15 steps and 40 after 60; reusing the first start position would leave
    // it at 10.
    node->runAction(Repeat::create(MoveBy::create(0.25f, {10, 0}), 4));
    step(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    step(45);
    EXPECT_FLOAT_EQ(node->getPositionX(), 40);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, RepeatForeverKeepsTheBeatAndRunsInstantRoundsOncePerFrame) {
    int beats = 0, ticks = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++beats; }))));
    Node* other = Node::create();
    scene->addChild(other);
    // A round that takes no time could be repeated without end inside a single frame, so it is
    // limited to one round per frame: 600 steps, 600 ticks.
    other->runAction(RepeatForever::create(CallFunc::create([&] { ++ticks; })));
    step(600);
    EXPECT_EQ(beats, 100);
    EXPECT_EQ(ticks, 600);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    // A long frame holds several rounds.
    Director::getInstance()->step(1.0f);
    // 1.0 s holds ten rounds of 0.1 s, and every one must make its call in that single step: 100 +
    // 10.
    EXPECT_EQ(beats, 110);
}

TEST_F(ActionTiming, ThePulseOfAnIconLastsFiveAndAHalfSecondsARound) {
    // wait 3 + 0.1 i, scale to 1.2 in 0.2, scale to 1.0 in 0.2, wait 2 - 0.1 i: 5.4 s whatever i is.
    std::vector<int64_t> peaks;
    const int64_t start = frame();
    const float i = 3;
    // With 3 the first wait is 3.3 s, or 198 steps, and scaling up takes 12 more, so the first
    // peak is on step 210. A round is 5.4 s = 324 steps, which puts the next ones on 534 and 858.
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(3 + 0.1f * i), ScaleTo::create(0.2f, 1.2f),
                         CallFunc::create([&] { peaks.push_back(frame() - start + 1); }),
                         ScaleTo::create(0.2f, 1.0f), DelayTime::create(2 - 0.1f * i))));
    step(3 * 324);
    EXPECT_EQ(peaks, (std::vector<int64_t>{210, 534, 858}));
    EXPECT_EQ(node->getScale(), 1.0f);
}

TEST_F(ActionTiming, ActionsAddedDuringTheActionPassStartNextFrame) {
    // Whether the other node already has actions (and so an earlier or later place in the pass)
    // must not matter: additions wait for the next frame.
    for (bool otherBusy : {false, true}) {
        Node* other = Node::create();
        scene->addChild(other);
        int64_t firedAt = -1, ranAt = -1;
        const int64_t start = frame();
        node->runAction(CallFunc::create([&] {
            ranAt = frame() - start + 1;
            other->runAction(CallFunc::create([&] { firedAt = frame() - start + 1; }));
            // Also adds to the node whose own actions are being run at that moment, which must not
            // disturb the pass.
            node->runAction(CallFunc::create([] {}));
        }));
        // A busy other node comes after this one in the pass.
        if (otherBusy) other->runAction(RepeatForever::create(DelayTime::create(1)));
        step(3);
        EXPECT_EQ(ranAt, 1);
        // The outer call runs in step 1 and the one it adds in step 2, for both placements of the
        // other node.
        EXPECT_EQ(firedAt, 2) << (otherBusy ? "busy" : "idle");
        other->removeFromParent();
    }
}

TEST_F(ActionTiming, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
    Node* loose = Node::create();
    loose->runAction(MoveBy::create(0.5f, {30, 0}));
    step(10);
    EXPECT_EQ(loose->getPositionX(), 0) << "kept alive by its action, but idle";
    scene->addChild(loose);
    // The ten steps spent outside the scene do not count towards the move: it still needs its full
    // 0.5 s, 30 steps, after the node enters.
    step(30);
    EXPECT_EQ(loose->getPositionX(), 30);
}

TEST_F(ActionTiming, EndlessChildrenRunInsideContainers) {
    // Wait, then beat forever; and two endless loops side by side.
    std::vector<int64_t> beats;
    int scales = 0;
    const int64_t start = frame();
    // An endless action is allowed as the last child, and the sequence then does not end. The wait
    // takes 60 steps and each beat 30 more: 90, 120, 150, 180.
    node->runAction(Sequence::create(
        DelayTime::create(1),
        RepeatForever::create(Sequence::create(
            DelayTime::create(0.5f), CallFunc::create([&] { beats.push_back(frame() - start + 1); })))));
    Node* runner = Node::create();
    scene->addChild(runner);
    runner->runAction(Spawn::create(
        RepeatForever::create(RotateBy::create(1, 90)),
        RepeatForever::create(Sequence::create(ScaleTo::create(0.2f, 1, 0.98f), ScaleTo::create(0.2f, 1, 1),
                                               CallFunc::create([&] { ++scales; })))));
    step(180);
    EXPECT_EQ(beats, (std::vector<int64_t>{90, 120, 150, 180}));
    // A scaling round is 0.2 + 0.2 s = 24 steps, and 180 / 24 = 7.5, so seven rounds are complete.
    // The rotation beside it makes three rounds of 90 degrees in the same time.
    EXPECT_EQ(scales, 7);
    EXPECT_NEAR(runner->getRotation(), 270, 1e-2);
    // The spawn counts as one running action, whatever the number of its children.
    EXPECT_EQ(runner->getNumberOfRunningActions(), 1u);
}
