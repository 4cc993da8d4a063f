/*
 * Turns one sprite frame into at most nine textured quads. The factories lead to init, which
 * records the frame and its size before the insets and content size that depend on them. Later
 * changes to size, insets, colour or opacity only set dirty_, and the next draw rebuilds the quads
 * once for however many changes came before it. rebuildQuads and getDrawnArea both take their
 * slice edges from layout, so the area reported follows the same cuts as the quads drawn.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/render/DrawHooks.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    Texture2D* texture = TextureCache::getInstance().addImage(file);
    if (!texture) {
        log("Scale9Sprite: cannot use image \"%s\"", file.c_str());
        return nullptr;
    }
    SpriteFrame* frame = SpriteFrame::create(
        texture, Rect{0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh())});
    return createAutoreleased<Scale9Sprite>(frame, capInsets, file);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture()) return nullptr;
    return createAutoreleased<Scale9Sprite>(frame, capInsets, frame->getName());
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    if (!frame) return nullptr;
    return createAutoreleased<Scale9Sprite>(frame, capInsets, name);
}

bool Scale9Sprite::init(SpriteFrame* frame, const Rect& capInsets, const std::string& resourceName) {
    Node::init();
    frame_ = frame;
    resourceName_ = resourceName;
    // Must be set before setCapInsets, which takes thirds of this size and clamps against it.
    // frame is dereferenced unchecked, so it must not be null.
    original_ = frame->getRect().size;
    setAnchorPoint({0.5f, 0.5f});
    setCapInsets(capInsets);
    setContentSize(original_);
    return true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = original_.width, h = original_.height;
    // Only an all-zero rectangle picks the default: a 90x60 picture gets {30, 20, 30, 20}. An
    // empty size with a non-zero origin is kept as a cut point with no centre.
    if (capInsets.size.width <= 0 && capInsets.size.height <= 0 && capInsets.origin == Vec2{0, 0}) {
        insets_ = {w / 3, h / 3, w / 3, h / 3};
    } else {
        // Keep the centre inside the picture whatever was asked.
        const float x = std::clamp(capInsets.origin.x, 0.f, w), y = std::clamp(capInsets.origin.y, 0.f, h);
        // The size is limited to what is left beyond the origin: with w = 100 and x = 80, a width
        // of 50 becomes 20.
        insets_ = {x, y, std::clamp(capInsets.size.width, 0.f, w - x),
                   std::clamp(capInsets.size.height, 0.f, h - y)};
    }
    dirty_ = true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    dirty_ = true;
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // The quads carry premultiplied vertex colours, so a change of opacity needs new quads just as
    // a change of size does.
    dirty_ = true;
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    dirty_ = true;
}

bool Scale9Sprite::layout(float xs[4], float ys[4]) const {
    const float W = original_.width, H = original_.height;
    const Size target = getContentSize();
    if (!frame_ || W <= 0 || H <= 0 || target.width <= 0 || target.height <= 0) return false;
    float left = insets_.origin.x, right = W - insets_.getMaxX();
    float top = insets_.origin.y, bottom = H - insets_.getMaxY();
    // Smaller than the caps: shrink them in proportion rather than overlap.
    if (left + right > target.width) {
        // Caps of 30 and 30 in a target 40 wide give k = 2/3, so each becomes about 20 and the
        // middle column shrinks to nothing.
        const float k = target.width / (left + right);
        left *= k, right *= k;
    }
    if (top + bottom > target.height) {
        const float k = target.height / (top + bottom);
        top *= k, bottom *= k;
    }
    const float x[4] = {0, left, target.width - right, target.width};
    // Insets count down from the picture's top while node y goes up, so the bottom cap supplies
    // the first cut.
    const float y[4] = {0, bottom, target.height - top, target.height};  // y up
    std::copy(x, x + 4, xs);
    std::copy(y, y + 4, ys);
    return true;
}

bool Scale9Sprite::getDrawnArea(Rect& drawn, Rect& opaque) const {
    float xs[4], ys[4];
    if (!layout(xs, ys)) return false;
    drawn = {0, 0, xs[3], ys[3]};
    opaque = {};
    // At partial opacity or with another blend function what lies below may show through, so
    // nothing is claimed opaque; a rotated frame also gets the empty answer, since the mapping
    // below assumes an upright one.
    if (getDisplayedOpacity() != 255 || !(blend_ == BlendFunc::alphaPremultiplied()) || frame_->isRotated())
        return true;
    // Every slice stretches its part of the picture along x and along y on their own, each way keeping the
    // order of points, so the picture's opaque rectangle stays a rectangle, opaque, in node space.
    const Texture2D* texture = frame_->getTexture();
    const Rect& frameRect = frame_->getRect();
    const Rect inside = texture->sampledInside(texture->opaqueRectInside(frameRect));
    if (inside.size.width <= 0 || inside.size.height <= 0) return true;
    const float l = inside.getMinX(), t = inside.getMinY(), r = inside.getMaxX(), b = inside.getMaxY();
    // Picture pixels (from the frame's top-left) to node space, slice by slice.
    const float W = original_.width, H = original_.height;
    const float px[4] = {0, insets_.origin.x, insets_.getMaxX(), W};
    const float py[4] = {0, insets_.origin.y, insets_.getMaxY(), H};  // y down
    // With from = {0, 30, 60, 90}, to = {0, 30, 170, 200} and v = 45, the middle slice is chosen
    // and gives 30 + 140 * 15 / 30 = 100. An empty source slice returns its start instead of
    // dividing by zero.
    const auto stretch = [](const float* from, const float* to, float v) {
        int i = 0;
        while (i < 2 && v > from[i + 1]) ++i;
        const float span = from[i + 1] - from[i];
        return span > 0 ? to[i] + (to[i + 1] - to[i]) * (v - from[i]) / span : to[i];
    };
    const float nodeY[4] = {ys[3], ys[2], ys[1], ys[0]};  // the picture's top is the node's top
    const float x0 = stretch(px, xs, l - frameRect.getMinX()), x1 = stretch(px, xs, r - frameRect.getMinX());
    const float y1 = stretch(py, nodeY, t - frameRect.getMinY()),
                y0 = stretch(py, nodeY, b - frameRect.getMinY());
    if (x1 > x0 && y1 > y0) opaque = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void Scale9Sprite::rebuildQuads() {
    // Cleared before layout can fail, so a sprite with nothing to draw is not laid out again each
    // frame.
    dirty_ = false;
    quadCount_ = 0;
    float xs[4], ys[4];
    if (!layout(xs, ys)) return;
    const float W = original_.width, H = original_.height;
    const float s[4] = {0, insets_.origin.x / W, insets_.getMaxX() / W, 1};
    const float t[4] = {1, insets_.getMaxY() / H, insets_.origin.y / H, 0};  // from the picture's top

    // Corner UVs of the frame as shown upright; a rotated frame maps through them unchanged.
    const FrameUVs uv = frame_->getUVs();
    // Three corners suffice because the frame is a parallelogram in texture space; u runs along
    // its top edge and v down its left.
    const auto texAt = [&uv](float u, float v) {
        return Vec2{uv.tl.x + (uv.tr.x - uv.tl.x) * u + (uv.bl.x - uv.tl.x) * v,
                    uv.tl.y + (uv.tr.y - uv.tl.y) * u + (uv.bl.y - uv.tl.y) * v};
    };
    const uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    // Adding 127 rounds to nearest: 200 at opacity 128 gives 25727 / 255, stored as 100.
    const auto pm = [a](uint8_t v) { return uint8_t((unsigned(v) * a + 127) / 255); };
    const uint8_t r = pm(c.r), g = pm(c.g), b = pm(c.b);
    // A stretched middle samples from texel centre to texel centre, so filtering never pulls in the
    // neighbouring cap's pixels along the seam.
    const float du = (xs[2] - xs[1] != insets_.size.width && insets_.size.width > 1) ? 0.5f / W : 0;
    const float dv = (ys[2] - ys[1] != insets_.size.height && insets_.size.height > 1) ? 0.5f / H : 0;
    const float sLo[3] = {s[0], s[1] + du, s[2]}, sHi[3] = {s[1], s[2] - du, s[3]};
    // The signs are opposite to those of du because t falls as the rows go up.
    const float tLo[3] = {t[0], t[1] - dv, t[2]}, tHi[3] = {t[1], t[2] + dv, t[3]};
    const auto corner = [&](float x, float y, float u, float v) {
        const Vec2 tc = texAt(u, v);
        return QuadVertex{x, y, tc.x, tc.y, r, g, b, a};
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Caps that fill the target or insets touching an edge leave empty slices, so
            // quadCount_ may end below nine.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            quads_[quadCount_++] = {
                corner(xs[i], ys[j], sLo[i], tLo[j]), corner(xs[i + 1], ys[j], sHi[i], tLo[j]),
                corner(xs[i], ys[j + 1], sLo[i], tHi[j]), corner(xs[i + 1], ys[j + 1], sHi[i], tHi[j])};
        }
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (dirty_) rebuildQuads();
    // A non-zero count means layout found a frame, so frame_ can be dereferenced below.
    if (quadCount_ == 0) return;
    drawQuads(renderer, world, frame_->getTexture(), quads_, size_t(quadCount_), blend_);
}

}  // namespace engine
