// Ownership and safety: actions that remove their own node, stop
// themselves, or outlive the scene; a running action keeps its node alive.
// Run under the address sanitizer, a use after free fails these tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/tests/support/actions_fixture.h"

using namespace engine;
using engine::testing::SceneFixture;

// Small helpers make lifetimes visible: a node that sets a flag when destroyed, an action that
// counts its stops, and a log collector. The tests then remove, stop or reset things at awkward
// moments, often from inside a callback, and check both that the object went away at the expected
// step and that nothing after it ran. Several step on for some frames after the object is gone, so
// that a leftover pointer to it would be used and noticed. Flags and counters are locals reached
// by pointer, and must outlive what writes to them.
class ActionLifetime : public SceneFixture {};

namespace {

/// A node that reports its destruction.
class WatchedNode : public Node {
public:
    // The flag is attached after construction and written by the destructor without a check, so
    // create is the only proper way to make one.
    static WatchedNode* create(bool* destroyed) {
        auto* n = createAutoreleased<WatchedNode>();
        n->destroyed_ = destroyed;
        return n;
    }
    ~WatchedNode() override { *destroyed_ = true; }

private:
    bool* destroyed_ = nullptr;
};

/// An interval action that counts how often it is stopped.
class StopCounter : public ActionInterval {
public:
    static StopCounter* create(float duration, int* stops) {
        auto* a = createAutoreleased<StopCounter>();
        a->initWithDuration(duration);
        a->stops_ = stops;
        return a;
    }
    bool init() { return true; }
    // Counts first, then passes the stop on so that the base class still does its own part.
    void stop() override {
        ++*stops_;
        ActionInterval::stop();
    }

private:
    int* stops_ = nullptr;
};

/// Collects log lines for the test's lifetime.
class LogCapture {
public:
    // The sink writes to lines as soon as it is registered. That works because lines is declared
    // before id_ and is therefore constructed first; swapping the two members would break it.
    LogCapture() : id_(addLogSink([this](const std::string& line) { lines.push_back(line); })) {
        setLogToStderr(false);
    }
    ~LogCapture() {
        // The sink holds a pointer to this object, so it must be gone before lines is destroyed.
        removeLogSink(id_);
        setLogToStderr(true);
    }
    std::vector<std::string> lines;

private:
    int id_;
};

}  // namespace

TEST_F(ActionLifetime, ACallThatRemovesItsOwnNodeEndsItsSequenceSafely) {
    bool destroyed = false;
    int later = 0;
    Node* n = WatchedNode::create(&destroyed);
    scene->addChild(n);
    // The node's parent lets go of it inside the call, and the running action is what keeps it
    // alive for the opacity change. The steps after the call take no time, so they would run in
    // this same step if the sequence were not stopped.
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFuncN::create([](Node* self) {
                                      self->removeFromParent();
                                      self->setOpacity(10);  // still alive during its own call
                                  }),
                                  FadeOut::create(0), CallFunc::create([&] { ++later; })));
    // The delay of 0.5 s is 30 steps; one short of that nothing may have happened.
    step(29);
    EXPECT_FALSE(destroyed);
    step();
    EXPECT_TRUE(destroyed) << "released once the frame is over";
    EXPECT_EQ(later, 0) << "the rest of a stopped sequence never runs";
    step(10);
}

TEST_F(ActionLifetime, RemoveSelfInASpawnOrSequenceStopsWhatFollows) {
    struct Case {
        const char* what;
        // Takes the counter as an argument because the table is built before the loop creates one
        // for each case.
        std::function<FiniteTimeAction*(int* calls)> make;
    };
    const Case cases[] = {
        {"sequence",
         [](int* calls) {
             return Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                     CallFunc::create([calls] { ++*calls; }));
         }},
        {"spawn",
         [](int* calls) {
             // The removal runs beside a move of 1 s that has barely begun, so the spawn is cut
             // off with a child still unfinished.
             return Sequence::create(DelayTime::create(0.1f),
                                     Spawn::create(RemoveSelf::create(), MoveBy::create(1, {10, 0})),
                                     CallFunc::create([calls] { ++*calls; }));
         }},
        {"inside a repeat",
         [](int* calls) {
             // The call comes before the removal, so the first round counts once. The two rounds
             // left must not run.
             return Repeat::create(
                 Sequence::create(DelayTime::create(0.1f), CallFunc::create([calls] { ++*calls; }),
                                  RemoveSelf::create()),
                 3);
         }},
    };
    for (const auto& c : cases) {
        bool destroyed = false;
        int calls = 0;
        Node* n = WatchedNode::create(&destroyed);
        scene->addChild(n);
        n->runAction(c.make(&calls));
        // 0.5 s is longer than three rounds of 0.1 s, so further rounds would have had time to
        // show.
        step(30);
        EXPECT_TRUE(destroyed) << c.what;
        EXPECT_EQ(scene->getChildrenCount(), 1u) << c.what;  // the fixture's node
        // At most one, because the repeat makes its call before removing the node.
        EXPECT_LE(calls, 1) << c.what;
    }
}

TEST_F(ActionLifetime, RemovingAnotherNodeFromACallStopsItsActions) {
    bool destroyed = false;
    Node* victim = WatchedNode::create(&destroyed);
    scene->addChild(victim);
    // Never ends by itself, so only the removal can release the node.
    victim->runAction(RepeatForever::create(MoveBy::create(0.1f, {1, 0})));
    // The call holds a plain pointer, which is good only because the scene still owns the victim
    // when it runs.
    node->runAction(Sequence::create(DelayTime::create(0.2f),
                                     CallFunc::create([victim] { victim->removeFromParent(); })));
    step(12);
    EXPECT_TRUE(destroyed);
    step(10);
}

TEST_F(ActionLifetime, ACallMayStopEverythingOnItsNodeAndStartAfresh) {
    std::vector<std::string> log;
    node->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                                         node->stopAllActions();
                                         // An action started from inside a call does not run in
                                         // the same step: "fresh" appears only after the next one.
                                         // The "never" call would have followed at once, so its
                                         // absence shows that the sequence really stopped.
                                         node->runAction(CallFunc::create([&] { log.push_back("fresh"); }));
                                         log.push_back("stopped");
                                     }),
                                     CallFunc::create([&] { log.push_back("never"); })));
    step(30);
    EXPECT_EQ(log, (std::vector<std::string>{"stopped"}));
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"stopped", "fresh"}));
    // The endless rotation was stopped along with the sequence, and the fresh call has finished.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionLifetime, ARunningActionKeepsALooseNodeAlive) {
    bool destroyed = false;
    // Never added to the scene, so no parent holds it.
    Node* loose = WatchedNode::create(&destroyed);
    loose->runAction(RepeatForever::create(DelayTime::create(1)));
    step(3);  // the pool has drained: only the action holds it
    EXPECT_FALSE(destroyed);
    // Drops the last hold on the node, which is destroyed before this line returns. The pointer
    // must not be used afterwards.
    loose->stopAllActions();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionLifetime, ANodeFreedWhenItsLastActionEndsMayStopOtherNodesActions) {
    // Its destructor stops other nodes' actions while the manager is still dropping finished targets.
    struct StopsOthersWhenFreed : Node {
        std::vector<Node*> others;
        bool* destroyed = nullptr;
        ~StopsOthersWhenFreed() override {
            for (Node* n : others) n->stopAllActions();
            *destroyed = true;
        }
    };
    bool destroyed = false;
    auto* leaving = createAutoreleased<StopsOthersWhenFreed>();
    leaving->destroyed = &destroyed;
    // These nodes have no parent, and stopping their actions takes away the other hold on them.
    // The list keeps them alive so they can still be asked for their counts below.
    std::vector<RefPtr<Node>> others;
    for (int i = 0; i < 3; ++i) {
        others.emplace_back(Node::create());
        // Lasts 1 s, far beyond the 10 steps taken below, so a count of 0 can only come from the
        // destructor.
        others.back()->runAction(MoveBy::create(1, {10, 0}));
        leaving->others.push_back(others.back().get());
    }
    scene->addChild(leaving);
    leaving->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
    step(10);
    ASSERT_TRUE(destroyed);
    for (const auto& n : others) EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // The manager must still accept and keep a new action after its targets were changed in the
    // middle of an update.
    node->runAction(MoveBy::create(1, {10, 0}));
    step();
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionLifetime, EveryActionIsStoppedExactlyOnce) {
    // One counter for each way of ending: running out, removal of the node, stopping by tag,
    // stopping the container, and resetting the director.
    int finished = 0, removed = 0, byTag = 0, inContainer = 0, onReset = 0;
    node->runAction(StopCounter::create(0.1f, &finished));
    node->runAction(StopCounter::create(1, &removed));
    auto* tagged = StopCounter::create(1, &byTag);
    tagged->setTag(3);
    node->runAction(tagged);
    // The counter is the first child and lasts 1 s, so it is the one running when the sequence is
    // stopped at step 10. runAction hands back the action, which is kept for that.
    auto* outer =
        node->runAction(Sequence::create(StopCounter::create(1, &inContainer), DelayTime::create(1)));
    Node* other = Node::create();
    scene->addChild(other);
    // Long enough to be still running when the director is reset.
    other->runAction(StopCounter::create(5, &onReset));
    step(10);
    node->stopActionByTag(3);
    node->stopAction(outer);
    EXPECT_EQ(byTag, 1);
    EXPECT_EQ(inContainer, 1) << "stopping a container stops its running child";
    step(10);
    EXPECT_EQ(finished, 1);
    node->removeFromParent();
    EXPECT_EQ(removed, 1) << "cleanup stops it";
    Director::getInstance()->reset();
    EXPECT_EQ(onReset, 1);
    // Checked last, so that a second stop caused by the removal or the reset would push the sum
    // above 5.
    EXPECT_EQ(finished + removed + byTag + inContainer + onReset, 5);
}

TEST_F(ActionLifetime, AnActionCannotRunTwiceAtOnce) {
    LogCapture capture;
    // The manager lets go of an action when it finishes, so this hold is needed to run the same
    // object again.
    RefPtr<MoveBy> move(MoveBy::create(1, {60, 0}));  // outlives its first run
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(move);
    // Refused with one log line. The first run must go on undisturbed, which the position after 60
    // steps shows.
    other->runAction(move);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("already running"), std::string::npos);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    step(60);
    EXPECT_EQ(node->getPositionX(), 60);

    // Once finished the same object may run again.
    other->runAction(move);
    // The second run starts from the other node's own position and covers the full 60 again.
    step(60);
    EXPECT_EQ(other->getPositionX(), 60);
}

TEST_F(ActionLifetime, BadArgumentsGiveNullAndALogLine) {
    LogCapture capture;
    FiniteTimeAction* none = nullptr;
    // One null child is enough to refuse the whole sequence, even after a good one.
    EXPECT_EQ(Sequence::create(DelayTime::create(1), none), nullptr);
    EXPECT_EQ(Spawn::create(none), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
    // One line for each of the five refused calls. The count is taken before runAction gets its
    // null, so that call is not held to logging anything.
    EXPECT_EQ(capture.lines.size(), 5u);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    step();
}

TEST_F(ActionLifetime, ResettingTheDirectorMidSequenceIsSafe) {
    bool destroyed = false;
    Node* n = WatchedNode::create(&destroyed);
    scene->addChild(n);
    n->runAction(Sequence::create(DelayTime::create(10), CallFunc::create([] { FAIL() << "must not run"; })));
    step(5);
    Director::getInstance()->reset();
    // The node goes during the reset itself, with no further step needed.
    EXPECT_TRUE(destroyed);
    // The call was due after 600 steps, so 700 more would reach it if the sequence had survived.
    step(700);
}
