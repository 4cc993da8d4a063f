/*
 * Sets the bar on each update to a linear blend of from_ and to_, with from_ fixed when the action
 * starts. ProgressFromTo reuses that path and replaces only the starting value.
 */
#include "engine/action/ProgressActions.h"

#include "engine/base/Log.h"
#include "engine/scene/ProgressTimer.h"

namespace engine {

ProgressTo* ProgressTo::create(float duration, float percentage) {
    return createAutoreleased<ProgressTo>(duration, percentage);
}

bool ProgressTo::init(float duration, float percentage) {
    to_ = percentage;
    return initWithDuration(duration);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    bar_ = dynamic_cast<ProgressTimer*>(target);
    if (!bar_) log("ProgressTo: target is not a progress bar; nothing changes");
    from_ = bar_ ? bar_->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    // From 20 to 80, t = 0.25 gives 35. t is not clamped here, so an easing that overshoots to 1.1
    // asks for 86.
    if (bar_ && target_) bar_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressTo* ProgressTo::clone() const {
    return create(duration_, to_);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createAutoreleased<ProgressFromTo>(duration, fromPercentage, toPercentage);
}

bool ProgressFromTo::init(float duration, float fromPercentage, float toPercentage) {
    start_ = fromPercentage;
    return ProgressTo::init(duration, toPercentage);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ProgressTo::startWithTarget(target);
    // Must come after the base call, which has just stored the bar's own percentage in from_.
    from_ = start_;
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(duration_, start_, to_);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    // Uses the configured start_ rather than from_, so it works before the action has run.
    return create(duration_, to_, start_);
}

}  // namespace engine
