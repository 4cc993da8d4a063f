// The desktop host's stand-in for the splash video: its end is posted to the
// main thread after a short pause, and a bridge that goes first (the window
// closed sooner, the process ending) takes its waiting thread with it, so
// nothing is posted into a queue that is being taken down.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "desktop/DesktopHostBridge.h"
#include "engine/base/MainThread.h"

namespace {

using namespace std::chrono_literals;

/// Waits (up to limit) for a task to reach the main-thread queue; true when one did.
bool taskPostedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (engine::MainThread::pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return engine::MainThread::pendingCount() > 0;
}

class DesktopSplash : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::markMainThread();
        engine::MainThread::runPending();
    }
    void TearDown() override { engine::MainThread::runPending(); }
};

TEST_F(DesktopSplash, TheStandInReportsTheEndOnTheMainThreadAfterItsPause) {
    DesktopHostBridge bridge(false);
    bridge.playSplashVideo();
    EXPECT_EQ(engine::MainThread::pendingCount(), 0u) << "not at once";
    EXPECT_TRUE(taskPostedWithin(3000ms));
    EXPECT_EQ(engine::MainThread::pendingCount(), 1u);
}

TEST_F(DesktopSplash, ABridgeThatGoesBeforeTheEndTakesItsThreadAlong) {
    auto bridge = std::make_unique<DesktopHostBridge>(false);
    bridge->playSplashVideo();
    bridge.reset();  // joins: no thread is left to wake up later
    EXPECT_FALSE(taskPostedWithin(1200ms));

    DesktopHostBridge cancelled(false);
    cancelled.playSplashVideo();
    cancelled.cancelSplashStandIn();  // what the process end does through its shutdown step
    EXPECT_FALSE(taskPostedWithin(1200ms));
}

}  // namespace
