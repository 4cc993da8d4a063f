/*
 * Derives the animation's time and completion from track time, and returns a used entry to its
 * defaults.
 */
#include "engine/spine/TrackEntry.h"

#include <algorithm>
#include <cmath>

#include "engine/spine/Animation.h"

namespace engine::spine {

float TrackEntry::getAnimationTime() const {
    const float duration = animation_ ? animation_->getDuration() : 0;
    // Track time 2.5 over a duration of 1 gives 0.5. The zero check matters because fmod by zero
    // yields NaN.
    if (loop_) return duration > 0 ? std::fmod(trackTime_, duration) : 0;
    return std::min(trackTime_, duration);
}

bool TrackEntry::isComplete() const {
    return animation_ && trackTime_ >= animation_->getDuration();
}

void TrackEntry::setListener(AnimationStateListener listener) {
    listener_ = listener ? std::make_shared<const AnimationStateListener>(std::move(listener)) : nullptr;
}

void TrackEntry::reset() {
    // Moved out first, since the assignment below would discard the vector's storage.
    std::vector<int> hints = std::move(keyHints_);
    *this = TrackEntry();
    keyHints_ = std::move(hints);
}

}  // namespace engine::spine
