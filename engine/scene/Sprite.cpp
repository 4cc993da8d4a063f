#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/RectPieces.h"
#include "engine/render/DrawHooks.h"

namespace engine {
namespace {

Rect wholeTexture(const Texture2D* texture) {
    return Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
}

}  // namespace

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    Texture2D* texture = TextureCache::getInstance().addImage(file);  // logs the file when unusable
    if (!texture) return nullptr;
    Sprite* sprite = createWithTexture(texture);
    // Replaces the texture's own name, stored by init(), with the path the caller asked for.
    if (sprite) sprite->resourceName_ = file;
    return sprite;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance().addImage(file);
    if (!texture) return nullptr;
    Sprite* sprite = createWithTexture(texture, rect);
    if (sprite) sprite->resourceName_ = file;
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture, wholeTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture) return nullptr;
    return createAutoreleased<Sprite>(texture, rect, rotated);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return createAutoreleased<Sprite>(frame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(name));
}

Sprite* Sprite::orEmpty(Sprite* made) {
    return made ? made : create();
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::init(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!init()) return false;
    texture_ = texture;
    if (texture) resourceName_ = texture->getName();
    // Passing the rectangle's own size as the untrimmed size means no trimmed border.
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::init(SpriteFrame* frame) {
    if (!init()) return false;
    setSpriteFrame(frame);
    return true;
}

// --- what it shows ------------------------------------------------------------

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A null frame blanks the sprite down to a zero rectangle, the state in which setTexture()
    // will later show a whole texture.
    if (!frame) {
        texture_.reset();
        frame_.reset();
        resourceName_.clear();
        setTextureRect(Rect(), false, Size());
        return;
    }
    RefPtr<SpriteFrame> keep = frame;  // frame_ may hold the only reference to it
    texture_ = frame->getTexture();
    if (!frame->getName().empty()) resourceName_ = frame->getName();
    // setTextureRect() zeroes offset_ and resets frame_, so both have to be assigned after this
    // call or they would be lost.
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    offset_ = frame->getOffset();
    frame_ = std::move(keep);
    // A frame without an anchor of its own leaves the sprite's current one in place.
    if (frame->hasAnchorPoint()) setAnchorPoint(frame->getAnchorPoint());
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    // An unknown name leaves the sprite showing what it showed before.
    if (!frame) return;
    setSpriteFrame(frame);
    resourceName_ = name;  // an alias is reported as asked for
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The remembered frame is returned while it still describes the sprite. After a direct change
    // of texture or rectangle, one is created from the current state at each call and not stored,
    // so pointers from two calls should not be compared.
    if (frame_) return frame_.get();
    if (!texture_) return nullptr;
    SpriteFrame* frame = SpriteFrame::create(texture_.get(), rect_, rotated_, offset_, untrimmedSize_);
    frame->setName(resourceName_);
    return frame;
}

// Compares by value, so a different frame object describing the same region, rotation and trim
// counts as displayed. A null frame asks whether the sprite has no texture.
bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    if (!frame) return !texture_;
    return frame->getTexture() == texture_.get() && frame->getRect() == rect_ &&
           frame->isRotated() == rotated_ && frame->getOffset() == offset_ &&
           frame->getOriginalSize() == untrimmedSize_;
}

void Sprite::setTexture(Texture2D* texture) {
    // Leaving early for the same texture keeps the remembered frame and the resource name.
    if (texture == texture_.get()) return;
    // Has to be worked out before texture_ is replaced, as it depends on the old one being null.
    const bool wasBlank = !texture_ && rect_.size.width <= 0 && rect_.size.height <= 0;
    texture_ = texture;
    frame_.reset();
    resourceName_ = texture ? texture->getName() : std::string();
    quadDirty_ = true;
    // An empty sprite given a texture shows all of it; otherwise the rect stays as it was.
    if (wasBlank && texture) setTextureRect(wholeTexture(texture));
}

void Sprite::setTexture(const std::string& file) {
    Texture2D* texture = TextureCache::getInstance().addImage(file);
    if (!texture) return;
    setTexture(texture);
    // Needed even after setTexture(), which keeps the old rectangle on a sprite that was not blank
    // and returns early when the texture is unchanged.
    setTextureRect(wholeTexture(texture));
    resourceName_ = file;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    frame_.reset();
    rect_ = rect;
    rotated_ = rotated;
    offset_ = {0, 0};
    untrimmedSize_ = untrimmedSize;
    // The node takes the untrimmed size, so frames trimmed differently from equally large pictures
    // keep the same content size.
    setContentSize(untrimmedSize);
    quadDirty_ = true;
}

// --- looks --------------------------------------------------------------------

void Sprite::setFlippedX(bool flipped) {
    flippedX_ = flipped;
    quadDirty_ = true;
}

void Sprite::setFlippedY(bool flipped) {
    flippedY_ = flipped;
    quadDirty_ = true;
}

// The flag first, so that the call ends the function.
void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    colorDirty_ = true;
    Node::updateDisplayedOpacity(parentOpacity);
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    colorDirty_ = true;
    Node::updateDisplayedColor(parentColor);
}

void Sprite::recolorQuad() const {
    colorDirty_ = false;
    const uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    // Opaque (nearly always) it is the colour as it is.
    uint8_t rgba[4] = {c.r, c.g, c.b, a};
    if (a != 255)
        for (int i = 0; i < 3; ++i) rgba[i] = uint8_t((unsigned(rgba[i]) * a + 127) / 255);
    // The four colour bytes of a corner lie together: one word for each.
    static_assert(offsetof(QuadVertex, a) == offsetof(QuadVertex, r) + 3, "colour bytes are contiguous");
    uint32_t word;
    std::memcpy(&word, rgba, sizeof word);
    std::memcpy(&quad_.bl.r, &word, sizeof word);
    std::memcpy(&quad_.br.r, &word, sizeof word);
    std::memcpy(&quad_.tl.r, &word, sizeof word);
    std::memcpy(&quad_.tr.r, &word, sizeof word);
}

void Sprite::rebuildQuad() const {
    quadDirty_ = false;
    clearHoleKnown_ = false;
    plain_ = false;
    const float w = rect_.size.width, h = rect_.size.height;
    const float ox = flippedX_ ? -offset_.x : offset_.x;
    const float oy = flippedY_ ? -offset_.y : offset_.y;
    const float x0 = (untrimmedSize_.width - w) / 2 + ox, y0 = (untrimmedSize_.height - h) / 2 + oy;
    const float x1 = x0 + w, y1 = y0 + h;

    FrameUVs uv;
    if (texture_)
        uv = computeFrameUVs(float(texture_->getPixelsWide()), float(texture_->getPixelsHigh()), rect_,
                             rotated_);
    if (flippedX_) {
        std::swap(uv.bl, uv.br);
        std::swap(uv.tl, uv.tr);
    }
    if (flippedY_) {
        std::swap(uv.bl, uv.tl);
        std::swap(uv.br, uv.tr);
    }

    const auto vertex = [&](float x, float y, const Vec2& t) { return QuadVertex{x, y, t.x, t.y}; };
    quad_.bl = vertex(x0, y0, uv.bl);
    quad_.br = vertex(x1, y0, uv.br);
    quad_.tl = vertex(x0, y1, uv.tl);
    quad_.tr = vertex(x1, y1, uv.tr);
    recolorQuad();
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    // Made again first where anything changed, which also forgets what was known of its holes.
    const Quad& quad = getQuad();
    if (!plain_) {
        if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
        if (drawWithHole(renderer, world)) return;
    }
    drawQuads(renderer, world, texture_.get(), &quad, 1, blend_);
}

bool Sprite::drawWithHole(Renderer& renderer, const AffineTransform& world) {
    // Big wholly transparent parts (a frame's middle) are not drawn; nor are parts the cull pass found
    // hidden. A clipping mask is drawn whole: with its whole quad marking the stencil, transparent pixels
    // count there too.
    if (isDrawingMask(renderer)) return false;
    if (!clearHoleKnown_ && texture_->isDecoded()) findClearHole();
    if (holePass_ != 0 && holePass_ != cullPassOf(renderer)) holePass_ = 0;  // an earlier pass's finding
    const bool passHole = holePass_ != 0;
    plain_ = clearHoleKnown_ && clearPieces_.empty() && !passHole;
    if (!passHole && clearPieces_.empty()) return false;
    return drawAroundHoles(renderer, world);
}

void Sprite::findClearHole() const {
    clearHoleKnown_ = true;
    clearPieces_.clear();
    // Pieces instead of one quad only where each hole saves a good many pixels.
    constexpr float kWorthIt = Texture2D::kMinHoleArea;
    Rect found[Texture2D::kMaxHoles];
    const size_t n = texture_->transparentHolesInside(sheetRect(), found);
    Rect holes[Texture2D::kMaxHoles];
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const Rect hole = nodeRectOf(found[i]);
        if (hole.size.width * hole.size.height >= kWorthIt) holes[kept++] = hole;
    }
    if (kept == 0) return;
    // Each hole lies in one piece of what is left, so it adds at most three.
    static_assert(3 * Texture2D::kMaxHoles + 1 <= kMaxPieces, "room for the pieces around every hole");
    Rect pieces[kMaxPieces];
    const Quad& q = getQuad();
    pieces[0] = {q.bl.x, q.bl.y, q.tr.x - q.bl.x, q.tr.y - q.bl.y};
    clearPieces_.assign(pieces, pieces + cutHoles(pieces, 1, kMaxPieces, holes, kept));
}

void Sprite::setHiddenPart(uint32_t pass, const Rect& hidden) {
    if (holePass_ != pass) holeCount_ = 0;
    holePass_ = pass;
    if (holeCount_ < kMaxHiddenParts) holes_[holeCount_++] = hidden;
    plain_ = false;
}

bool Sprite::drawAroundHoles(Renderer& renderer, const AffineTransform& world) const {
    const Quad& q = getQuad();
    const float x0 = q.bl.x, y0 = q.bl.y, x1 = q.tr.x, y1 = q.tr.y;
    Rect rects[kMaxPieces];
    size_t n = clearPieces_.size();
    if (n > 0)
        std::copy(clearPieces_.begin(), clearPieces_.end(), rects);
    else
        rects[n++] = {x0, y0, x1 - x0, y1 - y0};
    if (holePass_ != 0) n = cutHoles(rects, n, kMaxPieces, holes_, holeCount_);
    if (n == 1 && rects[0] == Rect{x0, y0, x1 - x0, y1 - y0}) return false;  // nothing to leave out after all
    // Texture coordinates are linear in x and y across the quad (flips swap its ends, a turn its axes).
    const auto at = [&](float x, float y) {
        QuadVertex v = q.bl;
        const float s = (x - x0) / (x1 - x0), t = (y - y0) / (y1 - y0);
        v.x = x;
        v.y = y;
        v.u = q.bl.u + (q.br.u - q.bl.u) * s + (q.tl.u - q.bl.u) * t;
        v.v = q.bl.v + (q.br.v - q.bl.v) * s + (q.tl.v - q.bl.v) * t;
        return v;
    };
    Quad pieces[kMaxPieces];
    for (size_t i = 0; i < n; ++i) {
        const float ax = rects[i].getMinX(), ay = rects[i].getMinY(), bx = rects[i].getMaxX(),
                    by = rects[i].getMaxY();
        pieces[i] = Quad{at(ax, ay), at(bx, ay), at(ax, by), at(bx, by)};
    }
    if (n > 0) drawQuads(renderer, world, texture_.get(), pieces, n, blend_);
    return true;
}

Rect Sprite::sheetRect() const {
    // A frame turned on its sheet lies there clockwise: its box is as wide as the picture is high.
    return rotated_ ? Rect{rect_.origin, Size{rect_.size.height, rect_.size.width}} : rect_;
}

Rect Sprite::nodeRectOf(const Rect& texRect) const {
    // Texture pixels (y down) inside sheetRect() to node space (y up from the quad's bottom); the quad is
    // the picture's size, mirrored where the sprite is flipped; less the texel filtering mixes in beyond
    // each edge.
    const Rect sampled = texture_->sampledInside(texRect);
    if (sampled.size.width <= 0 || sampled.size.height <= 0) return {};
    const float l = sampled.getMinX(), t = sampled.getMinY(), r = sampled.getMaxX(), b = sampled.getMaxY();
    // Into the upright picture, from its top-left: a turned frame's top edge runs down its box's right side.
    const float x = rect_.getMinX(), y = rect_.getMinY();
    float pl = l - x, pr = r - x, pt = t - y, pb = b - y;
    if (rotated_) {
        const float h = rect_.size.height;
        pl = t - y, pr = b - y, pt = x + h - r, pb = x + h - l;
    }
    const Quad& q = getQuad();
    const float left = flippedX_ ? q.tr.x - pr : q.bl.x + pl;
    const float bottom = flippedY_ ? q.bl.y + pt : q.tr.y - pb;
    return {left, bottom, pr - pl, pb - pt};
}

bool Sprite::getDrawnArea(Rect& drawn, Rect& opaque) const {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return false;
    const Quad& q = getQuad();
    drawn = {q.bl.x, q.bl.y, q.tr.x - q.bl.x, q.tr.y - q.bl.y};
    opaque = {};
    if (getDisplayedOpacity() != 255 || !(blend_ == BlendFunc::alphaPremultiplied())) return true;
    const Rect inside = texture_->opaqueRectInside(sheetRect());
    if (inside.size.width > 0 && inside.size.height > 0) opaque = nodeRectOf(inside);
    return true;
}

}  // namespace engine
