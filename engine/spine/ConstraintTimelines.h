#pragma once
// Timelines that key a constraint's posed values: an IK constraint's mix
// and bend (bend direction, compress and stretch hold until the next key),
// a transform constraint's four mixes, a path constraint's position,
// spacing and two mixes, and a physics constraint's values and resets.

#include "engine/spine/ConstraintData.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {

/// Keys mix, softness, bend direction (±1), compress and stretch (0/1) of an IK constraint.
class IkConstraintTimeline : public CurveTimeline {
public:
    explicit IkConstraintTimeline(int constraint) : CurveTimeline(5), constraint_(constraint) {}
    int getConstraint() const { return constraint_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int constraint_;
};

/// Keys rotate, translate x, translate y, scale x, scale y and shear mixes of a transform constraint.
class TransformConstraintTimeline : public CurveTimeline {
public:
    explicit TransformConstraintTimeline(int constraint) : CurveTimeline(6), constraint_(constraint) {}
    int getConstraint() const { return constraint_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int constraint_;
};

/// Keys a path constraint's position, its spacing, or its rotate, translate x and translate y mixes.
class PathConstraintTimeline : public CurveTimeline {
public:
    enum class Property { Position, Spacing, Mix };
    PathConstraintTimeline(Property property, int constraint)
        : CurveTimeline(property == Property::Mix ? 3 : 1), property_(property), constraint_(constraint) {}
    Property getProperty() const { return property_; }
    int getConstraint() const { return constraint_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    Property property_;
    int constraint_;
};

/// Keys one value of a physics constraint, or (constraint -1) of every physics constraint that takes that
/// value from the timelines naming none.
class PhysicsConstraintTimeline : public CurveTimeline {
public:
    PhysicsConstraintTimeline(PhysicsProperty property, int constraint)
        : CurveTimeline(1), property_(property), constraint_(constraint) {}
    PhysicsProperty getProperty() const { return property_; }
    int getConstraint() const { return constraint_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    PhysicsProperty property_;
    int constraint_;
};

/// Restarts a physics constraint's motion from rest (constraint -1: every one) at each key passed. Like
/// events, keys pass only for the animation that fires events (not for one mixing out).
class PhysicsResetTimeline : public Timeline {
public:
    explicit PhysicsResetTimeline(int constraint) : constraint_(constraint) {}
    int getConstraint() const { return constraint_; }
    /// Keys come in time order.
    void addFrame(float time) { times_.push_back(time); }
    const std::vector<float>& getTimes() const { return times_; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int constraint_;
    std::vector<float> times_;
};

}  // namespace engine::spine
