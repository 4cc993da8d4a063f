#pragma once
// A nine-slice sprite: a picture cut by its cap insets into corners, edges
// and centre, stretched to any content size so the corners keep their size,
// the edges stretch along their length and the centre fills the rest. Made
// from an image file or a sprite frame (rotated frames included; a trimmed
// frame is sliced as its trimmed picture). The insets default to the middle
// third each way. The nine quads go to the renderer in one call.

#include <string>

#include "engine/assets/SpriteFrame.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    /// From an image file; capInsets is the centre rectangle in the picture's pixels (origin top-left), a
    /// zero rectangle meaning the middle third. Null with a log line when the file cannot be used.
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    /// From a frame of the sprite-frame cache; null when the cache does not know the name.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());
    bool init(SpriteFrame* frame, const Rect& capInsets, const std::string& resourceName);

    /// The centre rectangle (picture pixels, origin top-left); a zero rectangle means the middle third.
    void setCapInsets(const Rect& capInsets);
    /// The insets in use (the middle third when none were given).
    const Rect& getCapInsets() const { return insets_; }
    /// The picture's own size (the content size it starts with).
    const Size& getOriginalSize() const { return original_; }
    /// The stretched size; the same as setContentSize.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    const char* getTypeName() const override { return "Scale9Sprite"; }
    std::string getDumpInfo() const override { return resourceName_; }
    void draw(Renderer& renderer, const AffineTransform& world) override;
    /// Its content rectangle, and the part of it the picture's opaque pixels fill once stretched (when
    /// drawn opaque from an unturned frame).
    bool getDrawnArea(Rect& drawn, Rect& opaque) const override;

    Scale9Sprite() = default;

protected:
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

private:
    void rebuildQuads();
    /// Where the slices' edges fall in node space, left to right and bottom to top; false when nothing is
    /// drawn.
    bool layout(float xs[4], float ys[4]) const;

    RefPtr<SpriteFrame> frame_;
    Rect insets_;
    Size original_;
    std::string resourceName_;
    Quad quads_[9];
    int quadCount_ = 0;
    bool dirty_ = true;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
