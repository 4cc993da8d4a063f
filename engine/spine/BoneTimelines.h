#pragma once
// Timelines that key a bone's local transform relative to its setup pose:
// rotation (degrees added), translation (added), scale (multiplied) and
// shear (added), both axes at once or one axis alone.

#include "engine/spine/BoneData.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {

class BoneTimeline : public CurveTimeline {
public:
    enum class Property { Rotate, Translate, Scale, Shear, TranslateX, TranslateY, ScaleX, ScaleY, ShearX, ShearY };

    /// A timeline of one property of the bone with that index. shortestTurn: rotation keys turn the short
    /// way round to the next key (older files); otherwise the keyed angles are interpolated as written, so
    /// a key may turn a full circle or more.
    BoneTimeline(Property property, int bone, bool shortestTurn = true);
    Property getProperty() const { return property_; }
    int getBone() const { return bone_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    Property property_;
    int bone_;
    bool shortestTurn_;
};

/// Keys what a bone takes from its parent; each key holds until the next.
class InheritTimeline : public Timeline {
public:
    explicit InheritTimeline(int bone) : bone_(bone) {}
    void addFrame(float time, TransformMode mode);
    int getFrameCount() const { return int(times_.size()); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }

private:
    int bone_;
    std::vector<float> times_;
    std::vector<TransformMode> modes_;
};

}  // namespace engine::spine
