/*
 * Runs an inner interval action with its progress bent by a curve. The wrapper takes its duration
 * from the inner action at init, starts and stops the inner action together with itself, and on
 * update hands it the eased progress in place of the raw one. The curves are plain functions of t
 * without state. Some formulas come only close to 0 and 1 at the ends (exponentialIn(0) is 2^-10,
 * about 0.001), so they rely on update passing those two values through untouched.
 */
#include "engine/action/ActionEase.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Types.h"

namespace engine {
namespace easing {
namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr float kTwoPi = 2 * kPi;

}  // namespace

float rateIn(float t, float rate) {
    return std::pow(t, rate);
}
float rateOut(float t, float rate) {
    return std::pow(t, 1 / rate);
}
float rateInOut(float t, float rate) {
    // Doubling t gives each half its own unit range. With rate 2, t = 0.25 gives 0.5 * 0.5^2 =
    // 0.125, and t = 0.75 gives the mirrored 0.875.
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1 - 0.5f * std::pow(2 - t, rate);
}

float sineIn(float t) {
    return 1 - std::cos(t * kPi / 2);
}
float sineOut(float t) {
    return std::sin(t * kPi / 2);
}
float sineInOut(float t) {
    return -0.5f * (std::cos(kPi * t) - 1);
}

float quadIn(float t) {
    return t * t;
}
float quadOut(float t) {
    return t * (2 - t);
}
float quadInOut(float t) {
    if (t < 0.5f) return 2 * t * t;
    const float u = 2 - 2 * t;
    return 1 - u * u / 2;
}

float cubicIn(float t) {
    return t * t * t;
}
float cubicOut(float t) {
    const float u = t - 1;
    return u * u * u + 1;
}
float cubicInOut(float t) {
    if (t < 0.5f) return 4 * t * t * t;
    const float u = 2 * t - 2;
    return u * u * u / 2 + 1;
}

float exponentialIn(float t) {
    return std::pow(2.f, 10 * (t - 1));
}
float exponentialOut(float t) {
    return 1 - std::pow(2.f, -10 * t);
}
float exponentialInOut(float t) {
    if (t < 0.5f) return 0.5f * std::pow(2.f, 10 * (2 * t - 1));
    return 0.5f * (2 - std::pow(2.f, -10 * (2 * t - 1)));
}

float backIn(float t) {
    // Negative until t passes 1.70158 / 2.70158, about 0.63; the lowest point is about -0.1, near
    // t = 0.42.
    return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}
float backOut(float t) {
    const float u = t - 1;
    return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
}
float backInOut(float t) {
    const float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * t * t * ((s + 1) * t - s);
    // The second half now runs from -1 to 0, so the same cubic serves with the sign of s turned.
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

float bounceOut(float t) {
    // Four parabolic arcs, each lower than the last, the final one touching down at t = 1.
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        // Measures t from the middle of this arc, where the value dips to 0.75. At both edges the
        // distance is 0.5 / 2.75, which adds 0.25 and brings the curve back to 1; the later arcs
        // join at 1 in the same way.
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
float bounceIn(float t) {
    return 1 - bounceOut(1 - t);
}
float bounceInOut(float t) {
    if (t < 0.5f) return 0.5f * bounceIn(2 * t);
    return 0.5f * bounceOut(2 * t - 1) + 0.5f;
}

float elasticIn(float t, float period) {
    // A quarter period of shift puts the sine at -1 when u is 0, so the curve ends on 1. The
    // period is a divisor and must not be 0.
    const float s = period / 4;
    const float u = t - 1;
    return -std::pow(2.f, 10 * u) * std::sin((u - s) * kTwoPi / period);
}
float elasticOut(float t, float period) {
    const float s = period / 4;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * kTwoPi / period) + 1;
}
float elasticInOut(float t, float period) {
    const float s = period / 4;
    const float u = 2 * t - 1;
    // Both halves meet at 0.5 when u is 0, so there is no jump in the middle.
    if (u < 0) return -0.5f * std::pow(2.f, 10 * u) * std::sin((u - s) * kTwoPi / period);
    return 0.5f * std::pow(2.f, -10 * u) * std::sin((u - s) * kTwoPi / period) + 1;
}

}  // namespace easing

bool ActionEase::init(ActionInterval* inner) {
    // Refused before inner_ is set, so after a successful init the other methods can use inner_
    // without a null check.
    if (!inner) {
        log("ActionEase: null inner action; nothing is made");
        return false;
    }
    inner_ = inner;
    return initWithDuration(inner->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped only while it has a target, and before the wrapper's own stop.
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    if (!target_) return;
    // The curves' formulas miss the end points by a rounding error; the end points are exact.
    inner_->update(t == 0 || t == 1 ? t : ease(t));
}

}  // namespace engine
