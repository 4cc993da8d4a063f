/*
 * Blends a list of bones towards a target bone, with separate mixes for rotation, translation,
 * scale and shear. apply picks one of two paths from the data. The world path edits each bone's
 * matrix directly and marks its applied local pose as out of date; the local path blends the
 * applied local values and rebuilds the matrix from them. Both read the target as it stands, so it
 * has to be posed before apply runs.
 */
#include <cmath>

#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {

void TransformConstraint::setToSetupPose() {
    rotateMix = data_->rotateMix;
    translateMix = data_->translateMix;
    translateMixY = data_->translateMixY;
    scaleMix = data_->scaleMix;
    scaleMixY = data_->scaleMixY;
    shearMix = data_->shearMix;
}

void TransformConstraint::apply(Skeleton& skeleton) const {
    Bone& target = skeleton.getBones()[size_t(data_->target)];
    if (data_->local)
        applyLocal(skeleton, target);
    else
        applyWorld(skeleton, target);
}

// World space: each bone's axes are turned, stretched and sheared towards the target's (or by the
// target's, when relative) and its origin moved towards the target's offset point.
void TransformConstraint::applyWorld(Skeleton& skeleton, const Bone& target) const {
    const TransformConstraintData& c = *data_;
    // A reflected target turns the other way round.
    const float reflect = target.a * target.d - target.b * target.c > 0 ? 1.f : -1.f;
    // The matrix columns are the bone's axes: (a, c) is x and (b, d) is y, so atan2(c, a) is the
    // direction of the x axis.
    const float targetRotation = std::atan2(target.c, target.a);
    const float offsetRotation = degreesToRadians(c.offsetRotation) * reflect;
    const float offsetShear = degreesToRadians(c.offsetShearY) * reflect;
    const float targetAxes = std::atan2(target.d, target.b) - targetRotation;  // angle from x axis to y axis
    const float pi = 3.14159265358979f, halfPi = pi / 2;
    // Brings an angle into -pi..pi so that a partial mix takes the short way round: 270 degrees
    // becomes 270 - 360 * round(0.75) = -90.
    auto wrap = [pi](float r) { return r - 2 * pi * std::round(r / (2 * pi)); };
    const Vec2 point = target.localToWorld({c.offsetX, c.offsetY});
    const float targetScaleX = std::hypot(target.a, target.c), targetScaleY = std::hypot(target.b, target.d);
    for (int index : c.bones) {
        Bone& bone = skeleton.getBones()[size_t(index)];
        if (rotateMix != 0) {
            const float current = std::atan2(bone.c, bone.a);
            // Absolute mode turns by what is left between bone and target: from 10 to 350 degrees
            // is 340, wrapped to -20, so a mix of 0.5 turns by -10. Relative mode ignores the
            // bone's current angle.
            const float turn = c.relative ? wrap(targetRotation + offsetRotation)
                                          : wrap(targetRotation + offsetRotation - current);
            bone.rotateWorld(radiansToDegrees(turn * rotateMix));
        }
        // Rotation and translation accept negative mixes, while scale and shear below need
        // positive ones.
        if (translateMix != 0 || translateMixY != 0) {
            if (c.relative) {
                bone.worldX += point.x * translateMix;
                bone.worldY += point.y * translateMixY;
            } else {
                bone.worldX += (point.x - bone.worldX) * translateMix;
                bone.worldY += (point.y - bone.worldY) * translateMixY;
            }
        }
        if (scaleMix > 0 || scaleMixY > 0) {
            // Scales one axis and keeps its direction. The scaleMix parameter hides the member of
            // that name, so the y call can pass scaleMixY. Absolute, length 1 towards 3 at mix 0.5
            // gives 2; an axis of almost no length is left alone, as the factor divides by it.
            auto rescale = [&](float& u, float& v, float targetScale, float offset, float scaleMix) {
                if (!(scaleMix > 0)) return;
                const float s = std::hypot(u, v);
                float f;
                if (c.relative)
                    f = (targetScale - 1 + offset) * scaleMix + 1;
                else if (s > 0.00001f)
                    f = (s + (targetScale - s + offset) * scaleMix) / s;
                else
                    return;
                u *= f;
                v *= f;
            };
            rescale(bone.a, bone.c, targetScaleX, c.offsetScaleX, scaleMix);
            rescale(bone.b, bone.d, targetScaleY, c.offsetScaleY, scaleMixY);
        }
        // Runs last because it reads the axes as already turned and scaled. Only the y axis moves,
        // keeping its length: with 100 degrees between the bone's axes, 80 between the target's
        // and mix 0.5, absolute mode gives 90 and relative mode 95.
        if (shearMix > 0) {
            const float x = std::atan2(bone.c, bone.a);
            const float axes = wrap(std::atan2(bone.d, bone.b) - x);
            const float change = c.relative ? wrap(targetAxes - halfPi) + offsetShear
                                            : wrap(targetAxes + offsetShear - axes);
            const float angle = x + axes + change * shearMix, length = std::hypot(bone.b, bone.d);
            bone.b = std::cos(angle) * length;
            bone.d = std::sin(angle) * length;
        }
        // Only world values were changed, so the applied local ones may no longer match;
        // applyLocal calls ensureApplied before reading them.
        bone.appliedValid = false;
    }
}

// Local space: the applied pose of each bone moves towards the target's applied pose (or takes it on top,
// when relative), then the world transform follows.
void TransformConstraint::applyLocal(Skeleton& skeleton, Bone& target) const {
    const TransformConstraintData& c = *data_;
    target.ensureApplied(skeleton);
    for (int index : c.bones) {
        Bone& bone = skeleton.getBones()[size_t(index)];
        bone.ensureApplied(skeleton);
        float rotation = bone.arotation, x = bone.ax, y = bone.ay;
        float scaleX = bone.ascaleX, scaleY = bone.ascaleY, shearY = bone.ashearY;
        const float turn = target.arotation + c.offsetRotation;
        const float shear = target.ashearY + c.offsetShearY;
        // No mix needs testing here: a mix of 0 adds 0 or multiplies by 1.
        if (c.relative) {
            rotation += turn * rotateMix;
            x += (target.ax + c.offsetX) * translateMix;
            y += (target.ay + c.offsetY) * translateMixY;
            scaleX *= (target.ascaleX - 1 + c.offsetScaleX) * scaleMix + 1;
            scaleY *= (target.ascaleY - 1 + c.offsetScaleY) * scaleMixY + 1;
            shearY += shear * shearMix;
        } else {
            rotation += wrapDegrees(turn - rotation) * rotateMix;
            x += (target.ax + c.offsetX - x) * translateMix;
            y += (target.ay + c.offsetY - y) * translateMixY;
            scaleX += (target.ascaleX + c.offsetScaleX - scaleX) * scaleMix;
            scaleY += (target.ascaleY + c.offsetScaleY - scaleY) * scaleMixY;
            shearY += wrapDegrees(shear - shearY) * shearMix;
        }
        // The x shear passes through unchanged, since only the y shear is blended.
        bone.updateWorldTransformWith(skeleton, x, y, rotation, scaleX, scaleY, bone.ashearX, shearY);
    }
}

}  // namespace engine::spine
