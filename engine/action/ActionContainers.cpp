/*
 * Combines actions into one: in order, side by side, a number of times, or without end. Driven by
 * time, stepPrecise hands dt to the children and passes what a finished child did not use to the
 * next child or round, so no time is lost at the joins. Driven by progress, update maps t onto the
 * children's durations instead. A child call may stop or restart its container, so the stepping
 * code notes the run id first and leaves as soon as runEnded reports that the run is over.
 */
#include "engine/action/ActionContainers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"

namespace engine {
namespace {

/// Copies every action; an empty list when one cannot be copied.
std::vector<FiniteTimeAction*> cloneAll(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    // The empty list signals failure, so callers compare sizes: a list of three with one
    // uncopyable action comes back with 0 entries. A container that is itself empty still matches,
    // 0 to 0, and gets an empty copy.
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions.size());
    for (const auto& a : actions) {
        FiniteTimeAction* copy = a->clone();
        if (!copy) return {};
        copies.push_back(copy);
    }
    return copies;
}

bool collect(const char* who, const std::vector<FiniteTimeAction*>& in,
             std::vector<RefPtr<FiniteTimeAction>>& out) {
    // Fills out with owning references, all or nothing: a null anywhere leaves the list empty, so
    // the loops elsewhere need no null test for children.
    out.clear();
    for (FiniteTimeAction* a : in) {
        if (!a) {
            log("%s: the list holds a null action; nothing is made", who);
            out.clear();
            return false;
        }
        out.emplace_back(a);
    }
    return true;
}

void stopIfRunning(FiniteTimeAction* a) {
    // A bound target marks a running action, so one that has already been stopped is not stopped a
    // second time.
    if (a && a->getTarget()) a->stop();
}

}  // namespace

// --- Sequence ------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!collect("Sequence", actions, actions_)) return false;
    // starts_ holds the time at which each child begins, for update. Durations 1, 0 and 2 give
    // starts 0, 1 and 1 and a total of 3.
    starts_.clear();
    double total = 0;
    for (const auto& a : actions_) {
        starts_.push_back(total);
        total += a->getDuration();
    }
    return initWithDuration(static_cast<float>(total));
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies = cloneAll(actions_);
    if (copies.size() != actions_.size()) return nullptr;
    return create(copies);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
    done_ = false;
    overshoot_ = 0;
    // The first child starts with the sequence, as it would when run alone.
    if (!actions_.empty()) startCurrent();
}

void Sequence::startCurrent() {
    // A child is started only when its turn comes, so it captures the node as the children before
    // it left it.
    actions_[current_]->startWithTarget(target_);
    currentStarted_ = true;
}

void Sequence::finishCurrent() {
    stopIfRunning(actions_[current_].get());
    ++current_;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the current child can be running: earlier ones were stopped by finishCurrent, and later
    // ones have not been started.
    if (currentStarted_ && current_ < actions_.size()) stopIfRunning(actions_[current_].get());
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::stepPrecise(double dt) {
    if (done_ || !target_) return;
    elapsed_ += dt;
    const unsigned run = getRunId();
    double remaining = dt;
    // With children of 0.3 s and 0.5 s, a first step of 0.4 s finishes the first with 0.1 s over,
    // and the second gets that 0.1 s at once. Instants hand on the whole dt, so a row of them runs
    // in a single frame. An empty sequence finishes here with all of dt left over.
    while (current_ < actions_.size()) {
        if (!currentStarted_) startCurrent();
        FiniteTimeAction* child = actions_[current_].get();
        child->stepPrecise(remaining);
        if (runEnded(run)) return;  // the child stopped or restarted us (e.g. removed the node)
        if (!child->isDone()) return;
        // The time the child did not need belongs to the next one, in this same frame.
        remaining = child->getOvershoot();
        finishCurrent();
    }
    done_ = true;
    overshoot_ = remaining;
}

void Sequence::update(float t) {
    const double total = starts_.empty() ? 0 : starts_.back() + actions_.back()->getDuration();
    // An endless child makes the total infinite, and a fraction of that is no usable time.
    if (!target_ || !std::isfinite(total)) return;
    const unsigned run = getRunId();
    const double time = double(t) * total;
    const size_t n = actions_.size();
    // Catches up to the time that t stands for. With durations 1, 0 and 2, update(0.5) means 1.5
    // s: the first child gets update(1), the instant fires, and the last child gets (1.5 - 1) / 2
    // = 0.25. Finished children are not reopened when t goes backwards.
    while (current_ < n) {
        if (!currentStarted_) startCurrent();
        FiniteTimeAction* child = actions_[current_].get();
        const double start = starts_[current_];
        const double d = child->getDuration();
        const bool last = current_ + 1 == n;
        // A last child with a duration stays open even at t = 1, so that later values, above 1 or
        // going back, still reach it.
        if (d > 0 && (last || time + kTimeEpsilon < start + d)) {
            // Only the outer children show an ease's undershoot or overshoot.
            double local = (time - start) / d;
            if (current_ > 0) local = std::max(local, 0.0);
            if (!last) local = std::min(local, 1.0);
            child->update(static_cast<float>(local));
            return;
        }
        if (d <= 0 && time + kTimeEpsilon < start) return;  // an instant not reached yet
        child->update(1);
        if (runEnded(run)) return;
        finishCurrent();
    }
}

// --- Spawn ---------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return createAutoreleased<Spawn>(actions);
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!collect("Spawn", actions, actions_)) return false;
    float longest = 0;
    // The children run side by side, so the longest one sets the duration.
    for (const auto& a : actions_) longest = std::max(longest, a->getDuration());
    finished_.assign(actions_.size(), 0);
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies = cloneAll(actions_);
    if (copies.size() != actions_.size()) return nullptr;
    return create(copies);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = false;
    overshoot_ = 0;
    std::fill(finished_.begin(), finished_.end(), 0);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    // Children that ended earlier were stopped when they finished, so only the others are left to
    // stop.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) stopIfRunning(actions_[i].get());
    ActionInterval::stop();
}

void Spawn::stepPrecise(double dt) {
    if (done_ || !target_) return;
    elapsed_ += dt;
    const unsigned run = getRunId();
    double leftover = dt;  // the spawn ends when its last child does: the smallest leftover of this step
    bool all = true;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i].get();
        child->stepPrecise(dt);
        if (runEnded(run)) return;
        if (child->isDone()) {
            // When children of 0.3 s and 0.5 s both end in a step of 0.6 s, they leave 0.3 s and
            // 0.1 s, and the spawn reports 0.1 s. Children finished in earlier steps are skipped
            // and do not count.
            leftover = std::min(leftover, child->getOvershoot());
            finished_[i] = 1;
            stopIfRunning(child);
        } else {
            all = false;
        }
    }
    if (all) {
        done_ = true;
        overshoot_ = leftover;
    }
}

void Spawn::update(float t) {
    if (!target_ || !std::isfinite(duration_)) return;
    const unsigned run = getRunId();
    const double time = double(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i].get();
        // Children with a duration are not marked finished here, because t may still go back. In a
        // 2 s spawn a 1 s child gets 1 at t = 0.75 and 0.5 at t = 0.25.
        const double d = child->getDuration();
        if (!std::isfinite(d)) continue;
        if (d <= 0) {
            // Instants fire once, on the first update.
            child->update(1);
            if (runEnded(run)) return;
            finished_[i] = 1;
            stopIfRunning(child);
            continue;
        }
        // The longest child follows the eased progress itself; shorter ones hold at their end.
        const double local = d >= duration_ ? double(t) : std::min(time / d, 1.0);
        child->update(static_cast<float>(local));
        if (runEnded(run)) return;
    }
}

// --- Repeat --------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return createAutoreleased<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat: null action; nothing is made");
        return false;
    }
    inner_ = action;
    times_ = times;
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

Repeat* Repeat::clone() const {
    // The inner action holds the state of one run, so the copy needs an inner action of its own.
    FiniteTimeAction* copy = inner_->clone();
    return copy ? create(copy, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    done_ = false;
    overshoot_ = 0;
    innerRunning_ = false;
    // With zero times the inner action is never started, and the first step finishes the repeat
    // with all of dt left over.
    if (times_ > 0) {
        inner_->startWithTarget(target);
        innerRunning_ = true;
    }
}

void Repeat::stop() {
    if (innerRunning_) stopIfRunning(inner_.get());
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::finishRound() {
    stopIfRunning(inner_.get());
    innerRunning_ = false;
    ++count_;
}

void Repeat::stepPrecise(double dt) {
    if (done_ || !target_) return;
    elapsed_ += dt;
    const unsigned run = getRunId();
    double remaining = dt;
    // One step can span several rounds. A 0.2 s action given 0.5 s ends two rounds, with 0.3 s and
    // then 0.1 s over, and starts the third with that 0.1 s. An instant uses no time, so all its
    // rounds run in one step.
    while (count_ < times_) {
        if (!innerRunning_) {
            // Each round starts from the node's state now, so relative actions accumulate.
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        inner_->stepPrecise(remaining);
        if (runEnded(run)) return;
        if (!inner_->isDone()) return;
        remaining = inner_->getOvershoot();
        finishRound();
    }
    done_ = true;
    overshoot_ = remaining;
}

void Repeat::update(float t) {
    if (!target_ || times_ == 0 || count_ >= times_) return;
    const unsigned run = getRunId();
    // The whole part of rounds says how many rounds must be complete, the rest how far the open
    // one is. With 3 times, t = 0.5 gives 1.5: one round is finished and the next gets
    // update(0.5). At t = 1.1, about 3.3, the third round stays open and gets about 1.3. Values at
    // or below 0 are caught before the cast, since a negative number does not fit an unsigned.
    const double rounds = double(t) * times_;
    const bool instant = inner_->getDuration() <= 0;
    // Instants finish their last round too; an interval's last round stays open for overshoot.
    const unsigned goal = instant && t >= 1  ? times_
                          : rounds >= times_ ? times_ - 1
                          : rounds <= 0      ? 0
                                             : static_cast<unsigned>(std::floor(rounds));
    while (count_ < goal) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        inner_->update(1);
        if (runEnded(run)) return;
        finishRound();
    }
    if (count_ >= times_ || instant) return;
    if (!innerRunning_) {
        inner_->startWithTarget(target_);
        innerRunning_ = true;
    }
    inner_->update(static_cast<float>(rounds - count_));
}

// --- RepeatForever ---------------------------------------------------------------

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    return createAutoreleased<RepeatForever>(action);
}

bool RepeatForever::init(FiniteTimeAction* action) {
    if (!action) {
        log("RepeatForever: null action; nothing is made");
        return false;
    }
    inner_ = action;
    initWithDuration(0);
    // Set directly after the base setup. An infinite duration is never reached by elapsed time,
    // and it tells the update methods of an enclosing Sequence or Spawn to do nothing.
    duration_ = std::numeric_limits<float>::infinity();
    return true;
}

RepeatForever* RepeatForever::clone() const {
    FiniteTimeAction* copy = inner_->clone();
    return copy ? create(copy) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    stopIfRunning(inner_.get());
    ActionInterval::stop();
}

void RepeatForever::stepPrecise(double dt) {
    if (!target_) return;
    elapsed_ += dt;
    const unsigned run = getRunId();
    double remaining = dt;
    for (;;) {
        inner_->stepPrecise(remaining);
        if (runEnded(run)) return;
        if (!inner_->isDone()) return;
        const double left = inner_->getOvershoot();
        inner_->stop();
        // The next round starts at once, even with no time left for it, so the inner action is
        // already running when the next step arrives.
        inner_->startWithTarget(target_);
        if (left >= remaining) return;  // a round that took no time: one per frame, not an endless loop
        remaining = left;
    }
}

}  // namespace engine
