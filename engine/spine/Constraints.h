#pragma once
// The posed state of a skeleton's constraints: what timelines key (mixes,
// bend direction, path position and spacing) over their setup data, and the
// solving each kind does when the skeleton updates its world transforms.

#include <vector>

#include "engine/spine/ConstraintData.h"

namespace engine::spine {

class Bone;
class Skeleton;

class IkConstraint {
public:
    explicit IkConstraint(const IkConstraintData& data) : data_(&data) { setToSetupPose(); }
    const IkConstraintData& getData() const { return *data_; }
    void setToSetupPose();
    /// Turns (and with compress or stretch scales) the constrained bones towards the target.
    void apply(Skeleton& skeleton) const;

    /// Points one bone's x axis at a skeleton-space target.
    static void solveOne(const Skeleton& skeleton, Bone& bone, float targetX, float targetY, bool compress,
                         bool stretch, bool uniform, float mix);
    /// Bends a parent and its child (law of cosines) so the child's tip reaches the target; within softness
    /// of full reach the chain straightens gradually (softReach) and does not stretch.
    static void solveTwo(const Skeleton& skeleton, Bone& parent, Bone& child, float targetX, float targetY,
                         int bendDirection, bool stretch, float softness, float mix);
    /// The distance a two-bone chain of full length reach aims for when its target is d away: d itself up to
    /// softness short of full reach, then eased so that the chain is straight only once the target is
    /// softness beyond it.
    static float softReach(float d, float reach, float softness);

    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    bool active = true;

private:
    const IkConstraintData* data_;
};

class TransformConstraint {
public:
    explicit TransformConstraint(const TransformConstraintData& data) : data_(&data) { setToSetupPose(); }
    const TransformConstraintData& getData() const { return *data_; }
    void setToSetupPose();
    void apply(Skeleton& skeleton) const;

    /// translateMix and scaleMix are the x mixes; the y ones follow them unless a file sets them apart.
    float rotateMix = 1, translateMix = 1, translateMixY = 1, scaleMix = 1, scaleMixY = 1, shearMix = 1;
    bool active = true;

private:
    void applyWorld(Skeleton& skeleton, const Bone& target) const;
    void applyLocal(Skeleton& skeleton, Bone& target) const;
    const TransformConstraintData* data_;
};

class PathConstraint {
public:
    explicit PathConstraint(const PathConstraintData& data) : data_(&data) { setToSetupPose(); }
    const PathConstraintData& getData() const { return *data_; }
    void setToSetupPose();
    /// Places the bones along the path the target slot shows (nothing when it shows none).
    void apply(Skeleton& skeleton);

    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1, translateMixY = 1;
    bool active = true;

private:
    /// Point and tangent angle (radians) at each distance along the path, into samples_ (x, y, angle).
    void samplePath(const std::vector<float>& world, bool closed, bool constantSpeed,
                    const std::vector<float>& lengths, size_t count);

    const PathConstraintData* data_;
    // Scratch kept between frames so posing allocates nothing once warm.
    std::vector<float> world_, distances_, samples_, curveLengths_, segments_, boneLengths_;
};

}  // namespace engine::spine
