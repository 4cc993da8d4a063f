#pragma once
// Base classes of actions. An action changes its target over time; time
// comes only from the scheduler's dt, so runs on a virtual clock are exact.
//
// Timing contract: an interval action of duration D that starts in frame N
// receives the dt of every later frame; it reaches update(1) and is done on
// the first step whose accumulated time reaches D (within kTimeEpsilon, so
// 60 steps of 1/60 s finish a 1 s action). Leftover time beyond D is reported
// by getOvershoot() so containers (sequence, repeat) can carry it on.
//
// An action is driven in one of two ways:
//  - by time, step()/stepPrecise(dt): what the action manager and the
//    containers do; instants fire and leftovers carry exactly;
//  - by progress, update(t): what easing wrappers do to their inner action.
//    t runs from 0 to 1 but may leave that range (back and elastic easing),
//    and may go backwards (bounce), so update(t) of a simple action is a pure
//    function of t and of what startWithTarget captured.

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Accumulated times within this of a duration count as reaching it.
constexpr double kTimeEpsilon = 1e-6;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// Binds the action to its target and resets its progress.
    virtual void startWithTarget(Node* target);
    /// Called once when the action finishes or is stopped by its owner; the target is unbound.
    virtual void stop();
    virtual bool isDone() const { return true; }
    /// Advances by dt seconds of scheduler time.
    virtual void step(float dt) { stepPrecise(dt); }
    /// Advances by a double-precision dt (containers carry exact leftovers with it).
    virtual void stepPrecise(double dt) {}
    /// Time past the end consumed by the step that finished the action (0 before that).
    virtual double getOvershoot() const { return 0; }
    /// Applies progress t (0 = start, 1 = end; eased or raw, depending on the caller).
    virtual void update(float t) {}
    /// A fresh, unstarted copy (autoreleased); null, with a log line, for kinds that cannot be copied.
    virtual Action* clone() const;

    /// The node being changed; null when the action is not running.
    Node* getTarget() const { return target_; }
    /// The node the action was started on (stays set after stop, for bookkeeping).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    Action() = default;

protected:
    /// Counts starts, so a container can tell that a child call stopped or restarted it.
    unsigned getRunId() const { return runId_; }
    /// True when the run that had id runId is over (stopped, or restarted since).
    bool runEnded(unsigned runId) const { return target_ == nullptr || runId_ != runId; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;

private:
    unsigned runId_ = 0;
};

/// An action with a known duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    FiniteTimeAction* clone() const override;

protected:
    float duration_ = 0;
};

/// An action that runs over a duration, calling update(t) with t = elapsed / duration.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void stepPrecise(double dt) override;
    double getElapsed() const { return elapsed_; }
    /// Time past the duration consumed by the step that finished the action.
    double getOvershoot() const override;
    ActionInterval* clone() const override;

protected:
    double elapsed_ = 0;
    bool started_ = false;
};

/// An action that happens at once, on its first step, and consumes no time.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void stepPrecise(double dt) override;
    /// The whole dt of the step that ran it: an instant takes no time.
    double getOvershoot() const override { return done_ ? overshoot_ : 0; }
    ActionInstant* clone() const override;

protected:
    bool done_ = false;
    double overshoot_ = 0;
};

}  // namespace engine
