#pragma once
// Base classes of actions. An action changes its target over time; time
// comes only from the scheduler's dt, so runs on a virtual clock are exact.
//
// Timing contract: an interval action of duration D that starts in frame N
// receives the dt of every later frame; it reaches update(1) and is done on
// the first step whose accumulated time reaches D (within kTimeEpsilon, so
// 60 steps of 1/60 s finish a 1 s action). Leftover time beyond D is reported
// by getOvershoot() so containers (sequence, repeat) can carry it on.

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
    /// Called once when the action finishes or is stopped by its owner.
    virtual void stop();
    virtual bool isDone() const { return true; }
    /// Advances by dt seconds of scheduler time.
    virtual void step(float dt) {}
    /// Applies progress t in [0, 1] (eased or raw, depending on the action).
    virtual void update(float t) {}

    Node* getTarget() const { return target_; }
    /// The node the action was started on (stays set after stop, for bookkeeping).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    Action() = default;

protected:
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

/// An action with a known duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }

protected:
    float duration_ = 0;
};

/// An action that runs over a duration, calling update(t) with t = elapsed / duration.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }
    /// Time past the duration consumed by the step that finished the action.
    double getOvershoot() const;
    /// Advances by a double-precision dt (containers carry exact leftovers with it).
    void stepPrecise(double dt);

protected:
    double elapsed_ = 0;
    bool started_ = false;
};

/// An action that happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(float dt) override;

protected:
    bool done_ = false;
};

}  // namespace engine
