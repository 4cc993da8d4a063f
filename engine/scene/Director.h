#pragma once
// The director owns the running scene, the scheduler and the design
// resolution, and advances one frame per step(). The host (window loop or
// automation driver) calls step() with the frame's dt; drawing is done by a
// render hook the host installs, so the director itself needs no GL.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Scheduler.h"

namespace engine {

class Scene;
class RenderView;

class Director {
public:
    /// The one director.
    static Director* getInstance();

    // --- screen geometry -----------------------------------------------------
    /// Design resolution with the show-all policy: all of it visible, scaled uniformly, bars around it.
    void setDesignResolutionSize(float width, float height);
    const Size& getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    const Size& getWinSize() const { return designSize_; }
    /// Size of the window or surface in pixels.
    void setFrameSize(int width, int height);
    Size getFrameSize() const { return {float(frameWidth_), float(frameHeight_)}; }
    /// The pixel rectangle (x, y from the bottom-left, w, h) where the design area is drawn.
    Rect getViewportRect() const;
    /// Maps a window pixel (origin top-left, y down) to design points (origin bottom-left).
    Vec2 convertWindowToDesign(float px, float py) const;

    /// The surface being drawn on (null before the host or the app made one).
    void setRenderView(RenderView* view);
    RenderView* getRenderView() const;

    // --- scenes ----------------------------------------------------------------
    /// Makes scene the first scene (same as replaceScene when one is running).
    void runWithScene(Scene* scene);
    /// The scene takes over at the start of the next frame; the old one exits and is cleaned up.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    /// Called by a transition when it is done: incoming (already entered) becomes the running scene.
    void finishTransition(Scene* incoming);

    // --- frame loop -------------------------------------------------------------
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    /// Asks the host to stop calling step() (leaving the screen).
    void stopAnimation() { animating_ = false; }
    /// Asks the host to call step() again.
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    /// While paused (the app in the background) no action, update or timer advances and no touch or key
    /// is delivered (main-thread tasks still run).
    void pause() { paused_ = true; }
    /// Lets actions, updates and timers advance again.
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    /// One frame: switch scenes, run main-thread tasks, advance time, draw, release autoreleased objects.
    void step(float dt);
    int64_t getFrameCount() const { return frames_; }
    /// Seconds of frame time stepped so far (pauses included).
    double getClockTime() const { return clock_; }

    /// Installs the drawing of a frame (null = headless, nothing drawn).
    void setRenderHook(std::function<void(Scene* scene)> hook) { renderHook_ = std::move(hook); }
    /// Draws the running scene through the render hook (done by step(); exposed for screenshots).
    void drawScene();

    // --- caches -------------------------------------------------------------------
    /// Empties the frame, animation and texture caches that registered a purge handler.
    void purgeCachedData();
    /// Once the running scene has given way to the next one (its transition over, the old scene gone),
    /// drops every cache entry that nothing uses and that nobody asked for since this call, and gives the
    /// freed heap back to the system. Called just before the next scene is built, it keeps what that scene
    /// asks for while it is built (its own) and releases what only the old one used.
    void purgeCachedDataAfterSceneChange();
    /// Drops every cache entry that nothing uses now.
    void purgeUnusedCachedData();
    /// The present period of cache use: caches stamp an entry with it whenever it is asked for, and an
    /// entry stamped before the period a purge names counts as not asked for since.
    static uint32_t cacheUseMark();
    /// Registers a cache's emptying for purgeCachedData() and, when given, its dropping of the entries
    /// nothing uses that were last asked for before a mark (caches call it once, when they are made).
    static void addPurgeHandler(std::function<void()> handler,
                                std::function<void(uint32_t mark)> dropUnused = nullptr);

    /// The scheduler that drives actions, updates and timers.
    Scheduler& getScheduler() { return *scheduler_; }

    /// Runs fn(dt) every frame after the scheduler (engine services on the frame clock, e.g. virtual
    /// audio). It runs while the director is paused too; services check isPaused() themselves.
    static int addFrameHook(std::function<void(float dt)> fn);
    /// Drops a frame hook (from outside the hooks being run).
    static void removeFrameHook(int id);

    /// Takes the scene graph down: the scenes exit and are cleaned up, every action, timer and listener goes,
    /// waiting main-thread tasks run, the pool is drained. The frame count and clock stay (the process end's
    /// last trace lines keep their time).
    void end();
    /// end(), then back to a fresh state: clock at zero, not paused, default design size (tests).
    void reset();

private:
    Director();
    void applyPendingScene();
    void dropUnusedCachedData(uint32_t mark);

    Size designSize_{1024, 614};
    int frameWidth_ = 1024, frameHeight_ = 614;
    RefPtr<Scene> running_, next_;
    RefPtr<Ref> view_;
    bool nextIsTransitionResult_ = false;
    bool purgeAfterSceneChange_ = false;
    uint32_t purgeMark_ = 0;
    std::unique_ptr<Scheduler> scheduler_;
    double animationInterval_ = 1.0 / 60;
    bool animating_ = true;
    bool paused_ = false;
    bool displayStats_ = false;
    int64_t frames_ = 0;
    double clock_ = 0;
    std::function<void(Scene*)> renderHook_;
};

}  // namespace engine
