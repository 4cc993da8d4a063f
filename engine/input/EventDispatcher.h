#pragma once
// Delivers touches and keys to listeners. Touch listeners tied to a node are
// ordered by the scene graph (front-most first), paused while their node is
// paused and removed with it.

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

namespace engine {

class Node;
class EventListener;

class EventDispatcher {
public:
    static EventDispatcher& instance();

    /// Listener follows node's place in the scene graph; retained until removed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Listener with a fixed priority (lower first; scene-graph listeners sit at 0).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    void removeAllEventListeners();

    /// Touch input in design coordinates.
    void dispatchTouchBegan(int id, const Vec2& location);
    void dispatchTouchMoved(int id, const Vec2& location);
    void dispatchTouchEnded(int id, const Vec2& location);
    void dispatchTouchCancelled(int id, const Vec2& location);
    /// The back key (Escape / Backspace on desktop, the device's back button on a phone).
    void dispatchBackKeyReleased();

    /// While disabled (during scene transitions) touches are dropped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace engine
