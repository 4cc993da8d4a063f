#pragma once
// The setup state of the four kinds of constraint a skeleton file declares.
// Each has a name, an order (constraints are applied in ascending order,
// whatever their kind), and may be used only while a skin that lists it is
// worn.

#include <string>
#include <vector>

namespace engine::spine {

struct ConstraintData {
    std::string name;
    int order = 0;
    /// Active only while the worn skin lists it.
    bool skinRequired = false;
    /// Indices of the constrained bones.
    std::vector<int> bones;
    /// Target bone (IK, transform) or slot (path); physics has none.
    int target = -1;
};

/// Turns one bone, or a parent and child, so the tip of the last reaches the target bone.
struct IkConstraintData : ConstraintData {
    float mix = 1;
    float softness = 0;
    /// +1 bends the pair counter-clockwise, -1 clockwise.
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

/// Moves bones towards the target bone's rotation, position, scale and shear (plus offsets), in world or
/// local space, absolutely or added to their own.
struct TransformConstraintData : ConstraintData {
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    /// translateMix and scaleMix move x; their Y forms move y (older files give one mix for both).
    float rotateMix = 1, translateMix = 1, translateMixY = 1, scaleMix = 1, scaleMixY = 1, shearMix = 1;
    bool local = false, relative = false;
};

enum class PositionMode { Fixed, Percent };
enum class SpacingMode { Length, Fixed, Percent };
enum class RotateMode { Tangent, Chain, ChainScale };

/// Places bones along the path shown on the target slot.
struct PathConstraintData : ConstraintData {
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, rotateMix = 1, translateMix = 1, translateMixY = 1;
};

/// The values a physics constraint's timelines key, in the order of PhysicsConstraintData::values.
enum class PhysicsProperty { Inertia, Strength, Damping, Mass, Wind, Gravity, Mix };
constexpr int kPhysicsProperties = 7;

/// Lets one bone (bones[0]) lag behind its animated pose and swing back on a spring, pulled by wind and
/// gravity (see PhysicsConstraint.h for the model and units).
struct PhysicsConstraintData : ConstraintData {
    /// How much of the simulated motion reaches each channel (0..1).
    float x = 0, y = 0, rotate = 0, scaleX = 0, shearX = 0;
    /// Fastest movement (skeleton units per second) the simulation follows; a bone moved faster in one frame
    /// is taken as placed there, and the simulation starts again from rest.
    float limit = 5000;
    /// Simulation steps per second, whatever the frame rate.
    float fps = 60;
    /// Inertia, strength, damping, mass, wind, gravity, mix (indexed by PhysicsProperty).
    float values[kPhysicsProperties] = {1, 100, 1, 1, 0, 0, 1};
    /// Keyed by the timelines that name no constraint, property by property.
    bool global[kPhysicsProperties] = {};
};

}  // namespace engine::spine
