/*
 * Moves, scales, turns and fades a node as a function of progress t. Settings are stored at init,
 * the node's current state is read in startWithTarget, and update computes the new value from that
 * start, so startWithTarget must come before update. Position actions share one base, which lets
 * onStart prepare the path and then asks pathAt for a point on each update. Position actions and
 * RotateBy keep changes made to the node by others between updates; scaling, RotateTo and fading
 * overwrite them. Clones copy the settings, not the progress.
 */
#include "engine/action/ActionIntervals.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

/// Exact at both ends: lerp(a, b, 0) == a and lerp(a, b, 1) == b.
float lerp(float a, float b, float t) {
    // Progress outside [0, 1] extrapolates, which overshooting eases need: from 0 to 10, t = 1.1
    // gives 11.
    return a * (1 - t) + b * t;
}
Vec2 lerp(const Vec2& a, const Vec2& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

}  // namespace

// --- DelayTime ---------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    return createAutoreleased<DelayTime>(duration);
}
DelayTime* DelayTime::clone() const {
    return create(duration_);
}

// --- position family -----------------------------------------------------------

void PositionAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both are set to the current position, so the first update finds no outside movement to add.
    start_ = previous_ = target->getPosition();
    offset_ = {};
    // Runs last because an override may build its path from start_, as BezierBy does.
    onStart();
}

// Sets the path point for t plus the sum of all outside movement. If a move from x = 0 to 100
// stands at 50 and something pushes the node to 60, offset_ becomes 10 and the move ends at 110.
// Two position actions on one node therefore add up, and a MoveTo that is pushed ends beside its
// asked position by that amount.
void PositionAction::update(float t) {
    if (!target_) return;
    // Whatever moved the node since our last frame is kept and carried along the rest of the path.
    offset_ += target_->getPosition() - previous_;
    const Vec2 next = pathAt(t) + offset_;
    target_->setPosition(next);
    // Must be the point just set, offset included; otherwise the action would count its own step
    // as outside movement next time.
    previous_ = next;
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return createAutoreleased<MoveBy>(duration, delta);
}

bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

Vec2 MoveBy::pathAt(float t) const {
    return lerp(start_, end_, t);
}
MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAutoreleased<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}

Vec2 MoveTo::pathAt(float t) const {
    return lerp(start_, end_, t);
}
MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return createAutoreleased<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(float duration, const Vec2& delta, float height, int jumps) {
    // Zero jumps would keep hop at 0 and flatten the path, so at least one is made.
    if (jumps < 1) {
        log("JumpBy: %d jumps asked, making one", jumps);
        jumps = 1;
    }
    delta_ = delta;
    height_ = height;
    jumps_ = jumps;
    return initWithDuration(duration);
}

Vec2 JumpBy::pathAt(float t) const {
    // Each hop is a parabola that starts and ends on the straight line; at t = 1 the hop is 0.
    const float hop = std::fmod(t * jumps_, 1.f);
    // The factor 4 makes the peak equal height_, since hop * (1 - hop) is at most 0.25. With 2
    // jumps, t = 0.25 gives hop 0.5 and the full height.
    const float lift = height_ * 4 * hop * (1 - hop);
    const Vec2 base = lerp(start_, end_, t);
    return {base.x, base.y + lift};
}

JumpBy* JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createAutoreleased<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(float duration, const Vec2& position, float height, int jumps) {
    position_ = position;
    // The delta passed on is zero because the goal is held as an absolute point in position_.
    return JumpBy::init(duration, Vec2{}, height, jumps);
}

JumpTo* JumpTo::clone() const {
    return create(duration_, position_, height_, jumps_);
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierBy>(duration, config);
}

bool BezierBy::init(float duration, const BezierConfig& config) {
    config_ = config;
    return initWithDuration(duration);
}

void BezierBy::onStart() {
    // The configured points are relative to the start, so they are made absolute at each start and
    // config_ stays as given. A second run thus draws the same curve from wherever the node is
    // then.
    c1_ = start_ + config_.controlPoint1;
    c2_ = start_ + config_.controlPoint2;
    end_ = start_ + config_.endPosition;
}

Vec2 BezierBy::pathAt(float t) const {
    // Bernstein form on absolute points: exactly the start at 0 and the end at 1.
    const float u = 1 - t;
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * start_.x + w1 * c1_.x + w2 * c2_.x + w3 * end_.x,
            w0 * start_.y + w1 * c1_.y + w2 * c2_.y + w3 * end_.y};
}

BezierBy* BezierBy::clone() const {
    return create(duration_, config_);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createAutoreleased<BezierTo>(duration, config);
}

void BezierTo::onStart() {
    // The points are already absolute here; only the start of the curve comes from the node.
    c1_ = config_.controlPoint1;
    c2_ = config_.controlPoint2;
    end_ = config_.endPosition;
}

BezierTo* BezierTo::clone() const {
    return create(duration_, config_);
}

// --- scale ---------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createAutoreleased<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    toX_ = scaleX;
    toY_ = scaleY;
    return initWithDuration(duration);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // The end values are kept apart from the asked ones so that ScaleBy can replace them without
    // losing its factors.
    endX_ = toX_;
    endY_ = toY_;
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, toX_, toY_);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    return createAutoreleased<ScaleBy>(duration, factorX, factorY);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Must follow the base call, which has just put the bare factors into the end values. A factor
    // of 1.5 on a node at scale 2 ends at 3, and a second run from there ends at 4.5.
    endX_ = startX_ * toX_;
    endY_ = startY_ * toY_;
}

ScaleBy* ScaleBy::clone() const {
    return create(duration_, toX_, toY_);
}

// --- rotation --------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    return createAutoreleased<RotateTo>(duration, degrees);
}

bool RotateTo::init(float duration, float degrees) {
    to_ = degrees;
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // The shortest turn: the difference folded into [-180, 180).
    float diff = std::fmod(to_ - start_, 360.f);
    // fmod keeps the sign and stays within one turn, so a single correction is enough. From 350 to
    // 10 the difference is -340, which becomes 20: the node turns forward through 360. A
    // difference of exactly 180 becomes -180.
    if (diff >= 180) diff -= 360;
    if (diff < -180) diff += 360;
    diff_ = diff;
}

void RotateTo::update(float t) {
    if (!target_) return;
    // Ends on the asked angle itself, not on an equivalent one a turn away.
    target_->setRotation(t == 1 ? to_ : start_ + diff_ * t);
}

RotateTo* RotateTo::clone() const {
    return create(duration_, to_);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return createAutoreleased<RotateBy>(duration, degrees);
}

bool RotateBy::init(float duration, float degrees) {
    angle_ = degrees;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getRotation();
    offset_ = 0;
}

void RotateBy::update(float t) {
    if (!target_) return;
    // Turns made by others since the last update are kept, as with positions. The angle is not
    // folded, so 720 degrees makes two full turns.
    offset_ += target_->getRotation() - previous_;
    const float next = start_ + angle_ * t + offset_;
    target_->setRotation(next);
    previous_ = next;
}

RotateBy* RotateBy::clone() const {
    return create(duration_, angle_);
}

// --- opacity -----------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createAutoreleased<FadeTo>(duration, opacity);
}

bool FadeTo::init(float duration, uint8_t opacity) {
    to_ = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    // Overshooting eases would leave the byte range: clamp.
    const float value = std::clamp(lerp(from_, float(to_), t), 0.f, 255.f);
    // Rounds to the nearest step where a bare cast would cut off: halfway from 0 to 255 is 127.5,
    // which gives 128, not 127.
    target_->setOpacity(static_cast<uint8_t>(std::lround(value)));
}

FadeTo* FadeTo::clone() const {
    return create(duration_, to_);
}

FadeIn* FadeIn::create(float duration) {
    // Only the end is fixed. The fade starts from the opacity the node has at that time, so a node
    // already at 255 shows no change.
    return createAutoreleased<FadeIn>(duration, uint8_t{255});
}
FadeIn* FadeIn::clone() const {
    return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    return createAutoreleased<FadeOut>(duration, uint8_t{0});
}
FadeOut* FadeOut::clone() const {
    return create(duration_);
}

}  // namespace engine
