/*
 * Turns text and a style into one textured quad, in three stages that run only when something made
 * them stale. Setters that can change the measured box go through relayout, which measures at
 * once; those that alter only the look just mark the picture stale. getTexture then renders the
 * picture on demand and finds it a place on a shared page or a texture of its own. Displayed
 * colour and opacity live in the quad's vertices, so changing them rebuilds the quad without
 * rendering text.
 */
#include "engine/scene/Label.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/DrawHooks.h"

namespace engine {

Label* Label::create() {
    return createAutoreleased<Label>();
}

bool Label::init() {
    Node::init();
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    Label* label = create();
    label->style_.dimensions = dimensions;
    label->style_.hAlign = hAlign;
    label->style_.vAlign = vAlign;
    // Set directly rather than through setString, so the text is laid out once, by setTTFConfig
    // below, with the style already filled in.
    label->text_ = text;
    label->setTTFConfig({fontFile, fontSize, 0});
    return label;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlign,
                            int maxLineWidth) {
    Label* label = create();
    label->style_.hAlign = hAlign;
    label->style_.maxLineWidth = float(std::max(0, maxLineWidth));
    label->text_ = text;
    label->setTTFConfig(config);
    return label;
}

void Label::setTTFConfig(const TTFConfig& config) {
    config_ = config;
    // A missing file is only logged; the layout still runs and its valid flag is what isValid
    // reports.
    if (!FileUtils::getInstance().isFileExist(config.fontFilePath))
        log("Label: font file not found: \"%s\"", config.fontFilePath.c_str());
    style_.fontFile = config.fontFilePath;
    // The style takes whole sizes of at least 1: 12.5 becomes 13 and 0.3 becomes 1, while config_
    // keeps the size as given for getFontSize.
    style_.fontSize = std::max(1, int(std::lround(config.fontSize)));
    style_.outlineSize = std::max(0, config.outlineSize);
    relayout();
}

void Label::setFontSize(float size) {
    TTFConfig c = config_;
    c.fontSize = size;
    setTTFConfig(c);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    if (color == style_.textColor) return;
    style_.textColor = color;
    // Colour does not affect measuring, so the layout and content size stay.
    textureDirty_ = true;
}

void Label::enableOutline(const Color4B& color, int size) {
    style_.outlineColor = color;
    const int width = size >= 0 ? size : config_.outlineSize;
    // Stored in the description too, so a later setFontSize, which applies config_ again, keeps
    // this width.
    config_.outlineSize = width;
    style_.outlineSize = std::max(0, width);
    relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    style_.shadow = true;
    style_.shadowColor = color;
    style_.shadowOffset = {offset.width, offset.height};
    style_.shadowBlur = std::max(0, blurRadius);
    textureDirty_ = true;
}

void Label::disableEffect() {
    style_.shadow = false;
    style_.outlineSize = 0;
    // Without this, the next setFontSize would bring the outline back from config_.
    config_.outlineSize = 0;
    relayout();
}

void Label::setAlignment(TextHAlignment hAlign) {
    setAlignment(hAlign, style_.vAlign);
}

void Label::setAlignment(TextHAlignment hAlign, TextVAlignment vAlign) {
    if (hAlign == style_.hAlign && vAlign == style_.vAlign) return;
    style_.hAlign = hAlign;
    style_.vAlign = vAlign;
    textureDirty_ = true;
}

void Label::setMaxLineWidth(float width) {
    style_.maxLineWidth = std::max(0.f, width);
    relayout();
}

void Label::setDimensions(float width, float height) {
    style_.dimensions = {std::max(0.f, width), std::max(0.f, height)};
    relayout();
}

void Label::enableWrap(bool enable) {
    if (enable == style_.wrap) return;
    style_.wrap = enable;
    relayout();
}

// Measures now so the content size is right straight away, but leaves rendering to getTexture:
// several changes before a draw cost several layouts and one picture.
void Label::relayout() {
    layout_ = TextRasterizer::layout(text_, style_);
    setContentSize(layout_.boxSize);
    textureDirty_ = true;
}

Label::~Label() {
    LabelAtlas::release(slot_);
}

Texture2D* Label::getTexture() {
    if (!textureDirty_) return slot_ ? slot_.page.get() : texture_.get();
    // Cleared before rendering, so a text that yields no picture is not tried again on each call,
    // only after the next change.
    textureDirty_ = false;
    quadDirty_ = true;
    // The old place is given back only once the new one is taken, so a changed text never lands where the
    // old one is still queued for drawing this frame.
    LabelAtlas::Slot old = std::move(slot_);
    // Moving a Slot copies its plain numbers, so the whole slot is reset.
    slot_ = {};
    texture_ = nullptr;
    TextImage image;
    if (TextRasterizer::render(layout_, style_, image)) {
        // The picture may reach past the text box: a box starting at (3, 2) inside it puts the
        // picture's corner at (-3, -2) in node space.
        imageOrigin_ = Vec2{0, 0} - image.boxOrigin;
        imageSize_ = {float(image.width), float(image.height)};
        slot_ = LabelAtlas::place(layout_, style_, image);
        if (!slot_) {
            texture_ = Texture2D::createFromPixels(image.width, image.height, image.rgba.data(), true);
            // Once on the GPU the text is rendered again when its pixels are wanted, not kept.
            texture_->setPixelSource([layout = layout_, style = style_](std::vector<uint8_t>& pixels) {
                // Works from captured copies, so it does not depend on the label still existing or
                // keeping this text.
                TextImage again;
                if (!TextRasterizer::render(layout, style, again)) return false;
                pixels = std::move(again.rgba);
                return true;
            });
        }
    }
    LabelAtlas::release(old);
    return slot_ ? slot_.page.get() : texture_.get();
}

Rect Label::getTextureRect() {
    // Called first because it may render, which changes slot_ and imageSize_.
    if (!getTexture()) return {};
    if (slot_) return {float(slot_.x), float(slot_.y), float(slot_.width), float(slot_.height)};
    return {0, 0, imageSize_.width, imageSize_.height};
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    quadDirty_ = true;
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    quadDirty_ = true;
}

void Label::rebuildQuad() {
    quadDirty_ = false;
    const float w = imageSize_.width, h = imageSize_.height;
    const float x0 = imageOrigin_.x, y0 = imageOrigin_.y;
    // Texture coordinates of the text's place: all of its own texture, or its rectangle on a page.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (slot_) {
        const float side = float(LabelAtlas::kSide);
        u0 = float(slot_.x) / side, v0 = float(slot_.y) / side;
        u1 = float(slot_.x + slot_.width) / side, v1 = float(slot_.y + slot_.height) / side;
    }
    const uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    // Premultiplies with rounding: 3 at alpha 128 gives (384 + 127) / 255 = 2, where plain
    // division would give 1.
    const auto pm = [a](uint8_t v) { return uint8_t((unsigned(v) * a + 127) / 255); };
    const uint8_t r = pm(c.r), g = pm(c.g), b = pm(c.b);
    // Picture rows run top first while node y points up, so the bottom corners take v1.
    quad_.bl = {x0, y0, u0, v1, r, g, b, a};
    quad_.br = {x0 + w, y0, u1, v1, r, g, b, a};
    quad_.tl = {x0, y0 + h, u0, v0, r, g, b, a};
    quad_.tr = {x0 + w, y0 + h, u1, v0, r, g, b, a};
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    Texture2D* texture = getTexture();
    if (!texture) return;
    // Tested after getTexture, which sets the flag when the picture has moved or changed size.
    if (quadDirty_) rebuildQuad();
    drawQuads(renderer, world, texture, &quad_, 1, blend_);
}

}  // namespace engine
