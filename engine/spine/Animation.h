#pragma once
// A named set of timelines. Its duration is the latest key time over all of
// them.

#include <memory>
#include <string>
#include <vector>

#include "engine/spine/Timeline.h"

namespace engine::spine {

class Animation {
public:
    explicit Animation(std::string name) : name_(std::move(name)) {}

    const std::string& getName() const { return name_; }
    float getDuration() const { return duration_; }
    /// Adds a timeline and extends the duration to its last key.
    void addTimeline(std::unique_ptr<Timeline> timeline);
    const std::vector<std::unique_ptr<Timeline>>& getTimelines() const { return timelines_; }

    /// Poses the skeleton at time (seconds since the start). With loop the times wrap at the duration,
    /// otherwise they stop at it. lastTime < 0 means the first apply (a key at 0 fires). keyHints, when not
    /// null, holds one key hint per timeline (see Timeline::apply), kept by the caller from apply to apply.
    void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
               float alpha, int* keyHints = nullptr) const;

private:
    std::string name_;
    float duration_ = 0;
    std::vector<std::unique_ptr<Timeline>> timelines_;
};

}  // namespace engine::spine
