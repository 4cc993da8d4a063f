// Placeholder bodies so the core links; the input work replaces this file.
#include "engine/input/EventDispatcher.h"

namespace engine {

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher d;
    return d;
}
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener*, Node*) {}
void EventDispatcher::addEventListenerWithFixedPriority(EventListener*, int) {}
void EventDispatcher::removeEventListener(EventListener*) {}
void EventDispatcher::removeEventListenersForTarget(Node*, bool) {}
void EventDispatcher::pauseEventListenersForTarget(Node*, bool) {}
void EventDispatcher::resumeEventListenersForTarget(Node*, bool) {}
void EventDispatcher::removeAllEventListeners() {}
void EventDispatcher::dispatchTouchBegan(int, const Vec2&) {}
void EventDispatcher::dispatchTouchMoved(int, const Vec2&) {}
void EventDispatcher::dispatchTouchEnded(int, const Vec2&) {}
void EventDispatcher::dispatchTouchCancelled(int, const Vec2&) {}
void EventDispatcher::dispatchBackKeyReleased() {}

}  // namespace engine
