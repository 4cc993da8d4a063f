#pragma once
// One picture on a sheet: the texture, the rectangle it occupies (pixels,
// origin top-left, y down, size upright), whether it is stored turned 90°
// clockwise, and how it was trimmed (offset of the trimmed box's centre from
// the original's centre, y up, and the original size). Sprites draw it as a
// quad of the trimmed size inside a content box of the original size.

#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

namespace engine {

/// Texture coordinates of a frame's four corners as the upright picture shows them (v = 0 at the top row).
struct FrameUVs {
    Vec2 tl, tr, br, bl;
};

/// Corner UVs of rect (upright size) on a texture of texW × texH pixels; rotated = stored turned clockwise.
FrameUVs computeFrameUVs(float texW, float texH, const Rect& rect, bool rotated);

class SpriteFrame : public Ref {
public:
    /// A frame covering rect of texture, untrimmed.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    /// A frame with every field given; originalSize is the untrimmed size.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);

    bool init(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
              const Size& originalSize);

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture) { texture_ = texture; }
    /// Pixels on the sheet: top-left corner and the upright (unrotated) size.
    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& rect) { rect_ = rect; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    /// Centre of the trimmed box minus centre of the original, y up, in pixels.
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& offset) { offset_ = offset; }
    /// The untrimmed size: the content size of a sprite showing the frame.
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& size) { originalSize_ = size; }

    /// Anchor the sheet asks for (format 3 "anchor"); sprites showing the frame adopt it when set.
    bool hasAnchorPoint() const { return hasAnchor_; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    void setAnchorPoint(const Vec2& anchor) {
        anchor_ = anchor;
        hasAnchor_ = true;
    }

    /// The name the frame cache first stored it under ("" for frames made in code).
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    /// The four corner UVs on the frame's texture (all zero without a texture).
    FrameUVs getUVs() const;

    /// A copy sharing the texture, for callers that want to change fields of a cached frame.
    SpriteFrame* clone() const;

    SpriteFrame() = default;

private:
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    Vec2 anchor_;
    bool hasAnchor_ = false;
    std::string name_;
};

}  // namespace engine
