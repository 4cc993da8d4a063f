/*
 * Shows one of two scenes under a coloured rectangle whose opacity follows the elapsed time.
 * onEnter() starts the incoming scene and turns input off, update() adds up time and reports the
 * end to the director, and onExit() turns input on again and shuts the outgoing scene down.
 * visit() and getOverlayOpacity() switch at the same halfway point, so the scenes swap where the
 * cover is densest.
 */
#include "engine/scene/TransitionFade.h"

#include <algorithm>

#include "engine/input/EventDispatcher.h"
#include "engine/render/DrawHooks.h"
#include "engine/scene/Director.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* incoming, const Color3B& color) {
    return createAutoreleased<TransitionFade>(duration, incoming, color);
}

bool TransitionFade::init(float duration, Scene* incoming, const Color3B& color) {
    if (!incoming) return false;
    Scene::init();
    duration_ = std::max(0.f, duration);
    incoming_ = incoming;
    color_ = color;
    return true;
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    EventDispatcher::instance().setEnabled(false);
    if (!incoming_->isRunning()) incoming_->onEnter();
    scheduleUpdate();
    // A zero duration has nothing to wait for, so it finishes inside onEnter().
    if (duration_ <= 0) update(0);
}

void TransitionFade::update(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // The small tolerance absorbs rounding in the summed frame times; finished_ keeps
    // finishTransition() from being called twice.
    if (elapsed_ + 1e-6 >= duration_) {
        finished_ = true;
        Director::getInstance()->finishTransition(incoming_.get());
    }
}

void TransitionFade::onExit() {
    Scene::onExit();
    EventDispatcher::instance().setEnabled(true);
    if (outgoing_ && outgoing_->isRunning()) outgoing_->onExit();
    if (outgoing_ && outgoing_.get() != this) outgoing_->cleanupRecursively();
    outgoing_.reset();
}

void TransitionFade::cleanup() {
    Scene::cleanup();
    // The incoming scene lives on as the running scene; only the link goes.
    incoming_.reset();
}

uint8_t TransitionFade::getOverlayOpacity() const {
    if (duration_ <= 0) return 0;
    const double half = duration_ / 2;
    // With a duration of 2, elapsed times of 0.5 and 1.5 both give f = 0.5, an opacity of 128.
    const double f = elapsed_ < half ? elapsed_ / half : 1.0 - (elapsed_ - half) / half;
    return static_cast<uint8_t>(std::clamp(f, 0.0, 1.0) * 255 + 0.5);
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    const bool firstHalf = elapsed_ < duration_ / 2;
    Scene* shown = firstHalf ? outgoing_.get() : incoming_.get();
    if (shown && shown != this) shown->visit(renderer, parentToWorld);
    const Size s = getContentSize();
    drawColorRect(renderer, parentToWorld, Rect{0, 0, s.width, s.height},
                  Color4B{color_, getOverlayOpacity()}, BlendFunc::alphaPremultiplied());
}

}  // namespace engine
