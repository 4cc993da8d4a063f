// Placeholder until the GL renderer lands: drawing requests are dropped.
#include "engine/render/DrawHooks.h"

namespace engine {

void drawColorRect(Renderer&, const AffineTransform&, const Rect&, const Color4B&, const BlendFunc&) {}
void drawQuads(Renderer&, const AffineTransform&, Texture2D*, const Quad*, size_t, const BlendFunc&) {}

}  // namespace engine
