#pragma once
// Looking into an activity layer from a test: a listener behind every other
// one that counts the touch begins nobody in front of it claimed (so a
// refused touch differs from a claimed one that did nothing), and the
// children of a node by kind or by the frame they show.

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Sprite.h"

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

/// The sprite children of parent that show the file or frame name, in child order.
inline std::vector<engine::Sprite*> spritesShowing(const engine::Node* parent, const std::string& name) {
    std::vector<engine::Sprite*> out;
    for (engine::Node* child : parent->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(child); s && s->getResourceName() == name)
            out.push_back(s);
    return out;
}

/// Number of children of parent whose type name is type.
inline int childrenOfType(const engine::Node* parent, const std::string& type) {
    int n = 0;
    for (const engine::Node* child : parent->getChildren()) n += type == child->getTypeName();
    return n;
}

}  // namespace formattest
