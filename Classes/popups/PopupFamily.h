#pragma once
// What every modal box of the app shares: the dimmed backdrop whose invisible
// full-screen buttons swallow every touch below it, the click sound of their
// buttons, and a caption laid on a button.

#include <string>

#include "engine/base/Types.h"

namespace engine {
class LayerColor;
class Label;
class Node;
}  // namespace engine

namespace popup {

/// The font of every text in the boxes.
constexpr const char* kFont = "common/font/lumora.ttf";
/// The sound of every button press in the boxes.
constexpr const char* kClickSound = "sound/ui_base_2.mp3";
/// How many touch-swallowing buttons the backdrop carries.
constexpr int kShieldCount = 8;

/// A black layer at opacity 100 of 255 over the whole screen, carrying kShieldCount menus of one
/// full-screen button without picture or action each: a touch that misses the box's own buttons ends there.
engine::LayerColor* createBackdrop();

/// The click sound, once at full volume, when the sound switch is on.
void playClick();

/// A label of text in the boxes' font, centred (text and anchor) on the middle of node.
engine::Label* addCentredLabel(engine::Node* node, const std::string& text, float size,
                               const engine::Color4B& colour);

}  // namespace popup
