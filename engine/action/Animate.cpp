/*
 * Turns elapsed time into a frame index and gives the sprite a new frame only when that index
 * changes. init lays out when each frame of a loop starts, startWithTarget saves the old frame if
 * asked to and shows the first, and update passes a time to showFrameAt for the lookup. stop puts
 * the saved frame back and forgets the sprite.
 */
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        log("Animate: no animation given");
        return nullptr;
    }
    return createAutoreleased<Animate>(animation);
}

bool Animate::init(Animation* animation) {
    if (!animation) return false;
    animation_ = animation;
    starts_.clear();
    // Delays of 1, 2 and 1 units at 0.1 s give starts 0, 0.1 and 0.3 and a loop of 0.4 s. The
    // starts must ascend for the binary search in showFrameAt.
    double at = 0;
    const double unit = animation->getDelayPerUnit();
    for (const auto& frame : animation->getFrames()) {
        starts_.push_back(at);
        at += double(frame->getDelayUnits()) * unit;
    }
    loopDuration_ = at;
    // An endless animation takes one loop as its duration; isDone keeps it from ending there.
    const double total = animation->isForever() ? loopDuration_ : loopDuration_ * animation->getLoops();
    return initWithDuration(float(total));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (!sprite_) log("Animate: target is not a sprite; nothing is shown");
    original_.reset();
    hadOriginal_ = false;
    if (sprite_ && animation_->getRestoreOriginalFrame()) {
        original_ = sprite_->getSpriteFrame();
        hadOriginal_ = true;
    }
    // -1 equals no frame index, so a rerun sets its first frame even if it ended on that one.
    current_ = -1;
    showFrameAt(0);
}

void Animate::stop() {
    // The flag is separate from original_, so a saved null frame is put back too.
    if (sprite_ && hadOriginal_) sprite_->setSpriteFrame(original_.get());
    sprite_ = nullptr;
    original_.reset();
    hadOriginal_ = false;
    ActionInterval::stop();
}

bool Animate::isDone() const {
    return !animation_->isForever() && ActionInterval::isDone();
}

void Animate::stepPrecise(double dt) {
    // The base turns elapsed time into a float t; frame switches read the exact elapsed time instead.
    timeDriven_ = true;
    ActionInterval::stepPrecise(dt);
    timeDriven_ = false;
}

void Animate::update(float t) {
    showFrameAt(timeDriven_ ? elapsed_ : double(t) * duration_);
}

void Animate::showFrameAt(double time) {
    const auto& frames = animation_->getFrames();
    if (!sprite_ || frames.empty()) return;
    int index = int(frames.size()) - 1;
    const bool finished = !animation_->isForever() && time + kTimeEpsilon >= duration_;
    if (!finished && loopDuration_ > 0) {
        // With those starts, time 0.95 is in loop 2 at 0.15, so upper_bound finds 0.3 and the
        // index is 1. A negative time from an easing stays in loop 0 and clamps to frame 0.
        const double loop = std::max(0.0, std::floor((time + kTimeEpsilon) / loopDuration_));
        const double within = time - loop * loopDuration_ + kTimeEpsilon;
        index = int(std::upper_bound(starts_.begin(), starts_.end(), within) - starts_.begin()) - 1;
        index = std::clamp(index, 0, int(frames.size()) - 1);
    }
    if (index == current_) return;
    current_ = index;
    sprite_->setSpriteFrame(frames[size_t(index)]->getSpriteFrame());
}

Animate* Animate::clone() const {
    return create(animation_->clone());
}

Animate* Animate::reverse() const {
    Animation* reversed = Animation::create();
    const auto& frames = animation_->getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        reversed->addSpriteFrame((*it)->getSpriteFrame(), (*it)->getDelayUnits());
    reversed->setDelayPerUnit(animation_->getDelayPerUnit());
    reversed->setLoops(animation_->getLoops());
    reversed->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(reversed);
}

}  // namespace engine
