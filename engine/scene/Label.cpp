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
    if (!FileUtils::getInstance().isFileExist(config.fontFilePath))
        log("Label: font file not found: \"%s\"", config.fontFilePath.c_str());
    style_.fontFile = config.fontFilePath;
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
    textureDirty_ = true;
}

void Label::enableOutline(const Color4B& color, int size) {
    style_.outlineColor = color;
    const int width = size >= 0 ? size : config_.outlineSize;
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

void Label::relayout() {
    layout_ = TextRasterizer::layout(text_, style_);
    setContentSize(layout_.boxSize);
    textureDirty_ = true;
}

Texture2D* Label::getTexture() {
    if (!textureDirty_) return texture_.get();
    textureDirty_ = false;
    quadDirty_ = true;
    TextImage image;
    if (!TextRasterizer::render(layout_, style_, image)) {
        texture_ = nullptr;
        return nullptr;
    }
    texture_ = Texture2D::createFromPixels(image.width, image.height, image.rgba.data(), true);
    // Once on the GPU the text is rendered again when its pixels are wanted, not kept.
    texture_->setPixelSource([layout = layout_, style = style_](std::vector<uint8_t>& pixels) {
        TextImage again;
        if (!TextRasterizer::render(layout, style, again)) return false;
        pixels = std::move(again.rgba);
        return true;
    });
    imageOrigin_ = Vec2{0, 0} - image.boxOrigin;
    return texture_.get();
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
    const float w = float(texture_->getPixelsWide()), h = float(texture_->getPixelsHigh());
    const float x0 = imageOrigin_.x, y0 = imageOrigin_.y;
    const uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    const auto pm = [a](uint8_t v) { return uint8_t((unsigned(v) * a + 127) / 255); };
    const uint8_t r = pm(c.r), g = pm(c.g), b = pm(c.b);
    quad_.bl = {x0, y0, 0, 1, r, g, b, a};
    quad_.br = {x0 + w, y0, 1, 1, r, g, b, a};
    quad_.tl = {x0, y0 + h, 0, 0, r, g, b, a};
    quad_.tr = {x0 + w, y0 + h, 1, 0, r, g, b, a};
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    if (!getTexture()) return;
    if (quadDirty_) rebuildQuad();
    drawQuads(renderer, world, texture_.get(), &quad_, 1, blend_);
}

}  // namespace engine
