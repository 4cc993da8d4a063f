#pragma once
// Timelines that key the whole skeleton: the draw order of its slots, and
// the events an animation fires.

#include <vector>

#include "engine/spine/Event.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {

/// Keys a permutation of the slots (held until the next key); an empty key restores the setup order.
class DrawOrderTimeline : public Timeline {
public:
    /// Appends a key: order[i] is the index of the slot drawn i-th (empty = setup order).
    void addFrame(float time, std::vector<int> order);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    const std::vector<int>& getOrder(int frame) const { return orders_[size_t(frame)]; }
    int getFrameCount() const { return int(times_.size()); }

private:
    std::vector<float> times_;
    std::vector<std::vector<int>> orders_;
};

/// Fires the events keyed between the previous and the current time.
class EventTimeline : public Timeline {
public:
    /// Appends an event (keys come in time order).
    void addEvent(const Event& event);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;
    float getDuration() const override { return events_.empty() ? 0 : events_.back().getTime(); }
    const std::vector<Event>& getEvents() const { return events_; }

private:
    std::vector<Event> events_;
};

}  // namespace engine::spine
