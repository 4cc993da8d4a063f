#pragma once
// Actions that move a ProgressTimer's percentage over time, linearly.
// On a target that is not a progress bar they log once and do nothing.

#include "engine/action/Action.h"

namespace engine {

class ProgressTimer;

/// From the bar's percentage at start to a target percentage.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percentage);
    bool init(float duration, float percentage);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* clone() const override;

    ProgressTo() = default;

protected:
    ProgressTimer* bar_ = nullptr;
    float from_ = 0, to_ = 0;
};

/// From one given percentage to another.
class ProgressFromTo : public ProgressTo {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool init(float duration, float fromPercentage, float toPercentage);
    void startWithTarget(Node* target) override;
    ProgressFromTo* clone() const override;
    /// The same run backwards (to → from).
    ProgressFromTo* reverse() const;

    ProgressFromTo() = default;

private:
    float start_ = 0;
};

}  // namespace engine
