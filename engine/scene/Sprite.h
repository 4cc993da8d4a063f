#pragma once
// A node that shows a rectangle of a texture: a whole image file, a rectangle
// of it, or a sprite frame from a sheet. The content size is the frame's
// untrimmed size; a trimmed frame's quad sits inside that box where its
// offset puts it, so trimmed and untrimmed sheets look the same. Setters only
// mark the quad dirty; it is rebuilt when asked for (drawing, tests).

#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
public:
    /// An empty sprite: no texture, zero size, draws nothing until given a frame or texture.
    static Sprite* create();
    /// The whole image file (through the texture cache); null with a log line naming the file when unusable.
    static Sprite* create(const std::string& file);
    /// A rectangle of an image file (pixels, origin top-left, y down).
    static Sprite* create(const std::string& file, const Rect& rect);
    /// The whole texture; null for a null texture.
    static Sprite* createWithTexture(Texture2D* texture);
    /// A rectangle of a texture (pixels, origin top-left); rotated = stored turned 90° clockwise.
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /// Shows a frame; null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// Shows a frame of the frame cache; null when the cache does not know the name (it logs the name).
    static Sprite* createWithSpriteFrameName(const std::string& name);
    /// The sprite one of the calls above made, or, where it made none, an empty sprite in its place: a
    /// picture or frame that could not be had (its loader has logged it) then shows nothing and the
    /// scene goes on, e.g. Sprite::orEmpty(Sprite::create("bg.jpg")).
    static Sprite* orEmpty(Sprite* made);

    bool init() override;
    bool init(Texture2D* texture, const Rect& rect, bool rotated);
    bool init(SpriteFrame* frame);

    // --- what it shows ----------------------------------------------------------
    /// Shows frame: its texture, rect, rotation, trim and original size (the new content size). Null clears
    /// the sprite back to empty.
    void setSpriteFrame(SpriteFrame* frame);
    /// Shows the named frame of the frame cache; an unknown name leaves the sprite as it is (the cache logs
    /// it).
    void setSpriteFrame(const std::string& name);
    /// The frame shown: the one set, or one made from the current texture and rect; null when empty.
    SpriteFrame* getSpriteFrame() const;
    /// True when the sprite shows exactly that frame's picture.
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    /// Swaps the texture, keeping the rect (an empty sprite shows the whole texture); null empties the
    /// picture.
    void setTexture(Texture2D* texture);
    /// Swaps to an image file's texture and shows it whole; an unusable file leaves the sprite as it is.
    void setTexture(const std::string& file);
    Texture2D* getTexture() const { return texture_.get(); }
    /// Shows a rectangle of the current texture, untrimmed; the content size becomes its size.
    void setTextureRect(const Rect& rect);
    /// Shows rect (upright size) stored rotated or not, centred in a content box of untrimmedSize.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    /// The trimmed quad's centre minus the content box's centre (y up, before flipping).
    const Vec2& getOffsetPosition() const { return offset_; }

    /// The file or frame name the sprite was made from or last set to ("" for textures made in code).
    const std::string& getResourceName() const { return resourceName_; }

    // --- looks ------------------------------------------------------------------
    /// Mirrors the picture left-right inside the content box (trim offsets mirror too).
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return flippedY_; }
    /// Blend function used when drawing (default: premultiplied alpha over).
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    /// The quad in node space (v = 0 at the picture's top row), colour = displayed colour × opacity,
    /// premultiplied; rebuilt here if anything changed since.
    const Quad& getQuad() const {
        if (quadDirty_)
            rebuildQuad();
        else if (colorDirty_)
            recolorQuad();
        return quad_;
    }

    const char* getTypeName() const override { return "Sprite"; }
    std::string getDumpInfo() const override { return resourceName_; }
    void draw(Renderer& renderer, const AffineTransform& world) override;
    /// Its quad, and the part of it its texture's opaque pixels fill (when drawn opaque).
    bool getDrawnArea(Rect& drawn, Rect& opaque) const override;
    /// Drawn around the hidden parts this frame, in pieces; up to
    /// kMaxHiddenParts of one pass are kept.
    void setHiddenPart(uint32_t pass, const Rect& hidden) override;
    static constexpr size_t kMaxHiddenParts = 3;

    Sprite() = default;

protected:
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

private:
    void rebuildQuad() const;
    void recolorQuad() const;

    RefPtr<Texture2D> texture_;
    RefPtr<SpriteFrame> frame_;  // the frame last set; null when shown from a texture and rect
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size untrimmedSize_;
    bool flippedX_ = false, flippedY_ = false;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
    std::string resourceName_;

    /// Draws the quad less its wholly transparent parts and this frame's hidden ones, in pieces; false
    /// when it cannot here.
    bool drawAroundHoles(Renderer& renderer, const AffineTransform& world) const;
    /// Where the picture lies on its texture (rect_, or turned).
    Rect sheetRect() const;
    /// A rectangle of texture pixels inside sheetRect() in node space, less the texel filtering reaches
    /// past it.
    Rect nodeRectOf(const Rect& texRect) const;
    void findClearHole() const;
    /// Draws around the holes there are this frame; false when there are none (or it cannot).
    bool drawWithHole(Renderer& renderer, const AffineTransform& world);

    static constexpr size_t kMaxPieces = 56;  // of the quad drawn around its holes
    uint32_t holePass_ = 0;                   // the cull pass that found holes_ (node space) hidden
    Rect holes_[kMaxHiddenParts];
    uint8_t holeCount_ = 0;
    // The quad less its big wholly transparent parts (a frame's middle, the gaps between cut-out shapes),
    // in pieces (node space); empty when it has none.
    mutable std::vector<Rect> clearPieces_;
    mutable bool clearHoleKnown_ = false;
    // Known to have no hole of either kind and something to show: drawn as its one quad without asking (a
    // change of picture makes the quad again, which clears it).
    mutable bool plain_ = false;
    mutable Quad quad_;
    mutable bool quadDirty_ = true;   // corners and texture coordinates
    mutable bool colorDirty_ = true;  // only the colour (tint or opacity, own or inherited)
};

}  // namespace engine
