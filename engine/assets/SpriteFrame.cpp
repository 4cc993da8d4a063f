/*
 * Builds frames and works out which point of the texture each corner of the picture samples. The
 * shorter create fills in the untrimmed defaults and passes on to the longer one. getUVs computes
 * from the current fields on each call, so a changed rect, rotation or texture shows in the next
 * result.
 */
#include "engine/assets/SpriteFrame.h"

namespace engine {

FrameUVs computeFrameUVs(float texW, float texH, const Rect& rect, bool rotated) {
    if (texW <= 0 || texH <= 0) return {};
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const float u1 = x / texW, v1 = y / texH;
    if (!rotated) {
        const float u2 = (x + w) / texW, v2 = (y + h) / texH;
        return {{u1, v1}, {u2, v1}, {u2, v2}, {u1, v2}};
    }
    // Turned clockwise: the box on the sheet is h wide and w tall, and the picture's top edge runs down
    // the box's right side.
    const float u2 = (x + h) / texW, v2 = (y + w) / texH;
    // On a 100x100 texture, an upright 30x40 rect at 10,20 is stored 40 wide and 30 tall: top left
    // is (0.5, 0.2), top right (0.5, 0.5), bottom right (0.1, 0.5) and bottom left (0.1, 0.2).
    return {{u2, v1}, {u2, v2}, {u1, v2}, {u1, v1}};
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    return create(texture, rect, false, {0, 0}, rect.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    return createAutoreleased<SpriteFrame>(texture, rect, rotated, offset, originalSize);
}

bool SpriteFrame::init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                       const Size& originalSize) {
    texture_ = texture;
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    originalSize_ = originalSize;
    return true;
}

FrameUVs SpriteFrame::getUVs() const {
    if (!texture_) return {};
    return computeFrameUVs(float(texture_->getPixelsWide()), float(texture_->getPixelsHigh()), rect_,
                           rotated_);
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = create(texture_.get(), rect_, rotated_, offset_, originalSize_);
    // setAnchorPoint also raises hasAnchor_, so it is called only when the source frame has an
    // anchor.
    if (hasAnchor_) copy->setAnchorPoint(anchor_);
    copy->name_ = name_;
    return copy;
}

}  // namespace engine
