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

/// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct Quad {
    QuadVertex bl, br, tl, tr;
};

}  // namespace engine
