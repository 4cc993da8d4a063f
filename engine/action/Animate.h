#pragma once
// Plays an Animation on a sprite. Frame k of a loop is shown from the first
// step whose elapsed time reaches the sum of the delays before it (within
// kTimeEpsilon), measured in double precision on the scheduler's clock; the
// first frame is shown as soon as the action starts. When the animation asks
// for it, the sprite gets back the frame it had before, once the action ends
// or is stopped. An animation that loops forever never finishes by itself.

#include <vector>

#include "engine/action/Action.h"
#include "engine/assets/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Sprite;

class Animate : public ActionInterval {
public:
    /// Null (with a log line) for a null animation.
    static Animate* create(Animation* animation);
    bool init(Animation* animation);

    Animation* getAnimation() const { return animation_.get(); }
    /// Index (within a loop) of the frame shown last, or -1 before any.
    int getCurrentFrameIndex() const { return current_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    void stepPrecise(double dt) override;
    void update(float t) override;
    Animate* clone() const override;
    /// The same frames in reverse order.
    Animate* reverse() const;

    Animate() = default;

private:
    void showFrameAt(double time);

    RefPtr<Animation> animation_;
    std::vector<double> starts_;  // start of each frame within one loop, seconds
    double loopDuration_ = 0;
    Sprite* sprite_ = nullptr;  // the target as a sprite; null when the target is not one
    RefPtr<SpriteFrame> original_;
    bool hadOriginal_ = false;
    int current_ = -1;
    bool timeDriven_ = false;
};

}  // namespace engine
