/*
 * Inspects a dialog's node tree and supplies props for its tests. The searches share one recursive
 * walk, and texts() builds on labels(), so both list entries in the same order. Tap points come
 * from a node's world-space box.
 */
#include "tests/support/dialog_support.h"

#include <cstdint>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/render/ImageWriter.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace dialogtest {

namespace {
// Visits a parent before its children and cannot stop early.
template <class Visit>
void walk(Node* node, const Visit& visit) {
    visit(node);
    for (Node* child : node->getChildren()) walk(child, visit);
}
}  // namespace

std::vector<Label*> labels(Node* root) {
    std::vector<Label*> out;
    walk(root, [&](Node* n) {
        if (auto* label = dynamic_cast<Label*>(n)) out.push_back(label);
    });
    return out;
}

std::vector<std::string> texts(Node* root) {
    std::vector<std::string> out;
    for (Label* label : labels(root)) out.push_back(label->getString());
    return out;
}

Node* find(Node* root, const std::string& typeName, int tag) {
    Node* found = nullptr;
    walk(root, [&](Node* n) {
        // Since the walk runs on after a match, the check on found keeps the first one. The type
        // name must match exactly, so a subclass with its own name is not found.
        if (!found && n->getTag() == tag && typeName == n->getTypeName()) found = n;
    });
    return found;
}

Rect boxOnScreen(Node* node) {
    const Size size = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace({0, 0});
    const Vec2 b = node->convertToWorldSpace({size.width, size.height});
    // Taking the minimum and absolute difference keeps the size positive for a mirrored node:
    // corners at x 300 and 100 give x 100, width 200.
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vec2 middleOnScreen(Node* node) {
    const Rect box = boxOnScreen(node);
    return {box.getMidX(), box.getMidY()};
}

Layer* createTouchCounter(int* began) {
    Layer* layer = Layer::create();
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Returning true claims the touch, which with swallowing on keeps it from listeners behind.
    // The counter is written through the caller's pointer, so it must outlive the listener.
    listener->onTouchBegan = [began](Touch*, Event*) {
        ++*began;
        return true;
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, layer);
    return layer;
}

void writePng(const std::string& path, int width, int height) {
    // Four bytes per pixel, widened to size_t before multiplying so that large sizes do not
    // overflow int.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 60, rgba[i + 1] = 110, rgba[i + 2] = 200, rgba[i + 3] = 255;
    }
    // The engine:: prefix is needed because this function's own name hides the engine's writer
    // here.
    engine::writePng(path, width, height, rgba.data(), false);
}

}  // namespace dialogtest
