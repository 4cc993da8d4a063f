// The scheduler: timed callbacks, per-frame updates, and pausing and
// resuming every target (the pause menu's freeze).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::kFrame;
using engine::testing::SceneFixture;

// Steps a scene frame by frame and checks when timers, per-frame updates and actions run and when
// they wait. Sixty steps make one second, so a delay or an interval turns into a step number that
// can be asserted. The tests schedule work on nodes, advance with step(), then read counters
// filled by lambdas or by a Ticker, or positions moved by actions. Pausing happens at three
// separate levels: a single node, the scheduler's hold on all targets, and the director.
class SchedulerTest : public SceneFixture {};

namespace {

Scheduler& scheduler() {
    return Director::getInstance()->getScheduler();
}

// Calls and time are tallied apart, so a test can tell a missed frame from a wrong frame time.
class Ticker : public Node {
public:
    static Ticker* create() { return createAutoreleased<Ticker>(); }
    void update(float dt) override {
        ++updates;
        seconds += dt;
    }
    int updates = 0;
    double seconds = 0;
};

}  // namespace

struct OnceCase {
    float delay;
    int step;  // the step that fires it
};

TEST_F(SchedulerTest, ScheduleOnceFiresOnTheStepThatReachesTheDelay) {
    // At 60 steps a second, 0.5 s ends on step 30, while 0.51 s is 30.6 steps and so fires on step
    // 31.
    const OnceCase cases[] = {{0, 1}, {kFrame, 1}, {0.5f, 30}, {1, 60}, {2, 120}, {0.51f, 31}};
    for (const auto& c : cases) {
        std::vector<int> fired;
        int steps = 0;
        node->scheduleOnce([&](float) { fired.push_back(steps); }, c.delay, "once");
        // The counter rises after step() returns, so the callback records an index one below the
        // step number. The 60 extra steps would expose a second firing, since the list must hold
        // exactly one entry.
        for (; steps < c.step + 60; ++steps) step();
        EXPECT_EQ(fired, std::vector<int>{c.step - 1}) << "delay " << c.delay;
        EXPECT_FALSE(scheduler().isScheduled("once", node));
    }
}

struct IntervalCase {
    float interval;
    int steps;
    int calls;
};

TEST_F(SchedulerTest, ScheduleRepeatsEveryInterval) {
    // 100 steps last about 1.67 s and hold three intervals of 0.5 s. 60 steps last 1 s and hold
    // 100 intervals of 0.01 s, so a single step may call the callback more than once.
    const IntervalCase cases[] = {
        {0, 10, 10},       // every frame
        {0.5f, 29, 0},     // not before the first interval
        {0.5f, 30, 1},     //
        {0.5f, 100, 3},    //
        {0.01f, 60, 100},  // shorter than a frame: every interval counts
    };
    for (const auto& c : cases) {
        int calls = 0;
        node->schedule([&](float) { ++calls; }, c.interval, "tick");
        step(c.steps);
        EXPECT_EQ(calls, c.calls) << c.interval << " s over " << c.steps << " steps";
        node->unschedule("tick");
        // The step after this would fire the 0 s and 0.01 s timers again if the key were still
        // scheduled.
        step();
        EXPECT_EQ(calls, c.calls) << "unscheduled";
    }
}

TEST_F(SchedulerTest, ASameKeyReplacesAndACallbackMayUnscheduleItself) {
    int first = 0, second = 0, self = 0;
    node->scheduleOnce([&](float) { ++first; }, 0.1f, "k");
    // Same node and same key: this takes the place of the 0.1 s timer, which therefore never fires
    // although 30 steps pass its delay.
    node->scheduleOnce([&](float) { ++second; }, 0.2f, "k");
    node->schedule(
        [&](float) {
            // Removes the timer from inside its own call, so the scheduler must cope with its list
            // changing while it runs.
            if (++self == 3) node->unschedule("self");
        },
        0, "self");
    step(30);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(self, 3);
}

TEST_F(SchedulerTest, UpdatesRunEveryFrameWithTheFramesTime) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->scheduleUpdate();
    t->scheduleUpdate();  // once is enough
    step(60);
    EXPECT_EQ(t->updates, 60);
    EXPECT_NEAR(t->seconds, 1, 1e-5);
    t->pause();
    step(10);
    EXPECT_EQ(t->updates, 60);
    // Resumed before unscheduling, so the last ten steps test the unscheduling and not the pause.
    t->resume();
    t->unscheduleUpdate();
    step(10);
    EXPECT_EQ(t->updates, 60);
}

TEST_F(SchedulerTest, APausedTargetsTimersWaitAndKeepTheirProgress) {
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 1, "later");
    step(30);
    node->pause();
    step(300);
    EXPECT_EQ(calls, 0);
    node->resume();
    // 30 steps before the pause and 29 after make 59 of the 60 needed; the 300 paused steps count
    // for nothing.
    step(29);
    EXPECT_EQ(calls, 0);
    step();
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, PauseAllTargetsHoldsEverythingOutsideTheKeptSubtreeAndLetsGoOnlyThat) {
    Ticker* updating = Ticker::create();
    Node* acting = Node::create();
    Node* timed = Node::create();
    Node* idle = Node::create();
    Node* alreadyPaused = Node::create();
    Node* menu = Node::create();
    Node* button = Node::create();
    for (Node* n : {static_cast<Node*>(updating), acting, timed, idle, alreadyPaused, menu})
        scene->addChild(n);
    menu->addChild(button);
    updating->scheduleUpdate();
    acting->runAction(MoveBy::create(1, {60, 0}));
    int timerCalls = 0;
    timed->schedule([&](float) { ++timerCalls; }, 0, "t");
    alreadyPaused->runAction(MoveBy::create(1, {60, 0}));
    // Paused before the first step, so its position stays 0 throughout and any release by
    // resumeAllTargets() would show.
    alreadyPaused->pause();
    step(30);

    scheduler().pauseAllTargets(menu);
    // What starts during the hold waits too: an idle node's new action and timer, a node made now.
    idle->runAction(MoveBy::create(1, {60, 0}));
    int lateCalls = 0;
    idle->scheduleOnce([&](float) { ++lateCalls; }, 0.1f, "late");
    Node* made = Node::create();
    scene->addChild(made);
    made->runAction(MoveBy::create(1, {60, 0}));
    // The kept subtree runs, children made there included.
    button->runAction(MoveBy::create(1, {60, 0}));
    Node* madeInMenu = Node::create();
    menu->addChild(madeInMenu);
    madeInMenu->runAction(MoveBy::create(1, {60, 0}));
    // Longer than the 60 steps a one-second move needs: the menu's nodes finish at 60, while the
    // held ones stay where they were.
    step(100);
    EXPECT_EQ(updating->updates, 30);
    EXPECT_FLOAT_EQ(acting->getPositionX(), 30);
    EXPECT_EQ(timerCalls, 30);
    EXPECT_EQ(idle->getPositionX(), 0);
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(made->getPositionX(), 0);
    EXPECT_FALSE(idle->isPaused()) << "held, not paused: its own state is untouched";
    EXPECT_TRUE(idle->isFrozen());
    EXPECT_FLOAT_EQ(button->getPositionX(), 60);
    EXPECT_FLOAT_EQ(madeInMenu->getPositionX(), 60);

    scheduler().resumeAllTargets();
    EXPECT_TRUE(alreadyPaused->isPaused()) << "paused by someone else: stays paused";
    step(30);
    EXPECT_EQ(updating->updates, 60);
    EXPECT_FLOAT_EQ(acting->getPositionX(), 60);
    EXPECT_EQ(timerCalls, 60);
    EXPECT_FLOAT_EQ(idle->getPositionX(), 30);
    EXPECT_EQ(lateCalls, 1);
    EXPECT_FLOAT_EQ(made->getPositionX(), 30);
    EXPECT_EQ(alreadyPaused->getPositionX(), 0);
}

TEST_F(SchedulerTest, ATargetThatLeftTheSceneWhileHeldStaysPaused) {
    Node* mover = Node::create();
    scene->addChild(mover);
    mover->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    scheduler().pauseAllTargets();
    // Keeps the node alive once its parent lets go of it, so it can still be examined below.
    RefPtr<Node> keep(mover);
    mover->removeFromParentAndCleanup(false);
    scheduler().resumeAllTargets();
    EXPECT_TRUE(mover->isPaused());
    step(60);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 30);
}

TEST_F(SchedulerTest, TheTotalTimeCountsOnlyUnpausedFrames) {
    // Compared as a difference, because the scheduler's clock need not start this test at zero.
    const double before = scheduler().getTotalTime();
    step(60);
    Director::getInstance()->pause();
    step(60);
    Director::getInstance()->resume();
    EXPECT_NEAR(scheduler().getTotalTime() - before, 1, 1e-6);
}

TEST_F(SchedulerTest, SchedulingWithoutAFunctionIsIgnored) {
    setLogToStderr(false);
    node->schedule(nullptr, 0, "empty");
    setLogToStderr(true);
    EXPECT_FALSE(scheduler().isScheduled("empty", node));
    // Would call the missing function if an entry had been stored after all.
    step();
}
