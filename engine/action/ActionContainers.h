#pragma once
// Actions made of actions: one after another (Sequence), all at once
// (Spawn), a number of times (Repeat) and without end (RepeatForever).
//
// On the scheduler's clock a finished child hands its leftover time to the
// next child in the same frame, so nesting stays exact: a Sequence of a 1 s
// delay and a call fires on the 60th step of 1/60 s, and instants after it
// run in that same frame.
//
// Under an easing wrapper (update(t)) the eased progress is mapped onto the
// children: a Spawn passes it to every child (scaled to the child's
// length); a Sequence moves forward through its children as the progress
// first reaches each one, and only its first and last child see progress
// beyond [0, 1]. Instants fire once, when first reached.

#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs its actions one after another.
class Sequence : public ActionInterval {
public:
    /// Sequence::create(a, b, c): null if any action is null (with a log line).
    template <class... A>
    static Sequence* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return done_; }
    void stepPrecise(double dt) override;
    double getOvershoot() const override { return done_ ? overshoot_ : 0; }
    void update(float t) override;
    Sequence* clone() const override;

private:
    void startCurrent();
    void finishCurrent();

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;  // start time of each child within the sequence
    size_t current_ = 0;
    bool currentStarted_ = false;
    bool done_ = false;
    double overshoot_ = 0;
};

/// Runs its actions at the same time; done when the longest is.
class Spawn : public ActionInterval {
public:
    /// Spawn::create(a, b, c): null if any action is null (with a log line).
    template <class... A>
    static Spawn* create(A*... actions) {
        return create(std::vector<FiniteTimeAction*>{actions...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return done_; }
    void stepPrecise(double dt) override;
    double getOvershoot() const override { return done_ ? overshoot_ : 0; }
    void update(float t) override;
    Spawn* clone() const override;

private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<char> finished_;  // per child: done and stopped
    bool done_ = false;
    double overshoot_ = 0;
};

/// Runs an action a number of times, restarting it from the node's state at each round.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool init(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return done_; }
    void stepPrecise(double dt) override;
    double getOvershoot() const override { return done_ ? overshoot_ : 0; }
    void update(float t) override;
    Repeat* clone() const override;
    /// Rounds completed so far.
    unsigned getCompletedRounds() const { return count_; }

private:
    void finishRound();

    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1;
    unsigned count_ = 0;
    bool innerRunning_ = false;
    bool done_ = false;
    double overshoot_ = 0;
};

/// Runs an action again and again; never done (stop it, or its node). Its duration is infinite.
/// A round that takes no time runs once per frame.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    bool init(FiniteTimeAction* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void stepPrecise(double dt) override;
    double getOvershoot() const override { return 0; }
    /// Progress has no meaning without an end: does nothing.
    void update(float t) override {}
    RepeatForever* clone() const override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<FiniteTimeAction> inner_;
};

}  // namespace engine
