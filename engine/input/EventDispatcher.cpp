#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/Event.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"

namespace engine {

EventDispatcher& EventDispatcher::instance() {
    // Never destroyed: nodes released during static destruction still unregister through it.
    static EventDispatcher* d = new EventDispatcher;
    return *d;
}

// --- registration ---------------------------------------------------------------

void EventDispatcher::registerListener(EventListener* listener) {
    listener->registered_ = true;
    listener->arrival_ = ++arrivals_;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: scene-graph listener without %s; ignored", listener ? "node" : "listener");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: listener is already registered; ignored");
        return;
    }
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // A node that has not entered yet is paused; onEnter resumes its listeners.
    listener->paused_ = node->isPaused();
    registerListener(listener);
    byNode_[node].push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) {
        log("EventDispatcher: null listener; ignored");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: listener is already registered; ignored");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->paused_ = false;
    registerListener(listener);
    // Stable: equal priorities keep their order of arrival.
    auto at = std::upper_bound(fixed_.begin(), fixed_.end(), priority,
                               [](int p, const EventListener* l) { return p < l->fixedPriority_; });
    fixed_.insert(at, listener);
}

void EventDispatcher::unregister(EventListener* listener) {
    if (!listener->registered_) return;
    listener->registered_ = false;
    if (Node* node = listener->node_) {
        auto it = byNode_.find(node);
        if (it != byNode_.end()) {
            std::erase(it->second, listener);
            if (it->second.empty()) byNode_.erase(it);
        }
        listener->node_ = nullptr;
    } else {
        std::erase(fixed_, listener);
    }
    // The list itself shrinks only outside dispatch: callers up the stack may be holding entries.
    needsCompaction_ = true;
    if (depth_ == 0) endDispatch();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener) unregister(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    // Front first, looked up afresh each time: unregistering edits the node's list and erases it when empty.
    auto it = byNode_.find(target);
    while (it != byNode_.end()) {
        const size_t before = it->second.size();
        unregister(it->second.front());
        it = byNode_.find(target);
        if (it != byNode_.end() && it->second.size() >= before) break;  // nothing came off; never spin
    }
    if (recursive)
        for (Node* child : target->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused) {
    if (!target) return;
    auto it = byNode_.find(target);
    if (it != byNode_.end())
        for (EventListener* l : it->second) l->paused_ = paused;
    if (recursive)
        for (Node* child : target->getChildren()) setPausedForTarget(child, true, paused);
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::removeAllEventListeners() {
    const std::vector<RefPtr<EventListener>> all = listeners_;
    for (const auto& l : all) unregister(l.get());
    touches_.clear();
    missedEnds_.clear();
}

size_t EventDispatcher::getListenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                [](const RefPtr<EventListener>& l) { return l->registered_; }));
}

// --- ordering -------------------------------------------------------------------

bool EventDispatcher::isActive(const EventListener* l) const {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    // A node held by the scheduler's pause of everything hears nothing either, not even a touch it claimed
    // before the hold began.
    return !l->node_ || (l->node_->isRunning() && !l->node_->isFrozen());
}

void EventDispatcher::collectSceneGraph(Node* node, int type, std::vector<RefPtr<EventListener>>& out) {
    // Drawing order: children below zero, the node, the other children. The caller reverses it.
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectSceneGraph(children[i], type, out);
    auto it = byNode_.find(node);
    if (it != byNode_.end()) {
        // Pushed backwards so that, once the whole list is reversed, one node's listeners keep arrival order.
        for (auto l = it->second.rbegin(); l != it->second.rend(); ++l)
            if (int((*l)->type_) == type) out.emplace_back(*l);
    }
    for (; i < children.size(); ++i) collectSceneGraph(children[i], type, out);
}

void EventDispatcher::collectListeners(int type, std::vector<RefPtr<EventListener>>& out) {
    out.clear();
    size_t f = 0;
    for (; f < fixed_.size() && fixed_[f]->fixedPriority_ < 0; ++f)
        if (int(fixed_[f]->type_) == type) out.emplace_back(fixed_[f]);
    Scene* scene = Director::getInstance()->getRunningScene();
    if (auto* transition = dynamic_cast<TransitionFade*>(scene)) scene = transition->getIncomingScene();
    if (scene && !byNode_.empty()) {
        const size_t first = out.size();
        collectSceneGraph(scene, type, out);
        std::reverse(out.begin() + long(first), out.end());
    }
    for (; f < fixed_.size(); ++f)
        if (int(fixed_[f]->type_) == type) out.emplace_back(fixed_[f]);
}

std::vector<RefPtr<EventListener>>& EventDispatcher::beginDispatch() {
    if (scratch_.size() <= size_t(depth_)) scratch_.resize(size_t(depth_) + 1);
    return scratch_[size_t(depth_++)];
}

void EventDispatcher::endDispatch() {
    if (depth_ > 0) {
        scratch_[size_t(--depth_)].clear();
        if (depth_ > 0) return;
    }
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    // Moved out first and dropped once the list is whole again: dropping a listener may free a node whose
    // destructor unregisters more listeners. The dropped ones borrow a kept buffer (a nested compaction
    // finds it taken and uses its own), so compacting allocates nothing.
    std::vector<RefPtr<EventListener>> doomed = std::move(doomedBuffer_);
    doomed.clear();
    size_t kept = 0;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!listeners_[i]->registered_) {
            doomed.push_back(std::move(listeners_[i]));
            continue;
        }
        if (kept != i) listeners_[kept] = std::move(listeners_[i]);
        ++kept;
    }
    listeners_.erase(listeners_.begin() + long(kept), listeners_.end());
    doomed.clear();
    if (doomed.capacity() > doomedBuffer_.capacity()) doomedBuffer_ = std::move(doomed);
}

// --- touches --------------------------------------------------------------------

EventDispatcher::TouchRecord* EventDispatcher::findTouch(int id) {
    for (auto& r : touches_)
        if (r.touch->getId() == id) return &r;
    return nullptr;
}

bool EventDispatcher::inBackground() {
    return Director::getInstance()->isPaused();
}

void EventDispatcher::traceTouch(const char* phase, int id, const Vec2& location) const {
    TraceEvent e("touch");
    e.str("phase", phase).integer("id", id).num("x", location.x).num("y", location.y);
    if (!enabled_) e.flag("dropped", true);
    if (inBackground()) e.flag("background", true);
    e.emit();
}

void EventDispatcher::dispatchTouchBegan(int id, const Vec2& location) {
    traceTouch("began", id, location);
    if (const TouchRecord* earlier = findTouch(id)) {
        log("EventDispatcher: touch %d began again before it ended; the earlier one is cancelled", id);
        // Cancelled where it last was: the new location belongs to the new touch, and a drag that is
        // sent back must not start its way back from there.
        const Vec2 lastSeen = earlier->touch->getLocation();
        deliverToClaimants(id, lastSeen, Phase::Cancelled);
    }
    if (!enabled_ || inBackground()) return;
    RefPtr<Touch> touch(Touch::create(id, location));
    touches_.push_back({touch, {}});

    std::vector<RefPtr<EventListener>>& order = beginDispatch();
    collectListeners(int(EventListener::Type::TouchOneByOne), order);
    std::vector<RefPtr<EventListener>> claimed;
    Event event(Event::Type::Touch);
    for (const RefPtr<EventListener>& l : order) {
        if (!isActive(l.get())) continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l.get());
        if (!listener->onTouchBegan) continue;
        // The node may be removed (and would be freed) inside its own handler.
        RefPtr<Node> keepNode(listener->node_);
        event.setCurrentTarget(listener->node_);
        const bool claims = listener->onTouchBegan(touch.get(), &event);
        if (claims && listener->registered_) claimed.push_back(l);
        if ((claims && listener->isSwallowTouches()) || event.isStopped()) break;
    }
    endDispatch();

    // A handler may have ended or restarted this finger; the claims belong to this touch only.
    for (auto& r : touches_) {
        if (r.touch == touch) {
            r.claimants = std::move(claimed);
            break;
        }
    }
}

void EventDispatcher::deliverToClaimants(int id, const Vec2& location, Phase phase) {
    TouchRecord* record = findTouch(id);
    if (!record) return;
    RefPtr<Touch> touch = record->touch;
    touch->moveTo(location);
    if (phase == Phase::Moved && (!enabled_ || inBackground())) return;
    std::vector<RefPtr<EventListener>>& claimants = beginDispatch();
    if (phase == Phase::Moved) {
        claimants = record->claimants;
    } else {
        // The finger is gone before anyone hears of it, so a handler may start a new one with this id.
        claimants = std::move(record->claimants);
        touches_.erase(touches_.begin() + (record - touches_.data()));
    }
    if (enabled_ && inBackground()) {
        // Heard as a cancel once the app is back, like an end missed by a frozen node.
        for (const RefPtr<EventListener>& l : claimants)
            if (isActive(l.get()) || waitsToHear(l.get())) missedEnds_.push_back({l, touch});
    } else if (enabled_) {
        Event event(Event::Type::Touch);
        for (const RefPtr<EventListener>& l : claimants) {
            if (!isActive(l.get())) {
                if (phase != Phase::Moved && waitsToHear(l.get())) missedEnds_.push_back({l, touch});
                continue;
            }
            auto* listener = static_cast<EventListenerTouchOneByOne*>(l.get());
            const auto& handler = phase == Phase::Moved   ? listener->onTouchMoved
                                  : phase == Phase::Ended ? listener->onTouchEnded
                                                          : listener->onTouchCancelled;
            if (!handler) continue;
            RefPtr<Node> keepNode(listener->node_);
            event.setCurrentTarget(listener->node_);
            handler(touch.get(), &event);
            if (event.isStopped()) break;
        }
    }
    endDispatch();
}

bool EventDispatcher::waitsToHear(const EventListener* l) const {
    return l->registered_ && l->enabled_ && l->node_ && l->node_->isRunning() && l->node_->isFrozen();
}

void EventDispatcher::deliverMissedEnds() {
    if (missedEnds_.empty() || !enabled_ || inBackground()) return;
    // Taken out first: a handler may end up here again, or miss another end.
    std::vector<MissedEnd> due;
    for (auto it = missedEnds_.begin(); it != missedEnds_.end();) {
        if (waitsToHear(it->listener.get())) {  // still frozen
            ++it;
            continue;
        }
        if (isActive(it->listener.get())) due.push_back(std::move(*it));  // thawed; otherwise gone or off
        it = missedEnds_.erase(it);
    }
    Event event(Event::Type::Touch);
    for (const MissedEnd& m : due) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(m.listener.get());
        if (!isActive(listener) || !listener->onTouchCancelled) continue;
        RefPtr<Node> keepNode(listener->node_);
        event.setCurrentTarget(listener->node_);
        listener->onTouchCancelled(m.touch.get(), &event);
    }
}

void EventDispatcher::dispatchLaterPhase(const char* phase, int id, const Vec2& location, Phase kind) {
    traceTouch(phase, id, location);
    if (!findTouch(id)) {
        log("EventDispatcher: touch %d %s without having begun; ignored", id, phase);
        return;
    }
    deliverToClaimants(id, location, kind);
}

void EventDispatcher::dispatchTouchMoved(int id, const Vec2& location) {
    dispatchLaterPhase("moved", id, location, Phase::Moved);
}

void EventDispatcher::dispatchTouchEnded(int id, const Vec2& location) {
    dispatchLaterPhase("ended", id, location, Phase::Ended);
}

void EventDispatcher::dispatchTouchCancelled(int id, const Vec2& location) {
    dispatchLaterPhase("cancelled", id, location, Phase::Cancelled);
}

// --- keys -----------------------------------------------------------------------

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    TraceEvent e("key");
    e.str("phase", pressed ? "pressed" : "released").str("key", keyCodeName(key));
    if (!enabled_) e.flag("dropped", true);
    if (inBackground()) e.flag("background", true);
    e.emit();
    if (!enabled_ || inBackground()) return;
    std::vector<RefPtr<EventListener>>& order = beginDispatch();
    collectListeners(int(EventListener::Type::Keyboard), order);
    Event event(Event::Type::Keyboard);
    for (const RefPtr<EventListener>& l : order) {
        if (!isActive(l.get())) continue;
        auto* listener = static_cast<EventListenerKeyboard*>(l.get());
        const auto& handler = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (!handler) continue;
        RefPtr<Node> keepNode(listener->node_);
        event.setCurrentTarget(listener->node_);
        handler(key, &event);
        if (event.isStopped()) break;
    }
    endDispatch();
}

void EventDispatcher::dispatchKeyPressed(KeyCode key) {
    dispatchKey(key, true);
}
void EventDispatcher::dispatchKeyReleased(KeyCode key) {
    dispatchKey(key, false);
}
void EventDispatcher::dispatchBackKeyReleased() {
    dispatchKey(KeyCode::BACK, false);
}

}  // namespace engine
