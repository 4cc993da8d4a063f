#include "engine/scene/Scheduler.h"

#include <algorithm>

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

void Scheduler::update(float dt) {
    totalTime_ += dt;
    actions_.update(dt);

    updating_ = true;
    const size_t updateCount = updateTargets_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        RefPtr<Node> target = updateTargets_[i];
        if (target && !target->isPaused()) target->update(dt);
    }

    const size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        Timer* t = timers_[i].get();
        if (t->dead || t->target->isPaused()) continue;
        t->elapsed += dt;
        if (t->delayed) {
            if (t->elapsed + kTimeEpsilon < t->delay) continue;
            t->elapsed -= t->delay;
            t->delayed = false;
        } else if (t->interval > 0 && t->elapsed + kTimeEpsilon < t->interval) {
            continue;
        } else if (t->interval > 0) {
            t->elapsed -= t->interval;
        } else {
            t->elapsed = 0;
        }
        RefPtr<Node> keep = t->target;
        auto fn = t->fn;  // the call may unschedule (and so destroy) this timer's function
        if (t->remaining == 0) t->dead = true;
        else if (t->remaining > 0) --t->remaining;
        fn(dt);
    }
    updating_ = false;
    std::erase_if(updateTargets_, [](auto& t) { return t == nullptr; });
    std::erase_if(timers_, [](auto& t) { return t->dead; });
}

std::vector<RefPtr<Node>> Scheduler::pauseAllTargets() {
    std::vector<Node*> candidates = actions_.getTargets();
    for (auto& t : updateTargets_)
        if (t) candidates.push_back(t.get());
    for (auto& t : timers_)
        if (!t->dead) candidates.push_back(t->target.get());
    std::vector<RefPtr<Node>> paused;
    for (Node* n : candidates) {
        if (n->isPaused()) continue;
        n->pause();
        paused.emplace_back(n);
    }
    return paused;
}

void Scheduler::resumeTargets(const std::vector<RefPtr<Node>>& targets) {
    for (const auto& n : targets) n->resume();
}

}  // namespace engine
