#pragma once
// The node tree as JSON, for automation dumps and debugging: type, name, tag,
// z-order, position, anchor, size, scale, rotation, opacity, visibility and
// what the node shows (frame, file or text), children nested.

#include <string>

namespace engine {

class Node;

/// One JSON object for node and its subtree.
std::string dumpNodeTree(const Node* node);

}  // namespace engine
