/*
 * Writes sampled key values into the posed state of a skeleton's constraints, which the
 * constraints use when they are next solved. Unlike bone keys, these values are absolute and
 * replace the setup ones rather than adding to them. Numbers blend by alpha from the current
 * value, while switches flip at half alpha. Physics resets work differently: they respond to keys
 * passed between two times and ignore alpha.
 */
#include "engine/spine/ConstraintTimelines.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {
namespace {

// Moves value the alpha share of the way: 0.2 towards 1 at alpha 0.5 gives 0.6.
void blend(float& value, float target, float alpha) {
    value = alpha >= 1 ? target : value + (target - value) * alpha;
}

}  // namespace

void IkConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                 int* keyHint) const {
    // Mix, softness, bend direction, compress, stretch. Only the first two are used as sampled;
    // interpolated switches would have no meaning.
    float v[5];
    if (!sample<5, false>(time, v, keyHint)) return;
    IkConstraint& c = skeleton.getIkConstraints()[size_t(constraint_)];
    blend(c.mix, v[0], alpha);
    blend(c.softness, v[1], alpha);
    // The switches hold from their key: the key at or before time, whatever the curve.
    const int frame = findFrame(getTimes(), time);
    // Values lie five to a key, so key 2 starts at index 10.
    const float* held = getValues().data() + size_t(frame) * 5;
    if (alpha >= 0.5f) {  // while mixing, they switch half way
        // A keyed 0 counts as +1, so the direction is never 0.
        c.bendDirection = held[2] >= 0 ? 1 : -1;
        c.compress = held[3] != 0;
        c.stretch = held[4] != 0;
    }
}

void TransformConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                        float alpha, int* keyHint) const {
    // The order of the values within each key; it must match the order in which the keys were
    // stored.
    float v[6];
    if (!sample<6, false>(time, v, keyHint)) return;
    TransformConstraint& c = skeleton.getTransformConstraints()[size_t(constraint_)];
    blend(c.rotateMix, v[0], alpha);
    blend(c.translateMix, v[1], alpha);
    blend(c.translateMixY, v[2], alpha);
    blend(c.scaleMix, v[3], alpha);
    blend(c.scaleMixY, v[4], alpha);
    blend(c.shearMix, v[5], alpha);
}

void PathConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                   int* keyHint) const {
    // Sized for Mix, the largest case. Each case must sample as many values as the constructor
    // declared for its property.
    float v[3];
    PathConstraint& c = skeleton.getPathConstraints()[size_t(constraint_)];
    switch (property_) {
        case Property::Position:
            if (sample<1, false>(time, v, keyHint)) blend(c.position, v[0], alpha);
            break;
        case Property::Spacing:
            if (sample<1, false>(time, v, keyHint)) blend(c.spacing, v[0], alpha);
            break;
        case Property::Mix:
            if (sample<3, false>(time, v, keyHint)) {
                blend(c.rotateMix, v[0], alpha);
                blend(c.translateMix, v[1], alpha);
                blend(c.translateMixY, v[2], alpha);
            }
            break;
    }
}

void PhysicsConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                      float alpha, int* keyHint) const {
    float v;
    if (!sample<1, false>(time, &v, keyHint)) return;
    std::vector<PhysicsConstraint>& all = skeleton.getPhysicsConstraints();
    // A timeline that names its constraint writes to it whether or not the value is marked global.
    if (constraint_ >= 0) {
        blend(all[size_t(constraint_)].value(property_), v, alpha);
        return;
    }
    // With no constraint named, the value goes only to constraints whose setup data marks this
    // property as global.
    for (PhysicsConstraint& c : all)
        if (c.getData().global[int(property_)]) blend(c.value(property_), v, alpha);
}

void PhysicsResetTimeline::apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
                                 float, int*) const {
    // A null event list means this animation isn't firing events, so its resets don't fire either.
    if (!events || times_.empty()) return;
    bool passed = false;
    forPassedTime(lastTime, time, [&](float from, float to) {
        const auto first = std::upper_bound(times_.begin(), times_.end(), from);
        // The range excludes from and includes to: a key at 1.0 fires for 0.5 to 1.0 but not again
        // for 1.0 to 1.5. Keeping the earlier result means a later range can't erase a hit.
        passed = passed || (first != times_.end() && *first <= to);
    });
    if (!passed) return;
    std::vector<PhysicsConstraint>& all = skeleton.getPhysicsConstraints();
    // Several keys passed in one step cause a single reset. Without a named constraint every one
    // restarts, regardless of its global flags.
    if (constraint_ >= 0)
        all[size_t(constraint_)].reset();
    else
        for (PhysicsConstraint& c : all) c.reset();
}

}  // namespace engine::spine
