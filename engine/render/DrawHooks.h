#pragma once
// The few drawing entry points that scene nodes call. The GL renderer
// implements them; without a renderer (headless runs) nothing is drawn.

#include <cstddef>
#include <cstdint>

#include "engine/base/AffineTransform.h"
#include "engine/base/Types.h"
#include "engine/render/Quad.h"

namespace engine {

class Node;
class Renderer;
class Texture2D;

/// Queues a solid rectangle (in node space) for drawing.
void drawColorRect(Renderer& renderer, const AffineTransform& world, const Rect& rect, const Color4B& color,
                   const BlendFunc& blend);

/// Queues textured quads (node space) for drawing; consecutive calls with the same texture and blend merge
/// into one draw call. Vertex colours are premultiplied by the caller.
void drawQuads(Renderer& renderer, const AffineTransform& world, Texture2D* texture, const Quad* quads,
               size_t count, const BlendFunc& blend);

/// Queues indexed triangles (node-space vertices, premultiplied colours) in the same batches as quads.
void drawTriangles(Renderer& renderer, const AffineTransform& world, Texture2D* texture,
                   const QuadVertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                   const BlendFunc& blend);

/// Queues two-colour (tint black) triangles; they batch only with each other.
void drawTwoColorTriangles(Renderer& renderer, const AffineTransform& world, Texture2D* texture,
                           const TwoColorVertex* vertices, size_t vertexCount, const uint16_t* indices,
                           size_t indexCount, const BlendFunc& blend);

/// True while a clipping node's mask is being drawn (what is drawn marks the stencil, whatever its alpha).
bool isDrawingMask(const Renderer& renderer);

/// The cull pass whose findings apply to what is drawn now (0: none; see engine/scene/CullPass.h).
uint32_t cullPassOf(const Renderer& renderer);
/// A node the cull pass found hidden is reached instead of drawn (the dimming layer ends the dimming).
void passHidden(Renderer& renderer, const Node* node);

}  // namespace engine
