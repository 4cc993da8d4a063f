#pragma once
// Helpers for tests of the menu's dialogs: finding labels and buttons in a
// dialog's tree, pressing a button by tapping its middle, and a layer under
// the dialog that counts the touches reaching it.

#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {
class Label;
class Layer;
class Node;
}  // namespace engine

namespace dialogtest {

/// Every label in the subtree of root, in tree order.
std::vector<engine::Label*> labels(engine::Node* root);
/// The texts of those labels.
std::vector<std::string> texts(engine::Node* root);
/// The first node in the subtree whose type is typeName and whose tag is tag (null when none).
engine::Node* find(engine::Node* root, const std::string& typeName, int tag);
/// The screen point at the middle of node.
engine::Vec2 middleOnScreen(engine::Node* node);
/// The node's rectangle on screen (its content box through its world transform).
engine::Rect boxOnScreen(engine::Node* node);

/// A full-screen layer whose swallowing listener counts every touch that reaches it.
engine::Layer* createTouchCounter(int* began);

/// Writes a plain opaque PNG of width x height (a stand-in for a downloaded promotion picture).
void writePng(const std::string& path, int width, int height);

}  // namespace dialogtest
