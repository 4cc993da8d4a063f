/*
 * Writes sampled key values into a bone's local pose. Each value is combined with the setup pose,
 * not with the current one, so applying a timeline repeatedly at full alpha does not accumulate. A
 * lower alpha moves the current pose part of the way, which lets animations applied in turn mix.
 * World transforms are not touched here and need an update afterwards.
 */
#include "engine/spine/BoneTimelines.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {

namespace {

// Decides the number of values per key given to CurveTimeline; apply() must sample with the same
// count.
bool twoAxes(BoneTimeline::Property p) {
    using P = BoneTimeline::Property;
    return p == P::Translate || p == P::Scale || p == P::Shear;
}

}  // namespace

BoneTimeline::BoneTimeline(Property property, int bone, bool shortestTurn)
    : CurveTimeline(twoAxes(property) ? 2 : 1), property_(property), bone_(bone), shortestTurn_(shortestTurn) {}

void BoneTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                         int* keyHint) const {
    float v[2];
    const bool keyed = twoAxes(property_)                          ? sample<2, false>(time, v, keyHint)
                       : property_ == Property::Rotate && shortestTurn_ ? sample<1, true>(time, v, keyHint)
                                                                        : sample<1, false>(time, v, keyHint);
    // With nothing sampled, the bone keeps the pose it has.
    if (!keyed) return;
    Bone& bone = skeleton.getBones()[size_t(bone_)];
    const BoneData& setup = bone.getData();
    auto blend = [alpha](float& value, float target) {
        // From 10 towards 20 at alpha 0.25 gives 12.5; full alpha assigns the target exactly,
        // without rounding.
        value = alpha >= 1 ? target : value + (target - value) * alpha;
    };
    switch (property_) {
        case Property::Rotate: {
            const float target = setup.rotation + v[0];
            // Mixing follows the wrapped difference, so going from 170 to -170 doesn't swing back
            // through 0. At full alpha the target is stored unwrapped, turns included.
            bone.rotation = alpha >= 1 ? target : bone.rotation + wrapDegrees(target - bone.rotation) * alpha;
            break;
        }
        case Property::TranslateX:
            blend(bone.x, setup.x + v[0]);
            break;
        case Property::TranslateY:
            blend(bone.y, setup.y + v[0]);
            break;
        case Property::ScaleX:
            // Scale keys are factors: a setup scale of 0.5 keyed with 2 gives 1.
            blend(bone.scaleX, setup.scaleX * v[0]);
            break;
        case Property::ScaleY:
            blend(bone.scaleY, setup.scaleY * v[0]);
            break;
        case Property::ShearX:
            blend(bone.shearX, setup.shearX + v[0]);
            break;
        case Property::ShearY:
            blend(bone.shearY, setup.shearY + v[0]);
            break;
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

// Keys must come in time order, because apply() takes the front as the earliest and getDuration()
// the back as the last. The two lists share their indices.
void InheritTimeline::addFrame(float time, TransformMode mode) {
    times_.push_back(time);
    modes_.push_back(mode);
}

void InheritTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                            int* keyHint) const {
    // A switch: while mixing it changes half way.
    if (times_.empty() || time < times_.front() || alpha < 0.5f) return;
    // The key found holds until the next one, with no interpolation between modes.
    skeleton.getBones()[size_t(bone_)].inherit = modes_[size_t(findFrame(times_, time, keyHint))];
}

}  // namespace engine::spine
