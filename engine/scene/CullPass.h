#pragma once
// What a frame's screen need not draw, found just before it is drawn by
// walking the scene from the top of the drawing order down:
// - a node whose own drawing lies wholly off the screen, or wholly under
//   opaque drawing above it (the opaque part of a picture, an opaque colour
//   layer), is left out;
// - a black layer over the whole screen that dims it (a popup's backdrop, a
//   fade) is folded into what lies below it: that is drawn darker by the
//   layer's opacity instead (the same picture, give or take a level of
//   rounding), and the layer itself not at all;
// - a node partly under such drawing is told which parts (Node::setHiddenPart,
//   the biggest few): a sprite then draws around them.
// Only nodes that say what they draw (Node::getDrawnArea) are left out or
// hide anything; everything else is drawn as before.

#include <cstdint>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Types.h"

namespace engine {

class Node;

class CullPass {
public:
    struct Result {
        /// The pass's number (never 0): nodes it found hidden carry it until the next pass.
        uint32_t pass = 0;
        /// The dimming layer folded into what lies below it, and the factor for their colours (1: none).
        const Node* dimmer = nullptr;
        float dim = 1;
        /// Nodes left out, and nodes told of a part of them that is hidden.
        int hidden = 0, holes = 0;
    };

    /// Walks scene (drawn with root as its parent's world transform) for a screen showing the rectangle
    /// screen (in the same coordinates).
    static Result run(Node* scene, const AffineTransform& root, const Rect& screen);

private:
    CullPass(const Rect& screen, uint32_t pass);
    void walk(Node* node, const AffineTransform& parentToWorld, bool hides);
    void own(Node* node, const AffineTransform& world, bool hides);
    bool covered(const Rect& box) const;
    /// Tells a node that stays in the frame the biggest parts of it that occluders hide.
    void offerHole(Node* node, const AffineTransform& world, const Rect& box);

    Rect screen_;
    Result result_;
    bool dimSafe_ = true;  // everything found below the dimmer darkens as its colours do
    std::vector<Rect>& occluders_;  // opaque rectangles above, in world coordinates
};

}  // namespace engine
