/*
 * Converts shapes to quads as they are added and hands the stored quads to the renderer on each
 * draw. Round shapes first collect their outline in scratch_, which addConvex() cuts into quads;
 * every shape ends in addQuad(), which also marks the tinted copy stale. draw() uses the stored
 * quads directly when the node is opaque white and otherwise a cached copy with the tint
 * multiplied in.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawHooks.h"

namespace engine {
namespace {

QuadVertex vertex(const Vec2& p, const Color4F& c) {
    // Channels are multiplied by alpha here, as the default blend expects. Red 1, green 0.5 at
    // alpha 0.5 become 128 and 64 with alpha 128.
    const float a = std::clamp(c.a, 0.f, 1.f);
    const auto channel = [a](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * a * 255)); };
    return {p.x, p.y, 0.5f, 0.5f, channel(c.r), channel(c.g), channel(c.b), uint8_t(std::lround(a * 255))};
}

/// Corners per half circle so the chords stay within a quarter point of the arc.
int arcSteps(float radius) {
    if (radius <= 0.5f) return 4;
    // A chord spanning the angle s strays radius * (1 - cos(s / 2)) from its arc; solving that for
    // a quarter point gives the step. Radius 20 gives about 0.317 radians, 9.9 steps per half
    // circle, rounded up to 10. The cap of 64 takes over at a radius of about 830.
    const float step = 2 * std::acos(std::max(-1.f, 1 - 0.25f / radius));
    return std::clamp(int(std::ceil(kPi / step)), 4, 64);
}

}  // namespace

DrawNode* DrawNode::create() {
    return createAutoreleased<DrawNode>();
}

void DrawNode::addQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr, const Color4F& color) {
    quads_.push_back({vertex(bl, color), vertex(br, color), vertex(tl, color), vertex(tr, color)});
    tintDirty_ = true;
}

void DrawNode::addConvex(const Vec2* p, size_t count, const Color4F& color) {
    if (count < 3) return;
    // Triangles (p0, pi, pi+1); two neighbours form one quad: bl = pi, br = p0, tl = pi+1, tr = pi+2.
    for (size_t i = 1; i + 1 < count; i += 2) {
        // Five corners give the quad p1, p0, p2, p3 and then p3, p0, p4, p4, whose doubled corner
        // leaves only the triangle p0, p3, p4.
        const Vec2& far = i + 2 < count ? p[i + 2] : p[i + 1];  // odd count: the last quad is one triangle
        addQuad(p[i], p[0], p[i + 1], far, color);
    }
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0) return;
    const Vec2 d = to - from;
    const float length = d.length();
    // So short a difference has no dependable direction for atan2. The dot is drawn before
    // scratch_ is touched, since drawDot() fills the same buffer.
    if (length < 1e-4f) {
        drawDot(from, radius, color);
        return;
    }
    const float angle = std::atan2(d.y, d.x);
    const int steps = arcSteps(radius);
    scratch_.clear();
    // Counter-clockwise: the cap around `to` from -90° to +90° of the direction, then the one around `from`.
    for (int i = 0; i <= steps; ++i) {
        // From (0, 0) to (10, 0) with radius 2 this cap runs from (10, -2) to (10, 2) and the next
        // from (0, 2) to (0, -2). The long sides need no points of their own: they are the edges
        // joining the caps.
        const float t = angle - kPi / 2 + kPi * float(i) / float(steps);
        scratch_.push_back(to + Vec2{std::cos(t), std::sin(t)} * radius);
    }
    for (int i = 0; i <= steps; ++i) {
        const float t = angle + kPi / 2 + kPi * float(i) / float(steps);
        scratch_.push_back(from + Vec2{std::cos(t), std::sin(t)} * radius);
    }
    addConvex(scratch_.data(), scratch_.size(), color);
}

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    if (radius <= 0) return;
    const int steps = 2 * arcSteps(radius);
    scratch_.clear();
    // Stops one short of the full turn, because the point at 360° would repeat the first.
    for (int i = 0; i < steps; ++i) {
        const float t = 2 * kPi * float(i) / float(steps);
        scratch_.push_back(center + Vec2{std::cos(t), std::sin(t)} * radius);
    }
    addConvex(scratch_.data(), scratch_.size(), color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    const Vec2 d = to - from;
    const float length = d.length();
    if (length < 1e-4f) return;
    // The normal is half a point long, so the band reaches half a point to either side of the
    // line.
    const Vec2 n = Vec2{-d.y, d.x} * (0.5f / length);
    addQuad(from - n, to - n, from + n, to + n, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 a = origin, b{destination.x, origin.y}, c = destination, d{origin.x, destination.y};
    drawLine(a, b, color);
    drawLine(b, c, color);
    drawLine(c, d, color);
    drawLine(d, a, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Sorting the coordinates lets the caller pass any two opposite corners in either order.
    const float x0 = std::min(origin.x, destination.x), x1 = std::max(origin.x, destination.x);
    const float y0 = std::min(origin.y, destination.y), y1 = std::max(origin.y, destination.y);
    addQuad({x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, color);
}

void DrawNode::drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    // The third corner is given twice, which leaves the quad's other triangle without area.
    addQuad(a, b, c, c, color);
}

void DrawNode::drawSolidPoly(const Vec2* corners, size_t count, const Color4F& color) {
    if (!corners) return;
    addConvex(corners, count, color);
}

void DrawNode::clear() {
    quads_.clear();
    tinted_.clear();
    tintDirty_ = true;
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& world) {
    if (quads_.empty()) return;
    const uint8_t opacity = getDisplayedOpacity();
    const Color3B& color = getDisplayedColor();
    // The stored quads already are the result here. The tinted copy and its flag stay as they are,
    // so a later tinted draw still knows whether to rebuild.
    if (opacity == 255 && color == Color3B::white()) {
        drawQuads(renderer, world, nullptr, quads_.data(), quads_.size(), blend_);
        return;
    }
    if (tintDirty_ || opacity != tintOpacity_ || !(color == tintColor_)) {
        // Rebuilt only when the shapes or the tint change, never per frame.
        tinted_ = quads_;
        // Adding 127 rounds to the nearest value, and a factor of 255 returns v unchanged.
        const auto scale = [](uint8_t v, unsigned f) { return uint8_t((v * f + 127) / 255); };
        for (Quad& q : tinted_)
            for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
                // Opacity scales the colour channels as well as alpha to keep them premultiplied:
                // red 255 under tint 128 and opacity 128 goes to 128, then 64.
                v->r = scale(scale(v->r, color.r), opacity);
                v->g = scale(scale(v->g, color.g), opacity);
                v->b = scale(scale(v->b, color.b), opacity);
                v->a = scale(v->a, opacity);
            }
        tintDirty_ = false;
        tintOpacity_ = opacity;
        tintColor_ = color;
    }
    drawQuads(renderer, world, nullptr, tinted_.data(), tinted_.size(), blend_);
}

}  // namespace engine
