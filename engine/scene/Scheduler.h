#pragma once
// Drives time: each frame it steps the actions, then the per-frame updates
// of nodes, then the timed callbacks. A target is skipped while it is frozen
// (Node::isFrozen): paused itself, or held by pauseAllTargets().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Node;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    /// One frame: actions, node updates, timers. Time spent paused never counts.
    void update(float dt);

    /// Calls target->update(dt) every frame while it is running and not paused (once however often asked).
    void scheduleUpdate(Node* target);
    /// Stops the per-frame update of target.
    void unscheduleUpdate(Node* target);
    /// Calls fn every interval seconds (0 = every frame) after delay, repeat+1 times (repeat < 0 = forever).
    /// The first call comes after delay (or after one interval without delay); intervals shorter than a
    /// frame fire as often as they elapsed. fn gets the frame's dt, or the interval for interval timers.
    void schedule(std::function<void(float)> fn, Node* target, float interval, int repeat, float delay,
                  const std::string& key);
    /// Drops target's timer with this key (safe from inside any timer).
    void unschedule(const std::string& key, Node* target);
    /// Drops every timer and the per-frame update of target.
    void unscheduleAllForTarget(Node* target);
    /// True while target has a live timer with this key.
    bool isScheduled(const std::string& key, const Node* target) const;

    /// Holds every target: the nodes that have actions, updates or timers now and those that get them
    /// later (nodes made during the hold included), except the nodes inside keepRunning's subtree (null:
    /// none), until resumeAllTargets(). Nodes' own pause states are left alone; a second call moves the
    /// subtree kept running.
    void pauseAllTargets(Node* keepRunning = nullptr);
    /// Ends the hold: everything it held goes on from where it stopped. Nodes paused on their own (pause(),
    /// or out of the running scene) stay paused.
    void resumeAllTargets();
    /// True while pauseAllTargets() holds node: a hold is on and node lies outside the subtree kept running.
    bool isHolding(const Node* node) const;

    ActionManager& getActionManager() { return actions_; }
    /// Seconds of scheduled (unpaused) time since start, summed in double precision.
    double getTotalTime() const { return totalTime_; }

private:
    struct Timer;
    /// Calls the timer's function once and counts the call.
    void fire(Timer& t, float dt);
    ActionManager actions_;
    std::vector<RefPtr<Node>> updateTargets_;
    std::vector<std::unique_ptr<Timer>> timers_;
    double totalTime_ = 0;
    bool updating_ = false;
    bool holding_ = false;
    RefPtr<Node> keepRunning_;
};

}  // namespace engine
