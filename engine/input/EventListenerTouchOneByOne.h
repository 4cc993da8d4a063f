#pragma once
// A listener that sees touches one finger at a time. onTouchBegan decides
// whether the listener claims the touch; only claimed touches bring it their
// moves, end or cancel. A swallowing listener keeps a touch it claims from
// every listener behind it.
//
//   auto* l = EventListenerTouchOneByOne::create();
//   l->setSwallowTouches(true);
//   l->onTouchBegan = [this](Touch* t, Event*) { return t->getId() == 0; };
//   EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, this);

#include <functional>

#include "engine/input/Event.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"

namespace engine {

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    bool init() { return true; }

    /// Swallowing: a touch this listener claims is offered to no later listener.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    /// Returns true to claim the touch (no handler = never claims).
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

private:
    bool swallow_ = false;
};

}  // namespace engine
