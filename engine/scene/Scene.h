#pragma once
// Scene: the root of a screen. Layer: a full-screen container. LayerColor: a
// layer filled with one colour. Layers and scenes take the visible size and
// are placed by their bottom-left corner.

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    /// An empty scene of the visible size.
    static Scene* create();
    bool init() override;
    const char* getTypeName() const override { return "Scene"; }
};

class Layer : public Node {
public:
    /// An empty layer of the visible size.
    static Layer* create();
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }
};

class LayerColor : public Layer {
public:
    /// A layer of the visible size filled with color (straight alpha).
    static LayerColor* create(const Color4B& color);
    /// A layer of width x height filled with color.
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool init(const Color4B& color, float width, float height);
    const char* getTypeName() const override { return "LayerColor"; }
    void draw(Renderer& renderer, const AffineTransform& world) override;
    /// Its rectangle, all of it opaque when drawn at full opacity over what is below.
    bool getDrawnArea(Rect& drawn, Rect& opaque) const override;

    /// Blend function used when drawing (default: premultiplied alpha over).
    void setBlendFunc(const BlendFunc& f) { blend_ = f; }
    const BlendFunc& getBlendFunc() const { return blend_; }

private:
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
