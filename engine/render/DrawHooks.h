#pragma once
// The few drawing entry points that scene nodes call. The GL renderer
// implements them; without a renderer (headless runs) nothing is drawn.

#include "engine/base/AffineTransform.h"
#include "engine/base/Types.h"

namespace engine {

class Renderer;

/// Queues a solid rectangle (in node space) for drawing.
void drawColorRect(Renderer& renderer, const AffineTransform& world, const Rect& rect, const Color4B& color,
                   const BlendFunc& blend);

}  // namespace engine
