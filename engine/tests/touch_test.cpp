// Touch routing: the order listeners are offered a touch in, swallowing,
// per-finger claims, pause and removal with the node, and changes made from
// inside a handler.

#include <gtest/gtest.h>

#include <functional>

#include "engine/input/Touch.h"
#include "support/input_fixture.h"

using namespace engine;
using engine::testing::InputFixture;

namespace {

class TouchRouting : public InputFixture {};

// The log holds one entry per call a listener gets: the listener's name, then b, m, e or c for
// began, moved, ended or cancelled, then the finger's id. So hi.b0 is finger 0 going down on hi.
struct OrderCase {
    const char* name;
    std::function<void(TouchRouting&)> build;
    const char* expected;  // began log, front-most first
};

}  // namespace

// Listeners made by listen without further arguments claim a touch and let it through, so each
// case logs every listener that is offered the finger, in order.
TEST_F(TouchRouting, OfferOrderFollowsDrawingOrderReversedWithFixedPrioritiesAround) {
    const OrderCase cases[] = {
        {"higher z first",
         [](TouchRouting& f) {
             f.listen(f.addNode(nullptr, 1), "hi");
             f.listen(f.addNode(nullptr, 0), "lo");
         },
         "hi.b0 lo.b0"},
        {"equal z: later arrival first",
         [](TouchRouting& f) {
             f.listen(f.addNode(), "first");
             f.listen(f.addNode(), "second");
         },
         "second.b0 first.b0"},
        {"child drawn after its parent comes first",
         [](TouchRouting& f) {
             Node* parent = f.addNode();
             f.listen(parent, "parent");
             f.listen(f.addNode(parent, 0), "child");
         },
         "child.b0 parent.b0"},
        {"child below zero is behind its parent",
         [](TouchRouting& f) {
             Node* parent = f.addNode();
             f.listen(f.addNode(parent, -1), "under");
             f.listen(parent, "parent");
         },
         "parent.b0 under.b0"},
        {"a whole subtree is in front of a lower sibling",
         [](TouchRouting& f) {
             Node* front = f.addNode(nullptr, 2);
             Node* back = f.addNode(nullptr, 1);
             // The z of 100 counts only among back's children. What decides is front at 2 against
             // back at 1, so even a child at -5 under front is offered the touch first.
             f.listen(f.addNode(back, 100), "backChild");
             f.listen(f.addNode(front, -5), "frontUnder");
         },
         "frontUnder.b0 backChild.b0"},
        {"reorder makes the node the latest arrival",
         [](TouchRouting& f) {
             Node* a = f.addNode();
             f.listen(a, "a");
             f.listen(f.addNode(), "b");
             // The z stays 0. The call alone makes this node the last to arrive, and without it b
             // would come first.
             f.scene->reorderChild(a, 0);
         },
         "a.b0 b.b0"},
        {"negative fixed before, non-negative fixed after the scene graph",
         [](TouchRouting& f) {
             // Registered in the reverse of the expected order, so only the priority numbers can
             // produce it.
             f.listenFixed(1, "p1");
             f.listenFixed(0, "p0");
             f.listen(f.addNode(), "node");
             f.listenFixed(-1, "m1");
             f.listenFixed(-5, "m5");
         },
         "m5.b0 m1.b0 node.b0 p0.b0 p1.b0"},
        {"two listeners on one node keep arrival order",
         [](TouchRouting& f) {
             // The opposite of two nodes at equal z: on one node the first listener added is the
             // first asked.
             Node* n = f.addNode();
             f.listen(n, "one");
             f.listen(n, "two");
         },
         "one.b0 two.b0"},
        {"a hidden node still hears touches",
         [](TouchRouting& f) {
             Node* hidden = f.addNode(nullptr, 1);
             // The dispatcher does not look at visibility, so a handler that cares has to check
             // it, as Menu::touchBegan does by walking up its parents.
             hidden->setVisible(false);
             f.listen(f.addNode(hidden), "hiddenChild");
             f.listen(hidden, "hidden");
         },
         "hiddenChild.b0 hidden.b0"},
        {"a node outside the running scene hears nothing",
         [](TouchRouting& f) {
             Node* loose = Node::create();
             f.listen(loose, "loose");
             f.listen(f.addNode(), "in");
         },
         "in.b0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.build(*this);
        step();
        dispatcher().dispatchTouchBegan(0, {1, 1});
        EXPECT_EQ(take(), c.expected);
        // Frees finger 0 for the next case, and the take after it throws away the cancel entries.
        dispatcher().dispatchTouchCancelled(0, {1, 1});
        take();
    }
}

// Claiming and swallowing stop the touch only together. A front listener that claims without
// swallowing shares the finger, and one that swallows without claiming lets it pass and hears no
// end.
TEST_F(TouchRouting, SwallowingStopsAClaimedTouchOnly) {
    struct Case {
        bool frontClaims, frontSwallows;
        const char* expected;
    } cases[] = {
        {true, true, "front.b0 front.e0"},
        {true, false, "front.b0 back.b0 front.e0 back.e0"},
        {false, true, "front.b0 back.b0 back.e0"},
        {false, false, "front.b0 back.b0 back.e0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "claims " << c.frontClaims << " swallows " << c.frontSwallows);
        SetUp();
        listen(addNode(), "back");
        // The last argument is the finger id the listener claims, -1 for any. With 99 it is asked
        // but declines the tap's finger 0.
        listen(addNode(), "front", c.frontSwallows, c.frontClaims ? -1 : 99);
        tap();
        EXPECT_EQ(take(), c.expected);
    }
}

// Finger 0 is claimed and swallowed by zero, the later arrival, so one is not even asked. Finger 1
// is declined by zero and claimed by one. From then on moves, ends and cancels go by finger to its
// claimant, however the two are mixed.
TEST_F(TouchRouting, EachFingerGoesToTheListenersThatClaimedIt) {
    listen(addNode(), "one", true, 1);
    listen(addNode(), "zero", true, 0);
    dispatcher().dispatchTouchBegan(0, {1, 1});
    dispatcher().dispatchTouchBegan(1, {5, 5});
    EXPECT_EQ(take(), "zero.b0 zero.b1 one.b1");
    dispatcher().dispatchTouchMoved(1, {6, 6});
    dispatcher().dispatchTouchMoved(0, {2, 2});
    dispatcher().dispatchTouchEnded(0, {3, 3});
    dispatcher().dispatchTouchMoved(1, {7, 7});
    dispatcher().dispatchTouchCancelled(1, {8, 8});
    EXPECT_EQ(take(), "one.m1 zero.m0 zero.e0 one.m1 one.c1");
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);
}

// Each move overwrites the values, so the checks see the second one: previous is the first move's
// (15, 30), and the delta is (12 - 15, 31 - 30) = (-3, 1), while the start stays at the began
// point.
TEST_F(TouchRouting, TouchKeepsStartPreviousAndCurrentLocation) {
    auto* l = listen(addNode(), "l");
    Vec2 start, previous, current, delta;
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        current = t->getLocation();
        delta = t->getDelta();
    };
    dispatcher().dispatchTouchBegan(0, {10, 20});
    dispatcher().dispatchTouchMoved(0, {15, 30});
    dispatcher().dispatchTouchMoved(0, {12, 31});
    EXPECT_EQ(start, Vec2(10, 20));
    EXPECT_EQ(previous, Vec2(15, 30));
    EXPECT_EQ(current, Vec2(12, 31));
    EXPECT_EQ(delta, Vec2(-3, 1));
}

TEST_F(TouchRouting, ListenersPauseWithTheirNodeAndComeBackWithIt) {
    Node* parent = addNode();
    Node* child = addNode(parent);
    listen(parent, "p");
    listen(child, "c");

    parent->pause();
    tap();
    EXPECT_EQ(take(), "c.b0 c.e0") << "pausing is per node";
    parent->resume();

    // The true extends the pause to the child, unlike parent->pause() above, and the resume below
    // passes it as well to bring the child back.
    dispatcher().pauseEventListenersForTarget(parent, true);
    tap();
    EXPECT_EQ(take(), "");
    dispatcher().resumeEventListenersForTarget(parent, true);
    tap();
    EXPECT_EQ(take(), "c.b0 p.b0 c.e0 p.e0");

    // Taken out without cleanup: not running, silent, but still registered.
    RefPtr<Node> keep(parent);
    parent->removeFromParentAndCleanup(false);
    tap();
    EXPECT_EQ(take(), "");
    scene->addChild(parent);
    tap();
    EXPECT_EQ(take(), "c.b0 p.b0 c.e0 p.e0");
}

TEST_F(TouchRouting, AListenerAddedBeforeItsNodeEntersStartsWhenItEnters) {
    Node* n = Node::create();
    listen(n, "n");
    tap();
    EXPECT_EQ(take(), "");
    scene->addChild(n);
    tap();
    EXPECT_EQ(take(), "n.b0 n.e0");
}

// No frame runs before the check, so this covers only the events sent while paused, not a cancel
// that might come later.
TEST_F(TouchRouting, AClaimPausedMidTouchHearsNothingMore) {
    Node* n = addNode();
    listen(n, "n");
    dispatcher().dispatchTouchBegan(0, {1, 1});
    n->pause();
    dispatcher().dispatchTouchMoved(0, {2, 2});
    dispatcher().dispatchTouchEnded(0, {2, 2});
    EXPECT_EQ(take(), "n.b0");
}

TEST_F(TouchRouting, ListenersGoWithTheirNode) {
    const size_t before = dispatcher().getListenerCount();
    Node* parent = addNode();
    listen(parent, "p");
    listen(addNode(parent), "c");
    EXPECT_EQ(dispatcher().getListenerCount(), before + 2);
    parent->removeFromParent();  // cleanup reaches the whole branch
    EXPECT_EQ(dispatcher().getListenerCount(), before);

    // A node freed without cleanup unregisters from its destructor.
    {
        RefPtr<Node> loose(Node::create());
        listen(loose.get(), "loose");
        step();  // drains the pool: the RefPtr holds the last reference
        EXPECT_EQ(dispatcher().getListenerCount(), before + 1);
    }
    EXPECT_EQ(dispatcher().getListenerCount(), before);
    tap();
    EXPECT_EQ(take(), "");
}

TEST_F(TouchRouting, DroppingAListenerMayFreeANodeThatHasListenersOfItsOwn) {
    // The handler holds the last reference to another node; dropping the listener frees that node, whose
    // destructor unregisters two more listeners while the first removal is still tidying up.
    const size_t before = dispatcher().getListenerCount();
    RefPtr<Node> held(Node::create());
    listen(held.get(), "held");
    listen(held.get(), "held too");
    Node* owner = addNode();
    auto* holder = listen(owner, "holder");
    // Three listeners are counted below, though only one belongs to owner. Removing owner has to
    // bring the count down by all three in one call.
    holder->onTouchBegan = [keep = held](Touch*, Event*) { return false; };
    held.reset();
    step();  // the pool has drained: only the handler holds the node
    EXPECT_EQ(dispatcher().getListenerCount(), before + 3);

    owner->removeFromParent();
    EXPECT_EQ(dispatcher().getListenerCount(), before);
    tap();
    EXPECT_EQ(take(), "");
}

// The front node is offered the touch first, being the later arrival. Its handler removes back's
// listener, which must then be skipped although the touch is still being handed out, and adds a
// listener at z 5, which must not be called although it sorts to the front. Returning false leaves
// the touch unclaimed, so no end is logged.
TEST_F(TouchRouting, ChangesMadeInsideAHandlerApplyFromTheNextTouch) {
    Node* back = addNode();
    Node* front = addNode();
    auto* backListener = listen(back, "back");
    auto* frontListener = listen(front, "front");
    Node* added = nullptr;
    frontListener->onTouchBegan = [&](Touch* t, Event*) {
        record("front", 'b', t);
        dispatcher().removeEventListener(backListener);
        added = addNode(nullptr, 5);
        listen(added, "added");
        return false;
    };
    tap();
    EXPECT_EQ(take(), "front.b0") << "removed listener skipped, new one waits";
    frontListener->onTouchBegan = nullptr;
    tap();
    EXPECT_EQ(take(), "added.b0 added.e0");
}

TEST_F(TouchRouting, AHandlerMayRemoveItsOwnNodeAndListener) {
    struct Case {
        const char* name;
        std::function<void(Node*, EventListener*)> act;
    } cases[] = {
        {"own listener", [](Node*, EventListener* l) { EventDispatcher::instance().removeEventListener(l); }},
        {"own node (freed)", [](Node* n, EventListener*) { n->removeFromParent(); }},
        {"every listener",
         [](Node*, EventListener*) { EventDispatcher::instance().removeAllEventListeners(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        step();  // nothing but the scene holds the nodes from here on
        Node* n = addNode();
        auto* l = listen(n, "n", true);
        listen(addNode(nullptr, -1), "behind");
        // Drains the pool so the scene has the only reference left to the node, and
        // removeFromParent in the handler really frees it while its listener is being called.
        step();
        l->onTouchBegan = [&, n, l](Touch* t, Event*) {
            record("n", 'b', t);
            // The node and its listener may be gone after this call, so the entry is recorded
            // before it and nothing below uses them.
            c.act(n, l);
            return true;
        };
        tap();
        EXPECT_EQ(take(), "n.b0") << "still swallowed; the claim of a removed listener hears no end";
        tap();
        // The wrapped string makes this a comparison of text, not of pointers. Removing every
        // listener takes out the one behind as well, so the second tap is silent in that case
        // alone.
        EXPECT_EQ(take(), c.name == std::string("every listener") ? "" : "behind.b0 behind.e0");
    }
}

TEST_F(TouchRouting, AnEndHandlerMayStartANewTouchWithTheSameId) {
    auto* l = listen(addNode(), "l");
    l->onTouchEnded = [&](Touch* t, Event*) {
        record("l", 'e', t);
        // The limit on x ends the chain: the new touch ends at x 60, so its own end does not start
        // a third. The new touch must survive the finishing of the old one, which has the same id,
        // for the l.e0 below to arrive.
        if (t->getLocation().x < 50) dispatcher().dispatchTouchBegan(0, {60, 60});
    };
    tap();
    EXPECT_EQ(take(), "l.b0 l.e0 l.b0");
    dispatcher().dispatchTouchEnded(0, {60, 60});
    EXPECT_EQ(take(), "l.e0");
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);
}

TEST_F(TouchRouting, TheSchedulersHoldSilencesEveryListenerOutsideTheKeptSubtree) {
    Node* game = addNode();
    Node* menu = addNode(nullptr, 1);
    listen(game, "g");
    listen(menu, "m");
    dispatcher().dispatchTouchBegan(0, {1, 1});  // claimed by both before the hold
    // Freezes everything but the menu's branch. The game node loses the move and end of a touch it
    // had claimed, and late is silent too although it was made after the hold began.
    Director::getInstance()->getScheduler().pauseAllTargets(menu);
    dispatcher().dispatchTouchMoved(0, {2, 2});
    dispatcher().dispatchTouchEnded(0, {2, 2});
    Node* late = addNode();  // made during the hold
    listen(late, "l");
    tap();
    EXPECT_EQ(take(), "m.b0 g.b0 m.m0 m.e0 m.b0 m.e0");
    Director::getInstance()->getScheduler().resumeAllTargets();
    tap();
    EXPECT_EQ(take(), "m.b0 l.b0 g.b0 m.e0 l.e0 g.e0");
}

// A finger lifted (or taken away) while its claimant's node is frozen reaches that claimant as a cancel on
// the first frame after the node thaws, so nothing holding a touch waits for an end that never comes.
TEST_F(TouchRouting, AnEndMissedWhileFrozenArrivesAsACancelAfterTheThaw) {
    Scheduler& scheduler = Director::getInstance()->getScheduler();
    // An end and a cancel missed while frozen both arrive as a cancel. The resume itself sends
    // nothing; the cancel comes with the first frame after it.
    for (bool lifted : {true, false}) {
        SCOPED_TRACE(lifted ? "lifted" : "cancelled");
        Node* game = addNode();
        Node* menu = addNode(nullptr, 1);
        listen(game, "g");
        dispatcher().dispatchTouchBegan(0, {1, 1});
        scheduler.pauseAllTargets(menu);
        if (lifted)
            dispatcher().dispatchTouchEnded(0, {2, 2});
        else
            dispatcher().dispatchTouchCancelled(0, {2, 2});
        Director::getInstance()->step(1.f / 60);
        EXPECT_EQ(take(), "g.b0");  // nothing while frozen
        scheduler.resumeAllTargets();
        EXPECT_EQ(take(), "");
        Director::getInstance()->step(1.f / 60);
        EXPECT_EQ(take(), "g.c0");
        Director::getInstance()->step(1.f / 60);
        EXPECT_EQ(take(), "");  // once
        // The next pass builds its own pair, and leftovers would add entries to its log.
        game->removeFromParent();
        menu->removeFromParent();
    }
    // A claimant removed before the thaw hears nothing.
    Node* game = addNode();
    listen(game, "g");
    dispatcher().dispatchTouchBegan(0, {1, 1});
    // With no node to keep, the hold covers the whole scene.
    scheduler.pauseAllTargets(nullptr);
    dispatcher().dispatchTouchEnded(0, {1, 1});
    game->removeFromParent();
    scheduler.resumeAllTargets();
    Director::getInstance()->step(1.f / 60);
    EXPECT_EQ(take(), "g.b0");
}
