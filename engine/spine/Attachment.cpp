/*
 * Takes a point's position and direction into skeleton space through the bone's current world
 * transform.
 */
#include "engine/spine/Attachment.h"

#include <cmath>

#include "engine/spine/Bone.h"

namespace engine::spine {

Vec2 PointAttachment::computeWorldPosition(const Bone& bone) const {
    return bone.localToWorld({x, y});
}

float PointAttachment::computeWorldRotation(const Bone& bone) const {
    const float r = degreesToRadians(rotation), cs = std::cos(r), sn = std::sin(r);
    // The direction is transformed as a vector, so scale and shear change it too.
    return radiansToDegrees(std::atan2(bone.c * cs + bone.d * sn, bone.a * cs + bone.b * sn));
}

}  // namespace engine::spine
