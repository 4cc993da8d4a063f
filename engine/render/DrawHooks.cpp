// The drawing entry points forward to the renderer's batcher.
#include "engine/render/DrawHooks.h"

#include "engine/render/Renderer.h"

namespace engine {

// The colour comes in straight and the renderer premultiplies it, unlike the vertex colours of the
// calls below: red 255 at alpha 128 becomes (255 * 128 + 127) / 255 = 128.
void drawColorRect(Renderer& renderer, const AffineTransform& world, const Rect& rect, const Color4B& color,
                   const BlendFunc& blend) {
    renderer.drawColorRect(world, rect, color, blend);
}

void drawQuads(Renderer& renderer, const AffineTransform& world, Texture2D* texture, const Quad* quads,
               size_t count, const BlendFunc& blend) {
    renderer.drawQuads(world, texture, quads, count, blend);
}

// Indices left over after the last whole triangle are dropped (7 indices draw 2 triangles), and an
// index at or past vertexCount is taken as vertex 0.
void drawTriangles(Renderer& renderer, const AffineTransform& world, Texture2D* texture,
                   const QuadVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                   const BlendFunc& blend) {
    renderer.drawTriangles(world, texture, vertices, vertexCount, indices, indexCount, blend);
}

void drawTwoColorTriangles(Renderer& renderer, const AffineTransform& world, Texture2D* texture,
                           const TwoColorVertex* vertices, size_t vertexCount, const uint16_t* indices,
                           size_t indexCount, const BlendFunc& blend) {
    renderer.drawTwoColorTriangles(world, texture, vertices, vertexCount, indices, indexCount, blend);
}

bool isDrawingMask(const Renderer& renderer) {
    return renderer.isDrawingMask();
}

uint32_t cullPassOf(const Renderer& renderer) {
    return renderer.getCullPass();
}

// Only the cull pass's dimmer node has an effect: the dimming factor goes back to 1 for what is
// drawn after it.
void passHidden(Renderer& renderer, const Node* node) {
    renderer.passHidden(node);
}

}  // namespace engine
