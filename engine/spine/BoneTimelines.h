#pragma once
// Timelines that key a bone's local transform relative to its setup pose:
// rotation (degrees added), translation (added), scale (multiplied) and
// shear (added).

#include "engine/spine/Timeline.h"

namespace engine::spine {

class BoneTimeline : public CurveTimeline {
public:
    enum class Property { Rotate, Translate, Scale, Shear };

    /// A timeline of one property of the bone with that index.
    BoneTimeline(Property property, int bone);
    Property getProperty() const { return property_; }
    int getBone() const { return bone_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    Property property_;
    int bone_;
};

}  // namespace engine::spine
