#pragma once
// An offscreen canvas the size of a picture: nodes drawn into it between
// begin() and end() stay there across frames until cleared, and the node
// shows the canvas through a sprite, centred on the node's position.
//
//   canvas->begin();               // or beginWithClear(0, 0, 0, 0)
//   canvas->renderNode(cover);     // the node is drawn as if it had no parent
//   canvas->end();
//
// Drawing happens at once on the live renderer, inside or outside the frame's
// draw pass. Headless (no renderer) the calls do nothing and the sizes are
// still right. Content drawn before a renderer existed is not kept.
//
// The canvas lives on the GPU only: when the GL context is lost, so is what
// was drawn. Its owner, which knows what it drew, gives a content restorer
// that draws it again into the new context.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

class RenderTexture : public Node {
public:
    /// A transparent canvas of width x height pixels (= points); null for a size below 1.
    static RenderTexture* create(int width, int height);
    bool init(int width, int height);

    /// Sends what is drawn next into the canvas, until end().
    void begin();
    /// begin(), then clear the whole canvas to the colour (straight alpha, 0..1).
    void beginWithClear(float r, float g, float b, float a);
    /// Back to whatever was being drawn before begin().
    void end();
    /// Sets every pixel to the colour; works inside or outside begin/end.
    void clear(float r, float g, float b, float a);
    /// Draws node and its children into the canvas in the canvas's pixel coordinates; between begin and end.
    void renderNode(Node* node);
    bool isDrawing() const { return depth_ > 0; }

    /// The sprite showing the canvas (a child of this node, anchored at its middle on the node's centre).
    Sprite* getSprite() const { return sprite_.get(); }
    Texture2D* getTexture() const { return texture_.get(); }
    /// The canvas's RGBA8 pixels, premultiplied, first row = top; empty headless or before any drawing.
    std::vector<uint8_t> readPixels() const;
    /// Tells what its owner knows: every pixel of the canvas is opaque now (filled with an opaque picture and
    /// drawn on only with blends that keep it so), so what lies under it on screen is hidden.
    void setOpaque(bool opaque);
    /// Writes the canvas as a PNG; false (with a log line) headless or when the file cannot be written.
    bool saveToFile(const std::string& path) const;
    /// Draws the content again after the GL context was lost and a new one made (the canvas comes back
    /// transparent first). Without one the canvas stays transparent, with a log line.
    void setContentRestorer(std::function<void(RenderTexture* canvas)> restore);

    const char* getTypeName() const override { return "RenderTexture"; }

    RenderTexture() = default;
    ~RenderTexture() override;

private:
    void restoreContent();

    RefPtr<Texture2D> texture_;
    std::function<void(RenderTexture*)> restorer_;
    int restoreListener_ = 0;
    RefPtr<Sprite> sprite_;
    int depth_ = 0;          // nested begin() calls
    bool onTarget_ = false;  // the renderer accepted the canvas as its target
};

}  // namespace engine
