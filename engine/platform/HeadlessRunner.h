#pragma once
// The headless run loop: a scene on the virtual clock, with touches and
// keys injected between frames exactly as the window loop delivers them.
// Tests of scenes and the automation driver both run on it.
//
//   HeadlessRunner run;               // fresh director state
//   run.start(MyScene::create());
//   run.tap({512, 307});
//   run.advance(3.0);                 // 180 frames of 1/60 s

#include "engine/base/Types.h"

namespace engine {

class Scene;

class HeadlessRunner {
public:
    static constexpr float kFrame = 1.f / 60;

    /// Resets the director (no scene, no actions, no listeners) unless keepState.
    explicit HeadlessRunner(bool keepState = false);
    ~HeadlessRunner();

    /// Makes scene the running scene and steps one frame so it has entered.
    void start(Scene* scene);
    /// Steps n frames of exactly 1/60 s.
    void step(int frames = 1);
    /// Steps whole frames until at least seconds of virtual time have passed (rounded to the nearest frame).
    void advance(double seconds);
    /// Virtual seconds stepped since construction.
    double elapsed() const { return frames_ * double(kFrame); }

    /// Finger id touches design point p.
    void touchDown(int id, const Vec2& p);
    /// Finger id moves to p.
    void touchMove(int id, const Vec2& p);
    /// Finger id lifts at p.
    void touchUp(int id, const Vec2& p);
    /// Finger id's touch is cancelled at p.
    void touchCancel(int id, const Vec2& p);
    /// Down and up at p with one frame between them (finger 0).
    void tap(const Vec2& p);
    /// Down at from, moves in steps frames to to, up at to (finger 0).
    void drag(const Vec2& from, const Vec2& to, int steps = 10);
    /// The back key, as the host reports it.
    void backKey();

private:
    long frames_ = 0;
};

}  // namespace engine
