// Dispatcher edges: keys, the disabled state used by transitions, touches
// arriving in odd orders, and the trace of every touch.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/scene/TransitionFade.h"
#include "support/input_fixture.h"

using namespace engine;
using engine::testing::InputFixture;

namespace {

// Key presses, key releases and the fixture's touch listeners all write short tokens into one
// string, which take() hands over and empties, so a single comparison checks which listeners heard
// an event and in what order. Log lines are gathered separately in logLines.
class Input : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        sink = addLogSink([this](const std::string& line) { logLines.push_back(line); });
        setLogToStderr(false);
    }
    void TearDown() override {
        // The sink's lambda holds this, so it has to go before the fixture is destroyed; otherwise
        // a later log line would write into a dead vector.
        removeLogSink(sink);
        setLogToStderr(true);
        InputFixture::TearDown();
    }

    // Ties a listener to the node that records a press as name+key and a release as name:key, so
    // "front+back" is the back key pressed and "front:back" the same key released. The listener is
    // returned so that a test can replace its callbacks.
    EventListenerKeyboard* keys(Node* node, const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [this, name](KeyCode k, Event*) { record(name + ":" + keyCodeName(k)); };
        l->onKeyPressed = [this, name](KeyCode k, Event*) { record(name + "+" + keyCodeName(k)); };
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Puts a space between tokens but none before the first, so expected strings need no trimming.
    void record(const std::string& s) {
        if (!log.empty()) log += ' ';
        log += s;
    }

    int sink = 0;
    std::vector<std::string> logLines;
};

}  // namespace

TEST_F(Input, BackKeyReachesEveryKeyListenerFrontFirstUnlessStopped) {
    EXPECT_EQ(KeyCode::ESCAPE, KeyCode::BACK);
    Node* back = addNode();
    Node* front = addNode(nullptr, 1);
    keys(back, "back");
    // Registered after the back listener yet heard first, so the order comes from the nodes and
    // not from registration.
    auto* frontKeys = keys(front, "front");
    dispatcher().dispatchKeyPressed(KeyCode::BACK);
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(take(), "front+back back+back front:back back:back");

    // Pausing a node silences its key listener without removing it. It is resumed before the next
    // part, so that there only stopPropagation can be what keeps the key from it.
    back->pause();
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(take(), "front:back");
    back->resume();

    frontKeys->onKeyReleased = [this](KeyCode, Event* e) {
        record("front stops");
        e->stopPropagation();
    };
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(take(), "front stops");
}

TEST_F(Input, KeyListenersLeaveWithTheirScene) {
    keys(addNode(), "old");
    Scene* next = Scene::create();
    keys(next, "new");
    Director::getInstance()->replaceScene(next);
    // Gives the replacement a frame to take effect before the key is sent.
    step();
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(take(), "new:back");
}

TEST_F(Input, DisabledDispatcherDropsEverythingAndForgetsFingersThatLift) {
    listen(addNode(), "l");
    keys(addNode(), "k");
    // Finger 0 goes down while the dispatcher is enabled and lifts while it is disabled. The
    // listener hears neither an end nor a cancel, even after enabling again, but the finger no
    // longer counts as active.
    dispatcher().dispatchTouchBegan(0, {1, 1});
    dispatcher().setEnabled(false);
    dispatcher().dispatchTouchMoved(0, {2, 2});
    dispatcher().dispatchTouchEnded(0, {2, 2});
    dispatcher().dispatchTouchBegan(1, {2, 2});
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);
    dispatcher().setEnabled(true);
    EXPECT_EQ(take(), "l.b0");
    // Finger 1 also began while disabled. Had that been remembered, this tap would count as a
    // second begin and a cancel would come first.
    tap(1);
    EXPECT_EQ(take(), "l.b1 l.e1");
}

// The director paused is the app in the background: nothing of a scene may move until it comes back, so
// no touch or key reaches a listener, whichever host delivered it. A finger already down and lifted
// meanwhile is told cancelled on the first frame back.
TEST_F(Input, InTheBackgroundNoTouchOrKeyReachesTheScene) {
    Node* node = addNode();
    listen(node, "l");
    keys(node, "k");
    listenFixed(1, "f");
    Director* director = Director::getInstance();
    dispatcher().dispatchTouchBegan(1, {1, 1});  // down before the app went away
    EXPECT_EQ(take(), "l.b1 f.b1");
    director->pause();
    dispatcher().dispatchTouchMoved(1, {2, 2});
    dispatcher().dispatchTouchEnded(1, {2, 2});
    tap(0);
    dispatcher().dispatchTouchBegan(2, {3, 3});
    dispatcher().dispatchKeyPressed(KeyCode::BACK);
    dispatcher().dispatchBackKeyReleased();
    // Frames that run while the director is paused must not deliver the pending cancel either.
    step(3);
    EXPECT_EQ(take(), "") << "nothing while in the background";
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u) << "a finger that went down then is not known";
    // Finger 2 began and ended wholly in the background, so it leaves no cancel behind, unlike
    // finger 1.
    dispatcher().dispatchTouchEnded(2, {3, 3});
    director->resume();
    // Resuming delivers nothing by itself; the cancel waits for the next step.
    EXPECT_EQ(take(), "");
    step();
    EXPECT_EQ(take(), "l.c1 f.c1") << "the finger that lifted meanwhile, as a cancel, once";
    step();
    EXPECT_EQ(take(), "");
    tap(0);
    dispatcher().dispatchBackKeyReleased();
    EXPECT_EQ(take(), "l.b0 f.b0 l.e0 f.e0 k:back");
}

TEST_F(Input, AFadeBetweenScenesTakesNoTouches) {
    listen(addNode(), "old");
    Scene* next = Scene::create();
    listen(next, "new");
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, next));
    step();
    // This tap falls within the fade. The log is read only at the end, so the single b0 e0 pair
    // there shows that neither scene heard it.
    tap();
    step(30);
    tap();
    EXPECT_EQ(take(), "new.b0 new.e0");
}

TEST_F(Input, TouchesInOddOrdersAreLoggedAndSurvived) {
    listen(addNode(), "l");
    // Finger 3 never went down, so its move, end and cancel each add one log line and reach no
    // listener.
    dispatcher().dispatchTouchMoved(3, {1, 1});
    dispatcher().dispatchTouchEnded(3, {1, 1});
    dispatcher().dispatchTouchCancelled(3, {1, 1});
    EXPECT_EQ(take(), "");
    EXPECT_EQ(logLines.size(), 3u);

    dispatcher().dispatchTouchBegan(0, {1, 1});
    dispatcher().dispatchTouchBegan(0, {2, 2});  // the platform lost an end
    EXPECT_EQ(take(), "l.b0 l.c0 l.b0");
    // Stops the test here if the line is absent, since logLines[3] is read next.
    ASSERT_EQ(logLines.size(), 4u);
    EXPECT_NE(logLines[3].find("began again"), std::string::npos);
    dispatcher().dispatchTouchEnded(0, {2, 2});
    EXPECT_EQ(take(), "l.e0");
}

TEST_F(Input, EveryTouchAndKeyIsTraced) {
    std::vector<std::string> lines;
    trace::setListener([&](const std::string& line) { lines.push_back(line); });
    dispatcher().dispatchTouchBegan(2, {12.5f, 40});
    dispatcher().dispatchTouchEnded(2, {13, 41});
    dispatcher().setEnabled(false);
    dispatcher().dispatchBackKeyReleased();
    dispatcher().setEnabled(true);
    // The listener captures the local vector by reference, so it is cleared before the vector goes
    // out of scope.
    trace::setListener(nullptr);
    // Two touches and one key: switching the dispatcher off and on adds no line, while the key it
    // refuses is still traced, marked as dropped.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("type":"touch","phase":"began","id":2,"x":12.5,"y":40)"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("phase":"ended")"), std::string::npos);
    EXPECT_NE(lines[2].find(R"("type":"key","phase":"released","key":"back","dropped":true)"),
              std::string::npos)
        << lines[2];
}

// The earlier touch of a finger that begins again is cancelled where it last was; the new location is
// the new touch's.
TEST_F(Input, ATouchBegunAgainIsCancelledWhereItLastWas) {
    Node* node = addNode();
    std::vector<std::pair<char, Vec2>> heard;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        heard.emplace_back('b', t->getLocation());
        // Claims the touch, so that its cancel comes to this listener.
        return true;
    };
    l->onTouchCancelled = [&](Touch* t, Event*) { heard.emplace_back('c', t->getLocation()); };
    dispatcher().addEventListenerWithSceneGraphPriority(l, node);
    dispatcher().dispatchTouchBegan(0, {1, 1});
    // No move callback is set, yet the move must still update the touch: a cancel at {1, 1} would
    // mean it was ignored, one at {9, 9} that the new location was stored too early.
    dispatcher().dispatchTouchMoved(0, {5, 5});
    dispatcher().dispatchTouchBegan(0, {9, 9});  // the platform lost the end
    const std::vector<std::pair<char, Vec2>> expected = {{'b', {1, 1}}, {'c', {5, 5}}, {'b', {9, 9}}};
    EXPECT_EQ(heard, expected);
    // Lifts the finger so that none is left down when the test ends.
    dispatcher().dispatchTouchEnded(0, {9, 9});
}
