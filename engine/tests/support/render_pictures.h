#pragma once
// Pictures made in code for drawing tests: a gradient whose every pixel
// differs from its neighbours, solid fills, and shaped masks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/Types.h"

namespace rendertest {

/// Distance from p to the segment from a to b (a and b distinct).
inline float distanceToSegment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
    const engine::Vec2 ab = b - a;
    const float t =
        std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
    return p.distance(a + ab * t);
}

/// A texture whose straight-alpha RGBA pixel at (x, y from the top) is f(x, y).
inline engine::Texture2D* makeTexture(int w, int h, const std::function<engine::Color4B(int, int)>& f) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = f(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return engine::Texture2D::createFromPixels(w, h, px.data());
}

/// Opaque, red rising to the right, green rising downwards.
inline engine::Texture2D* gradientTexture(int w, int h) {
    return makeTexture(w, h, [w, h](int x, int y) {
        return engine::Color4B{uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), 128, 255};
    });
}

inline engine::Texture2D* solidTexture(engine::Color4B c, int w = 8, int h = 8) {
    return makeTexture(w, h, [c](int, int) { return c; });
}

/// A jigsaw-piece-like mask: a square body with a round knob on its right side, opaque inside, clear outside.
/// Body: x, y in [size/5, 4 size/5); knob: circle of radius size/8 centred on the body's right edge.
inline bool insidePieceShape(float x, float y, float size) {
    const float lo = size / 5, hi = 4 * size / 5;
    if (x >= lo && x < hi && y >= lo && y < hi) return true;
    const float dx = x - hi, dy = y - size / 2;
    return dx * dx + dy * dy < (size / 8) * (size / 8);
}

inline engine::Texture2D* pieceMaskTexture(int size) {
    return makeTexture(size, size, [size](int x, int y) {
        const bool in = insidePieceShape(x + 0.5f, y + 0.5f, float(size));
        return in ? engine::Color4B{255, 255, 255, 255} : engine::Color4B{0, 0, 0, 0};
    });
}

}  // namespace rendertest
