/*
 * Gives scenes and layers the director's visible size at init, and lets a colour layer fill its
 * content rectangle. LayerColor keeps its fill in the node's own colour and opacity, so drawing
 * and the opaque-area report both use the displayed values.
 */
#include "engine/scene/Scene.h"

#include "engine/render/DrawHooks.h"
#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

bool Scene::init() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorPointForPosition(true);
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

bool Layer::init() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorPointForPosition(true);
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    const Size s = Director::getInstance()->getVisibleSize();
    return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createAutoreleased<LayerColor>(color, width, height);
}

bool LayerColor::init() {
    const Size s = Director::getInstance()->getVisibleSize();
    return init(Color4B{0, 0, 0, 0}, s.width, s.height);
}

bool LayerColor::init(const Color4B& color, float width, float height) {
    // Runs first because it sets the visible size, which would otherwise overwrite the width and
    // height asked for.
    Layer::init();
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    setContentSize({width, height});
    return true;
}

bool LayerColor::getDrawnArea(Rect& drawn, Rect& opaque) const {
    drawn = {0, 0, getContentSize().width, getContentSize().height};
    // Even opacity 254 yields an empty opaque rectangle, while drawn still covers the whole layer.
    const bool solid = getDisplayedOpacity() == 255 && blend_ == BlendFunc::alphaPremultiplied();
    opaque = solid ? drawn : Rect{};
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& world) {
    // The colour is passed with its alpha unmultiplied, unlike the vertex colours Scale9Sprite
    // prepares.
    drawColorRect(renderer, world, Rect{0, 0, getContentSize().width, getContentSize().height},
                  Color4B{getDisplayedColor(), getDisplayedOpacity()}, blend_);
}

}  // namespace engine
