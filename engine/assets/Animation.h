#pragma once
// A frame-by-frame animation: sprite frames, each shown for a number of
// delay units, a delay per unit, a loop count (or forever) and whether the
// sprite gets its original frame back when the animation ends. The Animate
// action plays it; the AnimationCache keeps named ones.

#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// One frame of an animation and how many delay units it lasts.
class AnimationFrame : public Ref {
public:
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits);
    bool init(SpriteFrame* frame, float delayUnits);

    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    float getDelayUnits() const { return delayUnits_; }
    AnimationFrame() = default;

private:
    RefPtr<SpriteFrame> frame_;
    float delayUnits_ = 1;
};

class Animation : public Ref {
public:
    /// Loop count that never ends.
    static constexpr int kLoopForever = -1;

    static Animation* create();
    /// Frames shown delayPerUnit seconds each; null entries (frames a lookup did not find) are skipped.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             int loops = 1);
    bool init() { return true; }

    /// Appends a frame lasting one delay unit (null is ignored).
    void addSpriteFrame(SpriteFrame* frame);
    /// Appends a frame lasting delayUnits units (null, or units not above zero, are ignored).
    void addSpriteFrame(SpriteFrame* frame, float delayUnits);
    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return frames_; }

    /// Seconds per delay unit.
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds > 0 ? seconds : 0; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    float getTotalDelayUnits() const { return totalUnits_; }
    /// Seconds of one loop.
    float getDuration() const { return totalUnits_ * delayPerUnit_; }

    /// Number of loops (1 or more), or kLoopForever for any negative value; 0 counts as 1.
    void setLoops(int loops) { loops_ = loops < 0 ? kLoopForever : (loops == 0 ? 1 : loops); }
    int getLoops() const { return loops_; }
    bool isForever() const { return loops_ == kLoopForever; }

    /// When set, the sprite shows the frame it had before the animation once the animation ends or stops.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

    /// A copy sharing the frames.
    Animation* clone() const;

    Animation() = default;

private:
    std::vector<RefPtr<AnimationFrame>> frames_;
    float totalUnits_ = 0;
    float delayPerUnit_ = 0;
    int loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

}  // namespace engine
