#pragma once
// The setup state of one slot: its bone, colour, two-colour tint, setup
// attachment and blend mode.

#include <string>

#include "engine/base/Types.h"

namespace engine::spine {

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Color4F color{1, 1, 1, 1};
    // Read together for every slot drawn.
    BlendMode blendMode = BlendMode::Normal;
    bool hasDarkColor = false;
    Color4F darkColor{0, 0, 0, 1};
    /// Name of the setup attachment; empty = none.
    std::string attachmentName;
};

}  // namespace engine::spine
