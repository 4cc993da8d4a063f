/*
 * Keeps the target binding, elapsed time and completion state that concrete actions build on.
 * startWithTarget begins a run under a new run id, stepPrecise turns time into update calls, and
 * stop unbinds the target. The clone versions here only log and return null, so a copyable action
 * has to override them.
 */
#include "engine/action/Action.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    ++runId_;
}

void Action::stop() {
    target_ = nullptr;
}

Action* Action::clone() const {
    log("Action::clone: this kind of action cannot be copied");
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::clone() const {
    log("FiniteTimeAction::clone: this kind of action cannot be copied");
    return nullptr;
}

bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(duration, 0.f);
    elapsed_ = 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    started_ = true;
}

bool ActionInterval::isDone() const {
    return elapsed_ + kTimeEpsilon >= duration_;
}

double ActionInterval::getOvershoot() const {
    return std::max(0.0, elapsed_ - duration_);
}

ActionInterval* ActionInterval::clone() const {
    log("ActionInterval::clone: this kind of action cannot be copied");
    return nullptr;
}

void ActionInterval::stepPrecise(double dt) {
    elapsed_ += dt;
    double t = duration_ > 0 ? elapsed_ / duration_ : 1.0;
    // Within the epsilon t becomes exactly 1, so a 1 s action at 0.9999995 s still applies its end
    // value.
    if (elapsed_ + kTimeEpsilon >= duration_) t = 1.0;
    update(static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
    overshoot_ = 0;
}

ActionInstant* ActionInstant::clone() const {
    log("ActionInstant::clone: this kind of action cannot be copied");
    return nullptr;
}

void ActionInstant::stepPrecise(double dt) {
    if (done_) return;
    // Set before update(1), so that if this call restarts the action, the fresh done_ = false
    // stands.
    done_ = true;
    overshoot_ = dt;
    update(1);
}

}  // namespace engine
