#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

struct Scheduler::Timer {
    RefPtr<Node> target;
    std::string key;
    std::function<void(float)> fn;
    double interval = 0;
    double delay = 0;
    int remaining = -1;  // calls left after the next one; < 0 = forever
    double elapsed = 0;
    bool delayed = true;
    bool dead = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(Node* target) {
    for (auto& t : updateTargets_)
        if (t.get() == target) return;
    updateTargets_.emplace_back(target);
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& t : updateTargets_)
        if (t.get() == target) t.reset();  // compacted after the pass
    if (!updating_) std::erase_if(updateTargets_, [](auto& t) { return t == nullptr; });
}

void Scheduler::schedule(std::function<void(float)> fn, Node* target, float interval, int repeat, float delay,
                         const std::string& key) {
    if (!target || !fn) {
        log("Scheduler::schedule: no target or no function for \"%s\"; ignored", key.c_str());
        return;
    }
    unschedule(key, target);
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->fn = std::move(fn);
    timer->interval = std::max(0.f, interval);
    timer->delay = std::max(0.f, delay);
    timer->remaining = repeat;
    timer->delayed = delay > 0;
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, Node* target) {
    for (auto& t : timers_)
        if (!t->dead && t->target.get() == target && t->key == key) t->dead = true;
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    for (auto& t : timers_)
        if (t->target.get() == target) t->dead = true;
    unscheduleUpdate(target);
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](auto& t) { return !t->dead && t->target.get() == target && t->key == key; });
}

void Scheduler::fire(Timer& t, float dt) {
    RefPtr<Node> keep = t.target;
    if (t.remaining == 0)
        t.dead = true;
    else if (t.remaining > 0)
        --t.remaining;
    // Unscheduling only marks timers dead and they are erased after the pass, so the function
    // outlives its own call even when it unschedules itself.
    t.fn(dt);
}

void Scheduler::update(float dt) {
    totalTime_ += dt;
    actions_.update(dt);

    updating_ = true;
    const size_t updateCount = updateTargets_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        RefPtr<Node> target = updateTargets_[i];
        if (target && !target->isFrozen()) target->update(dt);
    }

    const size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        Timer* t = timers_[i].get();  // stays put: timers are only erased after the pass
        if (t->dead || t->target->isFrozen()) continue;
        t->elapsed += dt;
        if (t->delayed) {
            if (t->elapsed + kTimeEpsilon < t->delay) continue;
            t->elapsed -= t->delay;
            t->delayed = false;
            fire(*t, dt);
        } else if (t->interval <= 0) {
            t->elapsed = 0;
            fire(*t, dt);
        } else {
            // Several intervals may fit into one long frame; each counts.
            while (!t->dead && !t->target->isFrozen() && t->elapsed + kTimeEpsilon >= t->interval) {
                t->elapsed -= t->interval;
                fire(*t, static_cast<float>(t->interval));
            }
        }
    }
    updating_ = false;
    std::erase_if(updateTargets_, [](auto& t) { return t == nullptr; });
    std::erase_if(timers_, [](auto& t) { return t->dead; });
}

void Scheduler::pauseAllTargets(Node* keepRunning) {
    // One flag rather than a pause per node: a target that appears during the hold (a new node, a new
    // action or timer on an idle one) is held as well, and resuming cannot wake what was paused before.
    holding_ = true;
    keepRunning_ = keepRunning;
}

void Scheduler::resumeAllTargets() {
    holding_ = false;
    keepRunning_.reset();
}

bool Scheduler::isHolding(const Node* node) const {
    if (!holding_) return false;
    for (const Node* n = node; n; n = n->getParent())
        if (n == keepRunning_.get()) return false;
    return true;
}

}  // namespace engine
