#pragma once
// The setup pose of one bone, as the skeleton file declares it.

#include <string>

namespace engine::spine {

/// How a bone takes over its parent's transform.
enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

struct BoneData {
    int index = 0;
    std::string name;
    /// Index of the parent bone (always earlier in the list), or -1 for the root.
    int parent = -1;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
    /// Posed and drawn only while a skin that lists it is worn.
    bool skinRequired = false;
};

}  // namespace engine::spine
