#include <cmath>

#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {
namespace {

// A skeleton-space point in the space a bone's local position is given in: its parent's, or the
// skeleton's placement for the root.
Vec2 toParentSpace(const Skeleton& skeleton, const Bone& bone, float x, float y) {
    if (const Bone* parent = bone.getParent()) return parent->worldToLocal({x, y});
    const float sx = skeleton.scaleX != 0 ? skeleton.scaleX : 1, sy = skeleton.scaleY != 0 ? skeleton.scaleY : 1;
    return {(x - skeleton.x) / sx, (y - skeleton.y) / sy};
}

float mixAngle(float from, float to, float mix) {
    return from + wrapDegrees(to - from) * mix;
}

}  // namespace

void IkConstraint::setToSetupPose() {
    mix = data_->mix;
    softness = data_->softness;
    bendDirection = data_->bendDirection;
    compress = data_->compress;
    stretch = data_->stretch;
}

void IkConstraint::apply(Skeleton& skeleton) const {
    if (mix == 0 || data_->bones.empty()) return;
    std::vector<Bone>& bones = skeleton.getBones();
    const Bone& target = bones[size_t(data_->target)];
    if (data_->bones.size() == 1)
        solveOne(skeleton, bones[size_t(data_->bones[0])], target.worldX, target.worldY, compress, stretch,
                 data_->uniform, mix);
    else
        solveTwo(skeleton, bones[size_t(data_->bones[0])], bones[size_t(data_->bones[1])], target.worldX,
                 target.worldY, bendDirection, stretch, softness, mix);
}

// The bone's x axis points along (cos φ, sin φ) in its parent's space, which the parent's matrix maps to
// skeleton space; the target's direction from the bone maps the same way, so aiming in the parent's space
// aims in skeleton space whatever the parent's scale and shear. Bones that do not take their parent's
// rotation aim in skeleton space directly.
void IkConstraint::solveOne(const Skeleton& skeleton, Bone& bone, float targetX, float targetY, bool compress,
                            bool stretch, bool uniform, float mix) {
    bone.ensureApplied(skeleton);
    const Bone* parent = bone.getParent();
    const TransformMode mode = bone.inherit;
    float dx, dy, length;
    if (!parent || mode == TransformMode::Normal) {
        const Vec2 t = toParentSpace(skeleton, bone, targetX, targetY);
        dx = t.x - bone.ax, dy = t.y - bone.ay;
        length = bone.getData().length * std::fabs(bone.ascaleX);
    } else {
        dx = targetX - bone.worldX, dy = targetY - bone.worldY;
        length = bone.getData().length * bone.getWorldScaleX();
    }
    float angle = radiansToDegrees(std::atan2(dy, dx));
    if (parent && (mode == TransformMode::NoScale || mode == TransformMode::NoScaleOrReflection))
        angle -= parent->getWorldRotationX();
    float scaleX = bone.ascaleX, scaleY = bone.ascaleY;
    if ((compress || stretch) && length > 0.0001f) {
        const float s = std::sqrt(dx * dx + dy * dy) / length;
        if ((compress && s < 1) || (stretch && s > 1)) {
            const float f = (s - 1) * mix + 1;
            scaleX *= f;
            if (uniform) scaleY *= f;
        }
    }
    bone.updateWorldTransformWith(skeleton, bone.ax, bone.ay, mixAngle(bone.arotation, angle - bone.ashearX, mix),
                                  scaleX, scaleY, bone.ashearX, bone.ashearY);
}

// With s the softness and L the full reach, a target d = L − s + e away (0 ≤ e ≤ 2s) is aimed at as
// L − s + e − e²/(4s): the same distance and speed where easing starts, full reach reached with no speed
// left at d = L + s, so the chain slows into straightness rather than snapping into it. A softness past L
// counts as L (easing from the chain's root), so the distance aimed for is never negative.
float IkConstraint::softReach(float d, float reach, float softness) {
    if (!(softness > 0) || !(reach > 0)) return d;
    softness = std::fmin(softness, reach);
    const float e = d - (reach - softness);
    if (e <= 0) return d;
    if (e >= 2 * softness) return reach;
    return reach - softness + e - e * e / (4 * softness);
}

// In the space the parent is positioned in: the parent reaches its child's origin over l1, the child's
// tip lies l2 along the child's x axis, the target is d away. The law of cosines gives the bend at the
// child, d² = l1² + l2² − 2·l1·l2·cos(180° − θ2); out of reach, the cosine is clamped and the chain
// points straight at the target (folded when it is too close). Softness eases d near full reach, in the
// same space, so it scales with the rig.
void IkConstraint::solveTwo(const Skeleton& skeleton, Bone& parent, Bone& child, float targetX, float targetY,
                            int bendDirection, bool stretch, float softness, float mix) {
    parent.ensureApplied(skeleton);
    child.ensureApplied(skeleton);
    const float px = parent.ax, py = parent.ay;
    float psx = parent.ascaleX;
    const float psy = parent.ascaleY;
    const float cx = child.ax;
    // Under a parent scaled unevenly the child's distance would change as it turns: it is kept on the
    // parent's x axis instead.
    const bool even = std::fabs(std::fabs(psx) - std::fabs(psy)) <= 0.0001f;
    const float cy = even ? child.ay : 0;
    const Vec2 t = toParentSpace(skeleton, parent, targetX, targetY);
    const float dx = t.x - px, dy = t.y - py;
    float d = std::sqrt(dx * dx + dy * dy);
    const float childLength = child.getData().length * std::fabs(child.ascaleX);
    float l1 = std::hypot(cx * psx, cy * psy), l2 = childLength * std::fabs(psx);
    // A soft chain eases into full reach instead of stretching.
    const bool soft = softness > 0;
    if (soft) d = softReach(d, l1 + l2, softness);
    if (stretch && !soft && even && l1 + l2 > 0.0001f && d > l1 + l2) {
        psx *= (d / (l1 + l2) - 1) * mix + 1;
        l1 = std::hypot(cx * psx, cy * psy);
        l2 = childLength * std::fabs(psx);
    }
    float bend = 0;
    if (l1 > 0.0001f && l2 > 0.0001f) {
        const float cosBend = (d * d - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        bend = std::acos(std::fmax(-1.f, std::fmin(1.f, cosBend))) * float(bendDirection >= 0 ? 1 : -1);
    }
    // Direction of the line parent → child origin, then of the parent's x axis.
    const float toChild = std::atan2(dy, dx) - std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
    const float parentAxis = toChild - std::atan2(cy * psy, cx * psx);
    // The child's x axis runs at toChild + bend; in the parent's own (scaled) space that is:
    const float relative = toChild + bend - parentAxis;
    const float childAxis = std::atan2(std::sin(relative) / (psy != 0 ? psy : 1), std::cos(relative) / (psx != 0 ? psx : 1));
    parent.updateWorldTransformWith(skeleton, px, py,
                                    mixAngle(parent.arotation, radiansToDegrees(parentAxis) - parent.ashearX, mix),
                                    psx, psy, parent.ashearX, parent.ashearY);
    child.updateWorldTransformWith(skeleton, cx, cy,
                                   mixAngle(child.arotation, radiansToDegrees(childAxis) - child.ashearX, mix),
                                   child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
}

}  // namespace engine::spine
