/*
 * Creates views through the factory the host installed, and hands the design resolution to the
 * director followed by the view's current frame size.
 */
#include "engine/platform/RenderView.h"

#include "engine/scene/Director.h"

namespace engine {
namespace {
// A function-local static exists from its first use, so a factory can be installed even during
// static initialization.
RenderView::Factory& factory() {
    static RenderView::Factory f;
    return f;
}
}  // namespace

RenderView* RenderView::createWithRect(const std::string& title, const Rect& rect) {
    if (!factory()) return nullptr;
    return factory()(title, int(rect.size.width), int(rect.size.height));
}

void RenderView::setFactory(Factory f) {
    factory() = std::move(f);
}

void RenderView::setDesignResolutionSize(float width, float height) {
    Director::getInstance()->setDesignResolutionSize(width, height);
    const Size frame = getFrameSize();
    Director::getInstance()->setFrameSize(int(frame.width), int(frame.height));
}

}  // namespace engine
