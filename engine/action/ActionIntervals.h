#pragma once
// The simple interval actions: wait, move, jump, Bézier flight, scale,
// rotate and fade. Each captures its start in startWithTarget and applies a
// pure function of the progress t, so it works both on the scheduler's clock
// and under an easing wrapper (t may then leave [0, 1]).
//
// Relative actions that change the position (MoveBy, JumpBy, BezierBy and
// their "To" forms) and RotateBy keep whatever others change meanwhile:
// each frame they apply only their own delta, so a MoveBy and a JumpBy on one
// node at once add up, and game code may drag a node that is bobbing.
// ScaleTo/ScaleBy, RotateTo and FadeTo set absolute values.
//
// RotateTo turns the short way (at most 180 degrees either side) and ends
// on exactly the requested angle; every angle that game code turns back to
// lies within 180 degrees of where it starts, so both readings agree there.

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

/// Waits; does nothing else.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    bool init(float duration) { return initWithDuration(duration); }
    DelayTime* clone() const override;
};

/// Base of the position actions: follows a path from the start position while keeping moves that
/// others make during the run (they shift the rest of the path).
class PositionAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    /// Called at start once start_ holds the node's position: fix the absolute path.
    virtual void onStart() {}
    /// The absolute point of the path at progress t (start_ at 0, the end at exactly 1).
    virtual Vec2 pathAt(float t) const = 0;

    Vec2 start_;

private:
    Vec2 offset_;    // moves made by others since the start
    Vec2 previous_;  // where this action last put the node
};

/// Moves by delta.
class MoveBy : public PositionAction {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool init(float duration, const Vec2& delta);
    MoveBy* clone() const override;

protected:
    void onStart() override { end_ = start_ + delta_; }
    Vec2 pathAt(float t) const override;

    Vec2 delta_;
    Vec2 end_;
};

/// Moves to position.
class MoveTo : public PositionAction {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool init(float duration, const Vec2& position);
    MoveTo* clone() const override;

protected:
    Vec2 pathAt(float t) const override;

    Vec2 end_;
};

/// Moves by delta in `jumps` hops of the given height (a negative height hops downwards).
class JumpBy : public PositionAction {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool init(float duration, const Vec2& delta, float height, int jumps);
    JumpBy* clone() const override;

protected:
    void onStart() override { end_ = start_ + delta_; }
    Vec2 pathAt(float t) const override;

    Vec2 delta_;
    Vec2 end_;
    float height_ = 0;
    int jumps_ = 1;
};

/// Hops to position: JumpBy with the destination fixed at the start.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool init(float duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override;

protected:
    void onStart() override { end_ = position_; }

private:
    Vec2 position_;
};

/// A cubic Bézier curve: the end point and two control points.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

/// Flies along a cubic Bézier curve whose points are relative to the start position.
class BezierBy : public PositionAction {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    bool init(float duration, const BezierConfig& config);
    BezierBy* clone() const override;

protected:
    void onStart() override;
    Vec2 pathAt(float t) const override;

    BezierConfig config_;
    Vec2 c1_, c2_, end_;  // absolute points of the running curve
};

/// Flies along a cubic Bézier curve given in the parent's coordinates.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override;

protected:
    void onStart() override;
};

/// Scales from the current scale to an absolute x/y scale.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    float startX_ = 1, startY_ = 1;
    float endX_ = 1, endY_ = 1;
    float toX_ = 1, toY_ = 1;  // the configured destination (ScaleBy: the factors)
};

/// Multiplies the current scale by the factors over the duration.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor) { return create(duration, factor, factor); }
    static ScaleBy* create(float duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
};

/// Turns to an absolute angle (clockwise degrees), the short way.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

private:
    float to_ = 0;
    float start_ = 0, diff_ = 0;
};

/// Turns by an angle (clockwise degrees), keeping turns that others make meanwhile.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;

private:
    float angle_ = 0;
    float start_ = 0, offset_ = 0, previous_ = 0;
};

/// Fades from the current opacity to an absolute one.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    uint8_t to_ = 255;
    float from_ = 255;
};

/// Fades from the current opacity to 255.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

/// Fades from the current opacity to 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

}  // namespace engine
