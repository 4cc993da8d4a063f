#pragma once
// A bone of a posed skeleton: the local transform that animations write and
// the world transform (2×2 matrix plus position, skeleton space, y up)
// computed from it and the parent's.

#include "engine/base/Types.h"
#include "engine/spine/BoneData.h"

namespace engine::spine {

class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Bone* parent) : data_(&data), parent_(parent) { setToSetupPose(); }

    const BoneData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    Bone* getParent() const { return parent_; }

    /// Local transform back to the setup values.
    void setToSetupPose();
    /// Computes the world transform from the local one; the parent must be up to date.
    void updateWorldTransform(const Skeleton& skeleton);

    /// A point in this bone's space to skeleton space.
    Vec2 localToWorld(const Vec2& local) const {
        return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY};
    }
    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    /// Direction of the bone's x axis in skeleton space, degrees counter-clockwise.
    float getWorldRotationX() const;
    /// Lengths of the world x and y axes.
    float getWorldScaleX() const;
    float getWorldScaleY() const;

    // Local pose (what timelines write).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World transform: x' = a·x + b·y + worldX, y' = c·x + d·y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

private:
    const BoneData* data_;
    Bone* parent_;
};

}  // namespace engine::spine
