#pragma once
// A timeline keys one property of a skeleton over time. Applying it at a
// time poses that property; `alpha` < 1 blends from the current pose towards
// the keyed value (used while one animation mixes into the next).
//
// Before the first key a timeline leaves the pose alone (the frame starts
// from the setup pose, or from what lower tracks set); after the last key it
// holds the last value.

#include <vector>

#include "engine/spine/Curve.h"

namespace engine::spine {

class Event;
class Skeleton;

class Timeline {
public:
    virtual ~Timeline() = default;
    /// Poses the skeleton at time. Event timelines append the events keyed in (lastTime, time] to events
    /// (when not null); lastTime > time means the animation looped, lastTime < 0 includes a key at 0.
    /// keyHint (may be null) is the caller's own memory of the key this timeline found last for it (-1 at
    /// first): the timeline is shared by every skeleton of its data, so the hint lives with each player.
    virtual void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
                       float alpha, int* keyHint) const = 0;
    /// Time of the last key.
    virtual float getDuration() const = 0;
};

/// Keys of a fixed number of floats each, with a curve per segment.
class CurveTimeline : public Timeline {
public:
    /// Appends a key (keys come in time order); values holds getStride() floats.
    void addFrame(float time, const float* values, const Curve& curve);
    int getFrameCount() const { return int(times_.size()); }
    int getStride() const { return stride_; }
    const std::vector<float>& getTimes() const { return times_; }
    const std::vector<float>& getValues() const { return values_; }
    const std::vector<Curve>& getCurves() const { return curves_; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }

protected:
    /// stride floats per key; angular: the first value interpolates the short way round.
    CurveTimeline(int stride, bool angular) : stride_(stride), angular_(angular) {}
    /// Writes the interpolated values at time to out; false before the first key. keyHint as findFrame's.
    bool sample(float time, float* out, int* keyHint) const;

private:
    int stride_;
    bool angular_;
    std::vector<float> times_;
    std::vector<float> values_;
    std::vector<Curve> curves_;
};

/// Index of the last key at or before time (times sorted; -1 before times[0]). With keyHint (the index this
/// returned last time, or -1) it first tries that key and the next one, which is where time moving forward
/// frame by frame lands, and searches only when neither holds time; keyHint is then set to the result.
int findFrame(const std::vector<float>& times, float time, int* keyHint = nullptr);
/// Angle difference wrapped into [-180, 180].
float wrapDegrees(float degrees);

}  // namespace engine::spine
