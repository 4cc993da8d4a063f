#pragma once
// Delivers touches and keys to listeners. Listeners tied to a node are
// ordered by the scene graph (front-most first), hear nothing while their
// node is frozen (paused, or held by the scheduler's pause of every target)
// and are removed with it.
//
// Order of delivery: fixed priorities below zero (lowest first), then the
// scene-graph listeners of the running scene, front-most node first (the
// reverse of drawing order: z-order, then arrival, a child after its parent),
// then fixed priorities of zero and above. A touch is offered in that order
// until a swallowing listener claims it; its moves, end or cancel go only to
// the listeners that claimed it. Listeners added or removed inside a callback
// take effect from the next event on. Visibility plays no part: a hidden
// node's listener still hears touches.
//
// While the director is paused the app is in the background, where nothing
// of a scene may move: no touch or key is delivered, whichever host sent it.
// A finger that goes down then is never known; one that was down before and
// lifts meanwhile reaches its claimants as a cancel on the first frame back.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

namespace engine {

class Node;
class EventListener;
class Touch;
enum class KeyCode;

class EventDispatcher {
public:
    /// The process-wide dispatcher (never destroyed).
    static EventDispatcher& instance();

    /// Listener follows node's place in the scene graph; retained until removed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Listener with a fixed priority (lower first; scene-graph listeners sit between negative and zero).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    /// Unregisters a listener (it stops hearing at once; null is ignored).
    void removeEventListener(EventListener* listener);
    /// Unregisters the node's scene-graph listeners (and its descendants' with recursive).
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    /// The node's listeners hear nothing until resumed.
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    /// The node's listeners hear touches and keys again.
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    /// Removes every listener and forgets every finger that is down.
    void removeAllEventListeners();

    /// Touch input in design coordinates.
    void dispatchTouchBegan(int id, const Vec2& location);
    /// The finger moved: told to the listeners that claimed it.
    void dispatchTouchMoved(int id, const Vec2& location);
    /// The finger lifted: told to its claimants, then forgotten.
    void dispatchTouchEnded(int id, const Vec2& location);
    /// The touch was taken away: told to its claimants, then forgotten.
    void dispatchTouchCancelled(int id, const Vec2& location);
    /// The back key (Escape / Backspace on desktop, the device's back button on a phone).
    void dispatchBackKeyReleased();
    /// Any key, to every keyboard listener in listener order (stopPropagation ends it).
    void dispatchKeyPressed(KeyCode key);
    /// A key went up (see dispatchKeyPressed).
    void dispatchKeyReleased(KeyCode key);

    /// A claimant that could not hear the end of its touch because its node was frozen (a pause of
    /// everything) hears it as cancelled once the node thaws, so nothing waits for ever on a finger long
    /// gone. The director calls this every frame; it does nothing while no end was missed.
    void deliverMissedEnds();

    /// While disabled (during scene transitions) touches and keys are dropped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// Number of registered listeners (all kinds), for tests and dumps.
    size_t getListenerCount() const;
    /// Number of fingers currently down.
    size_t getActiveTouchCount() const { return touches_.size(); }

private:
    struct TouchRecord {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListener>> claimants;
    };
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct MissedEnd {
        RefPtr<EventListener> listener;
        RefPtr<Touch> touch;
    };

    EventDispatcher() = default;
    void registerListener(EventListener* listener);
    void unregister(EventListener* listener);
    void setPausedForTarget(Node* target, bool recursive, bool paused);
    bool isActive(const EventListener* listener) const;
    /// The app is in the background (the director paused): nothing is delivered.
    static bool inBackground();
    /// Registered on a running node that is frozen: it will hear again when the node thaws.
    bool waitsToHear(const EventListener* listener) const;
    /// Fills out with the listeners of one kind in delivery order.
    void collectListeners(int type, std::vector<RefPtr<EventListener>>& out);
    void collectSceneGraph(Node* node, int type, std::vector<RefPtr<EventListener>>& out);
    std::vector<RefPtr<EventListener>>& beginDispatch();
    void endDispatch();
    TouchRecord* findTouch(int id);
    void traceTouch(const char* phase, int id, const Vec2& location) const;
    /// Moves, ends or cancels the touch of record for its claimants (record is consumed on end/cancel).
    void deliverToClaimants(int id, const Vec2& location, Phase phase);
    /// A move, end or cancel: traced, then delivered, or logged and dropped when the finger is not down.
    void dispatchLaterPhase(const char* phase, int id, const Vec2& location, Phase kind);
    void dispatchKey(KeyCode key, bool pressed);

    bool enabled_ = true;
    std::vector<RefPtr<EventListener>> listeners_;
    std::vector<EventListener*> fixed_;  // sorted by priority, then arrival
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode_;
    std::vector<TouchRecord> touches_;
    std::vector<MissedEnd> missedEnds_;
    // One scratch list per nesting level, so a dispatch from inside a callback leaves the outer one alone
    // (a deque: growing it does not move the lists already handed out).
    std::deque<std::vector<RefPtr<EventListener>>> scratch_;
    std::vector<RefPtr<EventListener>> doomedBuffer_;  // kept between compactions
    int depth_ = 0;
    bool needsCompaction_ = false;
    uint64_t arrivals_ = 0;
};

}  // namespace engine
