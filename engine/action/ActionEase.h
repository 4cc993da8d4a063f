#pragma once
// Easing: a wrapper that runs an interval action with its progress
// reshaped by a curve. Every curve maps 0 to exactly 0 and 1 to exactly 1,
// so an eased action starts and ends exactly where the plain one would.
// Back and elastic curves leave [0, 1] on the way (the inner action
// overshoots); bounce curves go back and forth inside it.
//
//   node->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.f)));

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// The curves themselves (raw progress in, eased progress out).
namespace easing {

float rateIn(float t, float rate);
float rateOut(float t, float rate);
float rateInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);

}  // namespace easing

/// Base of the easing wrappers; the duration is the inner action's.
class ActionEase : public ActionInterval {
public:
    bool init(ActionInterval* inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    /// Passes the eased progress to the inner action (0 and 1 pass unchanged).
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

protected:
    /// The curve, for t strictly between the end points.
    virtual float ease(float t) const = 0;

    RefPtr<ActionInterval> inner_;
};

/// Shared body of the fixed curves: Self::create(inner).
template <class Self, float (*Curve)(float)>
class EaseCurve : public ActionEase {
public:
    static Self* create(ActionInterval* inner) { return createAutoreleased<Self>(inner); }
    ActionEase* clone() const override {
        ActionInterval* copy = inner_ ? inner_->clone() : nullptr;
        return copy ? create(copy) : nullptr;
    }

protected:
    float ease(float t) const override { return Curve(t); }
};

/// Shared body of the curves with a parameter (rate or period): Self::create(inner, parameter).
template <class Self, float (*Curve)(float, float)>
class EaseCurveWithParameter : public ActionEase {
public:
    static Self* create(ActionInterval* inner, float parameter) {
        return createAutoreleased<Self>(inner, parameter);
    }
    bool init(ActionInterval* inner, float parameter) {
        parameter_ = parameter;
        return ActionEase::init(inner);
    }
    ActionEase* clone() const override {
        ActionInterval* copy = inner_ ? inner_->clone() : nullptr;
        return copy ? create(copy, parameter_) : nullptr;
    }
    float getParameter() const { return parameter_; }

protected:
    float ease(float t) const override { return Curve(t, parameter_); }

    float parameter_ = 1;
};

/// t^rate.
class EaseIn final : public EaseCurveWithParameter<EaseIn, easing::rateIn> {};
/// t^(1/rate).
class EaseOut final : public EaseCurveWithParameter<EaseOut, easing::rateOut> {};
/// rate curve in the first half, mirrored in the second.
class EaseInOut final : public EaseCurveWithParameter<EaseInOut, easing::rateInOut> {};

class EaseSineIn final : public EaseCurve<EaseSineIn, easing::sineIn> {};
class EaseSineOut final : public EaseCurve<EaseSineOut, easing::sineOut> {};
class EaseSineInOut final : public EaseCurve<EaseSineInOut, easing::sineInOut> {};
class EaseQuadIn final : public EaseCurve<EaseQuadIn, easing::quadIn> {};
class EaseQuadOut final : public EaseCurve<EaseQuadOut, easing::quadOut> {};
class EaseQuadInOut final : public EaseCurve<EaseQuadInOut, easing::quadInOut> {};
class EaseCubicIn final : public EaseCurve<EaseCubicIn, easing::cubicIn> {};
class EaseCubicOut final : public EaseCurve<EaseCubicOut, easing::cubicOut> {};
class EaseCubicInOut final : public EaseCurve<EaseCubicInOut, easing::cubicInOut> {};
class EaseExponentialIn final : public EaseCurve<EaseExponentialIn, easing::exponentialIn> {};
class EaseExponentialOut final : public EaseCurve<EaseExponentialOut, easing::exponentialOut> {};
class EaseExponentialInOut final : public EaseCurve<EaseExponentialInOut, easing::exponentialInOut> {};
/// Pulls back a little before going (undershoots below 0).
class EaseBackIn final : public EaseCurve<EaseBackIn, easing::backIn> {};
/// Goes a little past the end and settles back (overshoots above 1).
class EaseBackOut final : public EaseCurve<EaseBackOut, easing::backOut> {};
class EaseBackInOut final : public EaseCurve<EaseBackInOut, easing::backInOut> {};
class EaseBounceIn final : public EaseCurve<EaseBounceIn, easing::bounceIn> {};
/// Arrives and bounces on the end, like a dropped ball.
class EaseBounceOut final : public EaseCurve<EaseBounceOut, easing::bounceOut> {};
class EaseBounceInOut final : public EaseCurve<EaseBounceInOut, easing::bounceInOut> {};

/// Elastic curves; the period (default 0.3) sets how fast they wobble.
template <class Self, float (*Curve)(float, float)>
class EaseElastic : public EaseCurveWithParameter<Self, Curve> {
public:
    static constexpr float kDefaultPeriod = 0.3f;
    using EaseCurveWithParameter<Self, Curve>::create;
    static Self* create(ActionInterval* inner) { return create(inner, kDefaultPeriod); }
    float getPeriod() const { return this->parameter_; }
};

class EaseElasticIn final : public EaseElastic<EaseElasticIn, easing::elasticIn> {};
/// Shoots past the end and wobbles onto it.
class EaseElasticOut final : public EaseElastic<EaseElasticOut, easing::elasticOut> {};
class EaseElasticInOut final : public EaseElastic<EaseElasticInOut, easing::elasticInOut> {};

}  // namespace engine
