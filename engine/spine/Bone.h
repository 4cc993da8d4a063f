#pragma once
// A bone of a posed skeleton: the local transform that animations write and
// the world transform (2×2 matrix plus position, skeleton space, y up)
// computed from it and the parent's.

#include "engine/base/Types.h"
#include "engine/spine/BoneData.h"

namespace engine::spine {

class Skeleton;

class Bone {
    // First, beside the poses: every update reads them (the applied pose, which only constraints read,
    // comes last).
    const BoneData* data_;
    Bone* parent_;

public:
    Bone(const BoneData& data, Bone* parent) : data_(&data), parent_(parent) { setToSetupPose(); }

    const BoneData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    Bone* getParent() const { return parent_; }

    /// Local transform back to the setup values.
    void setToSetupPose();
    /// Computes the world transform from the local one; the parent must be up to date. The local pose
    /// becomes the applied one.
    void updateWorldTransform(const Skeleton& skeleton);
    /// Computes the world transform from the given local values (what constraints pose), which become the
    /// applied pose; the parent must be up to date.
    void updateWorldTransformWith(const Skeleton& skeleton, float x, float y, float rotation, float scaleX,
                                  float scaleY, float shearX, float shearY);
    /// Works the applied pose out from the world transform again (after a constraint changed the world
    /// transform directly): position, rotation, scale and shear y; shear x becomes 0.
    void updateAppliedTransform(const Skeleton& skeleton);
    /// The applied pose, brought up to date first when a constraint moved the bone in world space.
    void ensureApplied(const Skeleton& skeleton) {
        if (!appliedValid) updateAppliedTransform(skeleton);
    }
    /// Rotates the world transform by degrees (counter-clockwise) about the bone's origin.
    void rotateWorld(float degrees);

    /// A point in this bone's space to skeleton space.
    Vec2 localToWorld(const Vec2& local) const {
        return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY};
    }
    /// A skeleton-space point to this bone's space (the origin when the world transform is singular).
    Vec2 worldToLocal(const Vec2& world) const;
    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    /// Direction of the bone's x axis in skeleton space, degrees counter-clockwise.
    float getWorldRotationX() const;
    /// Lengths of the world x and y axes.
    float getWorldScaleX() const;
    float getWorldScaleY() const;

    // Local pose (what timelines write).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    /// What the bone takes from its parent (the setup's, unless an inherit timeline keys another).
    TransformMode inherit = TransformMode::Normal;
    // World transform: x' = a·x + b·y + worldX, y' = c·x + d·y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    /// False for a bone only a skin uses while that skin is not worn (it is then neither posed nor drawn).
    bool active = true;
    // Applied pose: the local values the world transform was last computed from (constraints change it).
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    /// False once a constraint changed the world transform directly, until updateAppliedTransform().
    bool appliedValid = true;

private:
    friend class Skeleton;
    /// The world transform from local values, leaving the applied pose alone: for skeletons without
    /// constraints, which never read it.
    void computeWorld(const Skeleton& skeleton, float x, float y, float rotation, float scaleX, float scaleY,
                      float shearX, float shearY);
    void computeWorldFromLocal(const Skeleton& skeleton);
    bool sorted_ = false;  // placed in the skeleton's update order
};

}  // namespace engine::spine
