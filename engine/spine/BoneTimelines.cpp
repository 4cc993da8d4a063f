/*
 * Applies keyed values to a bone's local pose, which shows on screen only once the world
 * transforms are recomputed. The sampled value is combined with the setup pose into a target, and
 * alpha sets how far the bone moves there from its current value.
 */
#include "engine/spine/BoneTimelines.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {

BoneTimeline::BoneTimeline(Property property, int bone)
    : CurveTimeline(property == Property::Rotate ? 1 : 2), property_(property), bone_(bone) {}

void BoneTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                         int* keyHint) const {
    float v[2];
    const bool keyed = property_ == Property::Rotate ? sample<1, true>(time, v, keyHint)
                                                     : sample<2, false>(time, v, keyHint);
    if (!keyed) return;
    Bone& bone = skeleton.getBones()[size_t(bone_)];
    const BoneData& setup = bone.getData();
    auto blend = [alpha](float& value, float target) {
        value = alpha >= 1 ? target : value + (target - value) * alpha;
    };
    switch (property_) {
        case Property::Rotate: {
            // The difference is wrapped so that a partial blend takes the short way round: from
            // 170 to -170 it is 20, not -340, and alpha 0.5 gives 180.
            const float target = setup.rotation + v[0];
            bone.rotation = alpha >= 1 ? target : bone.rotation + wrapDegrees(target - bone.rotation) * alpha;
            break;
        }
        case Property::Translate:
            blend(bone.x, setup.x + v[0]);
            blend(bone.y, setup.y + v[1]);
            break;
        case Property::Scale:
            blend(bone.scaleX, setup.scaleX * v[0]);
            blend(bone.scaleY, setup.scaleY * v[1]);
            break;
        case Property::Shear:
            blend(bone.shearX, setup.shearX + v[0]);
            blend(bone.shearY, setup.shearY + v[1]);
            break;
    }
}

}  // namespace engine::spine
