/*
 * Poses the draw order and collects fired events for a whole skeleton. Draw order is a held state
 * looked up by key, while events depend on the span between two times, so only they use lastTime.
 */
#include "engine/spine/SkeletonTimelines.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {

void DrawOrderTimeline::addFrame(float time, std::vector<int> order) {
    times_.push_back(time);
    orders_.push_back(std::move(order));
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                              int* keyHint) const {
    if (times_.empty() || time < times_.front()) return;
    // The early return above keeps findFrame from giving -1 here.
    const std::vector<int>& order = orders_[size_t(findFrame(times_, time, keyHint))];
    std::vector<Slot*>& drawOrder = skeleton.getDrawOrder();
    std::vector<Slot>& slots = skeleton.getSlots();
    if (order.empty()) {
        for (size_t i = 0; i < slots.size(); ++i) drawOrder[i] = &slots[i];
        return;
    }
    // Entries index slots directly, so each must be a valid slot index; only the lengths are
    // checked.
    for (size_t i = 0; i < order.size() && i < drawOrder.size(); ++i) drawOrder[i] = &slots[size_t(order[i])];
}

void EventTimeline::addEvent(const Event& event) {
    events_.push_back(event);
}

void EventTimeline::apply(Skeleton&, float lastTime, float time, std::vector<const Event*>* fired, float,
                          int*) const {
    if (!fired || events_.empty()) return;
    // A loop from 0.9 to 0.1 scans twice, past 0.9 and then up to 0.1, so late events come first.
    // The pointers refer into events_.
    forPassedTime(lastTime, time, [&](float from, float to) {
        for (const Event& e : events_)
            if (e.getTime() > from && e.getTime() <= to) fired->push_back(&e);
    });
}

}  // namespace engine::spine
