/*
 * Draws the part of a sprite's quad that a percentage fills. The setters store their inputs,
 * mostly clamped, and draw() has getFilledQuad() rebuild the geometry from them each time, so no
 * cached quad needs invalidating. The sprite supplies texture, quad, colour and blending, while
 * placement comes from this node's own transform.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/render/DrawHooks.h"

namespace engine {
namespace {

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

Vec2 lerp(const Vec2& a, const Vec2& b, float s) {
    return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
}

/// Texture coordinate at fraction (s, t) of the quad; its corners map affinely, rotated frames included.
Vec2 uvAt(const Quad& q, float s, float t) {
    const Vec2 bottom = lerp({q.bl.u, q.bl.v}, {q.br.u, q.br.v}, s);
    const Vec2 top = lerp({q.tl.u, q.tl.v}, {q.tr.u, q.tr.v}, s);
    return lerp(bottom, top, t);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) {
        log("ProgressTimer: no sprite given");
        return nullptr;
    }
    return createAutoreleased<ProgressTimer>(sprite);
}

bool ProgressTimer::init(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

// The type is stored even when it is Radial; getFilledQuad() cuts the box for Bar alone, and the
// log appears just on the change to Radial.
void ProgressTimer::setType(Type type) {
    if (type == Type::Radial && type_ != Type::Radial)
        log("ProgressTimer: radial bars are not supported; the whole sprite is drawn");
    type_ = type;
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    midpoint_ = {clamp01(midpoint.x), clamp01(midpoint.y)};
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    changeRate_ = {clamp01(rate.x), clamp01(rate.y)};
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.f, 100.f);
}

// The size is copied here, so this node's anchor and bounding box follow a later resize of the
// sprite only after another call.
void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

// Returns false, leaving out untouched, when there is nothing to draw.
bool ProgressTimer::getFilledQuad(Quad& out) const {
    if (!sprite_ || !sprite_->getTexture()) return false;
    const Quad& q = sprite_->getQuad();
    const Size& box = sprite_->getContentSize();

    // The filled box in content coordinates: a share f of each axis, placed so the midpoint stays put.
    float lo[2] = {0, 0}, hi[2] = {box.width, box.height};
    if (type_ == Type::Bar) {
        const float alpha = percentage_ / 100.f;
        const float rate[2] = {changeRate_.x, changeRate_.y};
        const float mid[2] = {midpoint_.x, midpoint_.y};
        const float extent[2] = {box.width, box.height};
        for (int axis = 0; axis < 2; ++axis) {
            // Rate 0 keeps the axis full and rate 1 lets it shrink to nothing. With width 200,
            // rate 1, midpoint 0.25 and 40%, f is 0.4 and the box runs from 0.25 * 0.6 * 200 = 30
            // to 110.
            const float f = clamp01(1 - rate[axis] + rate[axis] * alpha);
            const float m = reverse_ && rate[axis] > 0 ? 1 - mid[axis] : mid[axis];
            lo[axis] = m * (1 - f) * extent[axis];
            hi[axis] = lo[axis] + f * extent[axis];
        }
    }

    // The quad can cover less than the content box, so the box is clipped to it. A quad from 20 to
    // 180 and a box from 30 to 110 give s0 = 10/160 and s1 = 90/160.
    const float qx0 = q.bl.x, qx1 = q.br.x, qy0 = q.bl.y, qy1 = q.tl.y;
    const float x0 = std::max(lo[0], qx0), x1 = std::min(hi[0], qx1);
    const float y0 = std::max(lo[1], qy0), y1 = std::min(hi[1], qy1);
    // Passing this test also proves the quad has width and height, so the divisions below cannot
    // be by zero.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    const float s0 = (x0 - qx0) / (qx1 - qx0), s1 = (x1 - qx0) / (qx1 - qx0);
    const float t0 = (y0 - qy0) / (qy1 - qy0), t1 = (y1 - qy0) / (qy1 - qy0);

    const Color3B& tint = getDisplayedColor();
    const Color3B& own = sprite_->getColor();
    const unsigned a = unsigned(getDisplayedOpacity()) * sprite_->getOpacity() / 255;
    // Colours are premultiplied by the combined opacity, and 127 rounds to nearest: opacities 128
    // and 128 give a = 64, turning white into 64.
    const auto channel = [a](unsigned c1, unsigned c2) { return uint8_t((c1 * c2 / 255 * a + 127) / 255); };
    const uint8_t r = channel(tint.r, own.r), g = channel(tint.g, own.g), b = channel(tint.b, own.b);
    const auto vertex = [&](float x, float y, float s, float t) {
        const Vec2 uv = uvAt(q, s, t);
        return QuadVertex{x, y, uv.x, uv.y, r, g, b, uint8_t(a)};
    };
    out.bl = vertex(x0, y0, s0, t0);
    out.br = vertex(x1, y0, s1, t0);
    out.tl = vertex(x0, y1, s0, t1);
    out.tr = vertex(x1, y1, s1, t1);
    return true;
}

std::string ProgressTimer::getDumpInfo() const {
    char pct[32];
    std::snprintf(pct, sizeof pct, "%g%%", percentage_);
    const std::string name = sprite_ ? sprite_->getResourceName() : std::string();
    return name.empty() ? std::string(pct) : name + " " + pct;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& world) {
    Quad quad;
    if (!getFilledQuad(quad)) return;
    // sprite_ and its texture are known to exist here, since getFilledQuad() returned true.
    drawQuads(renderer, world, sprite_->getTexture(), &quad, 1, sprite_->getBlendFunc());
}

}  // namespace engine
