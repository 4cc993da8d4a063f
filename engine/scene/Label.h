#pragma once
// A text label drawn from a TrueType font: UTF-8 text (Korean included) in a
// size and colour, with an optional outline and drop shadow, aligned left,
// centre or right, wrapped at a maximum width or laid into fixed dimensions.
//
// Its content size is the laid-out text box (outline included; a shadow
// draws outside it). Measuring needs only the font library, so sizes are
// right headless; the picture is rendered when the label is next drawn after
// its text or style changed, never per frame. The picture goes on a page
// shared with other labels (engine/scene/LabelAtlas.h), or, too big for one,
// into a texture of its own. Anchored at its middle.

#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/render/TextRasterizer.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Node.h"

namespace engine {

/// A font description: file (asset name or path), size and outline width.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
};

class Label : public Node {
public:
    /// Text in a font file at a size; dimensions with a non-zero width wrap at that width and fix the box.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(), TextHAlignment hAlign = TextHAlignment::LEFT,
                                TextVAlignment vAlign = TextVAlignment::TOP);
    /// Text in a font description; maxLineWidth > 0 wraps lines wider than it.
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlign = TextHAlignment::LEFT, int maxLineWidth = 0);
    /// An empty label without a font (set one with setTTFConfig).
    static Label* create();
    bool init() override;

    // --- text ---------------------------------------------------------------------
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    /// Number of laid-out lines (0 for empty text).
    int getStringNumLines() const { return int(layout_.lines.size()); }
    /// Distance between baselines, in points.
    float getLineHeight() const { return float(layout_.lineSkip); }
    /// False when the font could not be opened (the label then shows nothing and measures zero).
    bool isValid() const { return layout_.valid; }

    // --- font and effects ------------------------------------------------------------
    void setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return config_; }
    void setFontSize(float size);
    float getFontSize() const { return config_.fontSize; }
    /// The glyphs' own colour (the node colour and opacity tint the whole picture on top of it).
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return style_.textColor; }
    /// An outline of size points around the glyphs (size < 0 keeps the font description's width).
    void enableOutline(const Color4B& color, int size = -1);
    /// A copy of the text under it, offset (y up) and blurred by blurRadius points.
    void enableShadow(const Color4B& color = Color4B::black(), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    /// Removes outline and shadow.
    void disableEffect();
    bool isOutlineEnabled() const { return style_.outlineSize > 0; }
    bool isShadowEnabled() const { return style_.shadow; }

    // --- layout ----------------------------------------------------------------------
    void setAlignment(TextHAlignment hAlign);
    void setAlignment(TextHAlignment hAlign, TextVAlignment vAlign);
    void setHorizontalAlignment(TextHAlignment hAlign) { setAlignment(hAlign, style_.vAlign); }
    void setVerticalAlignment(TextVAlignment vAlign) { setAlignment(style_.hAlign, vAlign); }
    TextHAlignment getHorizontalAlignment() const { return style_.hAlign; }
    TextVAlignment getVerticalAlignment() const { return style_.vAlign; }
    /// Lines wider than width break at spaces (inside words when one word alone is too wide); 0 = never.
    /// A text that had to break is exactly width wide.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return style_.maxLineWidth; }
    /// A fixed box; a zero side fits the text. A non-zero width also wraps.
    void setDimensions(float width, float height);
    Size getDimensions() const { return style_.dimensions; }
    void setWidth(float width) { setDimensions(width, style_.dimensions.height); }
    /// With wrapping off lines break only at newlines.
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return style_.wrap; }

    // --- drawing ---------------------------------------------------------------------
    /// The texture the text is drawn from (rendering it now if the text or style changed): a page shared
    /// with other labels or one of its own; null for empty text.
    Texture2D* getTexture();
    /// Where the text lies in getTexture(), in pixels from its top-left.
    Rect getTextureRect();
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    const char* getTypeName() const override { return "Label"; }
    std::string getDumpInfo() const override { return text_; }
    void draw(Renderer& renderer, const AffineTransform& world) override;

    Label() = default;
    ~Label() override;

protected:
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

private:
    void relayout();
    void rebuildQuad();

    std::string text_;
    TTFConfig config_;
    TextStyle style_;
    TextLayout layout_;
    RefPtr<Texture2D> texture_;  // a picture of its own, when it is not on a shared page
    LabelAtlas::Slot slot_;       // its place on a shared page
    Vec2 imageOrigin_;            // the picture's bottom-left in node space
    Size imageSize_;              // the picture's size in pixels
    Quad quad_;
    bool textureDirty_ = true, quadDirty_ = true;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
