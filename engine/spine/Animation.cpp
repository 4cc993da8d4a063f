/*
 * Poses a skeleton by running its timelines over one time span, first wrapped or clamped to the
 * animation's duration.
 */
#include "engine/spine/Animation.h"

#include <algorithm>
#include <cmath>

namespace engine::spine {

void Animation::addTimeline(std::unique_ptr<Timeline> timeline) {
    duration_ = std::max(duration_, timeline->getDuration());
    timelines_.push_back(std::move(timeline));
}

void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop,
                      std::vector<const Event*>* events, float alpha, int* keyHints) const {
    if (loop && duration_ > 0) {
        time = std::fmod(time, duration_);
        // A negative lastTime is kept, as it marks the first apply. With duration 2, the span 1.9
        // to 2.1 becomes 1.9 to 0.1, so after a wrap lastTime can exceed time.
        if (lastTime > 0) lastTime = std::fmod(lastTime, duration_);
    } else {
        time = std::min(time, duration_);
        lastTime = std::min(lastTime, duration_);
    }
    for (size_t i = 0; i < timelines_.size(); ++i)
        timelines_[i]->apply(skeleton, lastTime, time, events, alpha, keyHints ? &keyHints[i] : nullptr);
}

}  // namespace engine::spine
