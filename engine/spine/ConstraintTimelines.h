#pragma once
// Timelines that key a constraint's posed values: an IK constraint's mix
// and bend (bend direction, compress and stretch hold until the next key),
// a transform constraint's four mixes, and a path constraint's position,
// spacing and two mixes.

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

}  // namespace engine::spine
