#pragma once
// The posed state of a physics constraint: a bone that lags behind where its
// animation puts it and swings back on a damped spring, blown by wind and
// pulled down by gravity.
//
// The file gives the constraint's settings but not the equations, so the
// model is our own, chosen to be plain to reason about (and to work out by
// hand in tests). Two point masses are simulated, each as an offset o (with
// velocity v) from where the animation puts it, in skeleton units:
//   - the bone's origin, which moves the bone (channels x and y);
//   - the tip of the bone's x axis (its length along it), whose direction and
//     distance from the origin turn the bone (rotate), turn only its x axis
//     (shearX) and stretch it (scaleX). A bone of no length has no tip.
// Each obeys  m·o'' = -k·o - m·γ·o' + (wind, -m·g)
//   k = strength, m = mass, g = gravity (an acceleration: a heavy bone hangs
//   lower, m·g/k), wind a force along +x (a heavy bone is blown less, wind/k),
//   γ = kDampingRate · damping per second (velocity decays by e^-γt).
// So a bone comes to rest at o = (wind/k, -m·g/k) and swings about it with the
// period 2π / sqrt(k/m - γ²/4).
//
// Inertia: when the animated pose moves a mass by d in one frame, the mass
// stays behind by inertia·d (1 = it stays where it was, 0 = it moves along).
// A move faster than limit (units per second) is taken as the skeleton being
// placed somewhere new: the masses start again from rest there. Moves of the
// skeleton's own space (its node carried through the world, see translate()
// and rotate()) count like moves of the pose.
//
// Time: the frame's time (the skeleton's update delta) is added to what is
// left over from earlier frames and spent in fixed steps of 1/fps, so the
// motion is the same at any frame rate and repeats exactly for the same
// deltas. Each step is semi-implicit Euler (velocity from the forces, damped
// exactly by e^-γh, then position), stable while sqrt(k/m)·h < 2; stiffer
// springs are held to that bound. The bone is shown between the last two
// steps by the fraction of a step left over, so it moves smoothly when frames
// come faster than steps. Finally mix scales the whole offset.

#include "engine/spine/ConstraintData.h"

namespace engine::spine {

class Skeleton;

class PhysicsConstraint {
public:
    /// Velocity decay rate (per second) at damping 1.
    static constexpr float kDampingRate = 5;
    /// Time a single update catches up at most (a long stall would otherwise take thousands of steps).
    static constexpr float kMaxCatchUp = 0.5f;

    explicit PhysicsConstraint(const PhysicsConstraintData& data) : data_(&data) { setToSetupPose(); }
    const PhysicsConstraintData& getData() const { return *data_; }
    /// The keyed values back to the setup's; the motion goes on (every frame starts from the setup pose).
    void setToSetupPose();
    /// The motion back to rest: the next update takes the bone where the animation puts it.
    void reset() { started_ = false; }
    /// Spends delta seconds in steps and moves the bone by the result; the bone's world transform must be
    /// up to date (the update order sees to it).
    void update(Skeleton& skeleton, float delta);
    /// The skeleton was carried by (x, y) of its own space since the last update (its node moved): the next
    /// update measures the move as it measures one of the pose, so the bone lags, or is placed past the limit.
    void translate(float x, float y);
    /// The skeleton turned by degrees (counter-clockwise) about (x, y) of its own space since the last update.
    void rotate(float x, float y, float degrees);

    float& value(PhysicsProperty p) { return values[int(p)]; }
    float value(PhysicsProperty p) const { return values[int(p)]; }

    /// Indexed by PhysicsProperty; timelines key them.
    float values[kPhysicsProperties] = {};
    bool active = true;

private:
    struct Mass {
        float x = 0, y = 0, vx = 0, vy = 0;
        float px = 0, py = 0;  // offset after the step before: the bone is shown between the two
        void shift(float dx, float dy) { x += dx, y += dy, px += dx, py += dy; }
    };
    /// Spends the time left over in whole steps; false when the motion is no longer finite.
    bool step();

    const PhysicsConstraintData* data_;
    bool started_ = false;
    bool warned_ = false;
    float remaining_ = 0;
    // The animated positions of the origin and the tip at the last update.
    float lastX_ = 0, lastY_ = 0, lastTipX_ = 0, lastTipY_ = 0;
    Mass origin_, tip_;
};

}  // namespace engine::spine
