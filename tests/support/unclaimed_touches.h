#pragma once
// A listener behind every other one that counts the touch begins nobody in
// front of it claimed, so a test can tell a refused touch from a claimed one
// that did nothing.

#include "engine/base/RefPtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"

namespace formattest {

class UnclaimedTouches {
public:
    UnclaimedTouches() {
        listener_ = engine::EventListenerTouchOneByOne::create();
        listener_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++count;
            return false;
        };
        engine::EventDispatcher::instance().addEventListenerWithFixedPriority(listener_.get(), 1000);
    }
    ~UnclaimedTouches() { engine::EventDispatcher::instance().removeEventListener(listener_.get()); }
    UnclaimedTouches(const UnclaimedTouches&) = delete;
    UnclaimedTouches& operator=(const UnclaimedTouches&) = delete;

    /// Touch begins that reached this listener.
    int count = 0;

private:
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener_;  // outlives a director reset
};

}  // namespace formattest
