#pragma once
// The unit of drawing: four corners with position (node space), texture
// coordinate and premultiplied colour. Nodes build quads once when their
// geometry changes; the renderer transforms and batches them per frame.

#include <cstdint>

namespace engine {

struct QuadVertex {
    float x = 0, y = 0;  // node space
    float u = 0, v = 0;  // texture space, v = 0 at the image's top row
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

/// A vertex with a second, dark colour: the texture's dark parts take the dark colour, its light parts
/// the (light) colour. Both premultiplied by the light colour's alpha.
struct TwoColorVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    uint8_t dr = 0, dg = 0, db = 0, da = 255;
};

/// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct Quad {
    QuadVertex bl, br, tl, tr;
};

}  // namespace engine
