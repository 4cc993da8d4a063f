/*
 * Steps the director by hand in fixed frames and passes touches and the back key straight to the
 * event dispatcher. Both are process-wide, so a runner owns nothing but its frame count. The
 * single touch and key calls do not step a frame; tap and drag do so after each event they send.
 */
#include "engine/platform/HeadlessRunner.h"

#include <cmath>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

HeadlessRunner::HeadlessRunner(bool keepState) {
    if (!keepState) Director::getInstance()->reset();
}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::start(Scene* scene) {
    Director::getInstance()->runWithScene(scene);
    step(1);
}

void HeadlessRunner::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        Director::getInstance()->step(kFrame);
        ++frames_;
    }
}

void HeadlessRunner::advance(double seconds) {
    // At 60 frames a second, 0.03 s is 1.8 frames and gives 2, while 0.005 s is 0.3 and gives
    // none.
    step(int(std::lround(seconds / kFrame)));
}

void HeadlessRunner::touchDown(int id, const Vec2& p) {
    EventDispatcher::instance().dispatchTouchBegan(id, p);
}
void HeadlessRunner::touchMove(int id, const Vec2& p) {
    EventDispatcher::instance().dispatchTouchMoved(id, p);
}
void HeadlessRunner::touchUp(int id, const Vec2& p) {
    EventDispatcher::instance().dispatchTouchEnded(id, p);
}
void HeadlessRunner::touchCancel(int id, const Vec2& p) {
    EventDispatcher::instance().dispatchTouchCancelled(id, p);
}

void HeadlessRunner::tap(const Vec2& p) {
    touchDown(0, p);
    step(1);
    touchUp(0, p);
    step(1);
}

void HeadlessRunner::drag(const Vec2& from, const Vec2& to, int steps) {
    touchDown(0, from);
    step(1);
    for (int i = 1; i <= steps; ++i) {
        // The last move lands on to. With 10 steps the drag takes 12 frames, counting those after
        // down and up.
        touchMove(0, from + (to - from) * (float(i) / steps));
        step(1);
    }
    touchUp(0, to);
    step(1);
}

void HeadlessRunner::backKey() {
    EventDispatcher::instance().dispatchBackKeyReleased();
}

}  // namespace engine
