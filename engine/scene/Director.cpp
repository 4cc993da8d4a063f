/*
 * Advances the program one frame at a time and holds what outlives a scene: the running and
 * waiting scenes, the clock and the cache registrations. Scene requests only fill a pending slot;
 * step() applies it first, then runs main-thread tasks, the scheduler, frame hooks, drawing and
 * the pool drain. A deferred cache purge comes last, once no change waits and no fade runs.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Allocator.h"
#include "engine/platform/RenderView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"

namespace engine {
namespace {

// A function-local static is built on first call, so a cache may register however early it is
// made.
std::vector<std::function<void()>>& purgeHandlers() {
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

std::vector<std::function<void(uint32_t)>>& dropUnusedHandlers() {
    static std::vector<std::function<void(uint32_t)>> handlers;
    return handlers;
}

uint32_t g_cacheUseMark = 1;

/// The trace names a scene by its first layer's class, which is what scene code defines.
const char* sceneLabel(Scene* scene) {
    if (!scene) return "";
    const auto& children = scene->getChildren();
    return children.empty() ? scene->getTypeName() : children.front()->getTypeName();
}

std::vector<std::pair<int, std::function<void(float)>>>& frameHooks() {
    static std::vector<std::pair<int, std::function<void(float)>>> hooks;
    return hooks;
}

}  // namespace

int Director::addFrameHook(std::function<void(float)> fn) {
    static int nextId = 1;
    frameHooks().emplace_back(nextId, std::move(fn));
    return nextId++;
}

void Director::removeFrameHook(int id) {
    std::erase_if(frameHooks(), [id](auto& h) { return h.first == id; });
}

Director* Director::getInstance() {
    static Director director;
    return &director;
}

Director::Director() : scheduler_(std::make_unique<Scheduler>()) {
    trace::setClock([this](int64_t& frame, double& seconds) {
        frame = frames_;
        seconds = clock_;
    });
}

void Director::setDesignResolutionSize(float width, float height) {
    designSize_ = {width, height};
}

void Director::setFrameSize(int width, int height) {
    // At least one pixel keeps the viewport scale above zero, which convertWindowToDesign()
    // divides by.
    frameWidth_ = std::max(1, width);
    frameHeight_ = std::max(1, height);
}

Rect Director::getViewportRect() const {
    // The tighter axis decides: a 1024x614 design in a 2048x1536 frame gets min(2, 2.50) = 2, so
    // 2048x1228 pixels with bars of 154 above and below.
    const float scale = std::min(frameWidth_ / designSize_.width, frameHeight_ / designSize_.height);
    const float w = designSize_.width * scale, h = designSize_.height * scale;
    return {(frameWidth_ - w) / 2, (frameHeight_ - h) / 2, w, h};
}

Vec2 Director::convertWindowToDesign(float px, float py) const {
    const Rect vp = getViewportRect();
    const float scale = vp.size.width / designSize_.width;
    // Points in the bars map outside the design area: in a 2048x1536 frame with a 1024x614 design,
    // py = 0 gives (1536 - 154) / 2 = 691.
    const float yUp = frameHeight_ - py;
    return {(px - vp.origin.x) / scale, (yUp - vp.origin.y) / scale};
}

void Director::setRenderView(RenderView* view) {
    view_ = view;
    if (view) {
        const Size frame = view->getFrameSize();
        setFrameSize(int(frame.width), int(frame.height));
    }
}

RenderView* Director::getRenderView() const {
    // The cast holds because setRenderView() is the only writer of view_.
    return static_cast<RenderView*>(view_.get());
}

void Director::runWithScene(Scene* scene) {
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    next_ = scene;
    nextIsTransitionResult_ = false;
}

void Director::finishTransition(Scene* incoming) {
    next_ = incoming;
    nextIsTransitionResult_ = true;
}

void Director::applyPendingScene() {
    if (!next_) return;
    RefPtr<Scene> old = running_;
    // Taken out of next_ before any onExit() or onEnter() runs, so a replaceScene() made from
    // those waits for the next step.
    RefPtr<Scene> incoming = std::move(next_);
    const bool alreadyEntered = nextIsTransitionResult_;
    nextIsTransitionResult_ = false;
    running_ = incoming;
    if (auto* transition = dynamic_cast<TransitionFade*>(incoming.get())) {
        // The old scene keeps running under the fade; the transition ends it.
        transition->setOutgoingScene(old.get());
        transition->onEnter();
        TraceEvent("transition").str("kind", "fade").emit();
        return;
    }
    // After a fade, old is the transition itself, and the incoming scene must not be entered a
    // second time.
    if (old) {
        if (old->isRunning()) old->onExit();
        // Everything of the old screen stops for good.
        old->cleanupRecursively();
    }
    if (!alreadyEntered && !incoming->isRunning()) incoming->onEnter();
    TraceEvent("scene").str("layer", sceneLabel(incoming.get())).str("node", incoming->getTypeName()).emit();
}

void Director::step(float dt) {
    MainThread::markMainThread();
    applyPendingScene();
    MainThread::runPending();
    EventDispatcher::instance().deliverMissedEnds();
    if (!paused_) scheduler_->update(dt);
    clock_ += dt;
    for (size_t i = 0; i < frameHooks().size(); ++i) frameHooks()[i].second(dt);
    ++frames_;
    drawScene();
    AutoreleasePool::current().drain();
    // Checked after the drain, so objects the pool released no longer count as users. A purge
    // requested with no scene change pending by this point runs at once, while the old scene still
    // holds its data.
    if (purgeAfterSceneChange_ && !next_ && !dynamic_cast<TransitionFade*>(running_.get())) {
        purgeAfterSceneChange_ = false;
        dropUnusedCachedData(purgeMark_);
    }
}

void Director::drawScene() {
    if (renderHook_) renderHook_(running_.get());
}

void Director::purgeCachedData() {
    for (auto& handler : purgeHandlers()) handler();
}

void Director::addPurgeHandler(std::function<void()> handler, std::function<void(uint32_t)> dropUnused) {
    purgeHandlers().push_back(std::move(handler));
    if (dropUnused) dropUnusedHandlers().push_back(std::move(dropUnused));
}

uint32_t Director::cacheUseMark() {
    return g_cacheUseMark;
}

void Director::purgeCachedDataAfterSceneChange() {
    // Raising the mark ages every earlier stamp: going from 1 to 2, an entry stamped 1 may be
    // dropped if unused, while one asked for afterwards is stamped 2 and stays.
    purgeMark_ = ++g_cacheUseMark;
    purgeAfterSceneChange_ = true;
}

void Director::purgeUnusedCachedData() {
    dropUnusedCachedData(++g_cacheUseMark);
}

void Director::dropUnusedCachedData(uint32_t mark) {
    // Twice: a sheet, an animation or a skeleton dropped in the first pass may leave its texture unused.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& handler : dropUnusedHandlers()) handler(mark);
    // What was freed lies in the middle of the heap, where the allocator would keep it; it goes back now.
    memory::returnFreedHeap();
}

// Scenes exit while the scheduler and dispatcher still exist. A waiting scene is released without
// being entered.
void Director::end() {
    if (running_) {
        if (running_->isRunning()) running_->onExit();
        running_->cleanupRecursively();
    }
    running_.reset();
    next_.reset();
    scheduler_->getActionManager().removeAllActions();
    EventDispatcher::instance().removeAllEventListeners();
    EventDispatcher::instance().setEnabled(true);
    MainThread::runPending();
    AutoreleasePool::current().drain();
    scheduler_ = std::make_unique<Scheduler>();
    // Drains again for anything autoreleased while the old scheduler was destroyed.
    AutoreleasePool::current().drain();
}

// Frame size, view, render hook and registered handlers keep their values.
void Director::reset() {
    end();
    purgeAfterSceneChange_ = false;
    paused_ = false;
    animating_ = true;
    frames_ = 0;
    clock_ = 0;
    designSize_ = {1024, 614};
}

}  // namespace engine
