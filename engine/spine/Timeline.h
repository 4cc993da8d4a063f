#pragma once
// A timeline keys one property of a skeleton over time. Applying it at a
// time poses that property; `alpha` < 1 blends from the current pose towards
// the keyed value (used while one animation mixes into the next).
//
// Before the first key a timeline leaves the pose alone (the frame starts
// from the setup pose, or from what lower tracks set); after the last key it
// holds the last value.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/spine/Curve.h"

namespace engine::spine {

class Event;
class Skeleton;

/// Angle difference wrapped into [-180, 180].
inline float wrapDegrees(float degrees) {
    return degrees - 360.f * std::round(degrees / 360.f);
}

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
    /// Appends a key whose channels ease each on their own curve: curves holds getCurveChannels() curves.
    void addFrame(float time, const float* values, const Curve* curves);
    /// How many curves each key holds (1, the default: one for every value); the values past the last curve
    /// follow it. Set before the first key. A bump (between equal values) gives its value's departure
    /// rather than a fraction.
    void setCurveChannels(int channels) { curveChannels_ = channels; }
    int getCurveChannels() const { return curveChannels_; }
    int getFrameCount() const { return int(times_.size()); }
    int getStride() const { return stride_; }
    const std::vector<float>& getTimes() const { return times_; }
    const std::vector<float>& getValues() const { return values_; }
    const std::vector<Curve>& getCurves() const { return curves_; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }

protected:
    /// stride floats per key.
    explicit CurveTimeline(int stride) : stride_(stride) {}
    /// Writes the interpolated values at time to out; false before the first key. keyHint as findFrame's.
    /// Stride is the timeline's own stride, given as a constant so the copying loop unrolls; Angular: the
    /// first value interpolates the short way round.
    template <int Stride, bool Angular>
    bool sample(float time, float* out, int* keyHint) const;

private:
    /// The values between keys v0 and v1 at time fraction `fraction` of the segment into out. p is the
    /// fraction of the change made (after a bump, the departure itself); values past the last curve follow
    /// its fraction, or move linearly after a bump, which has none. Bumps: whether any curve may be one (the
    /// timelines without any skip those checks).
    template <int Stride, bool Angular, bool Bumps>
    static void interpolate(const float* v0, const float* v1, const Curve* curves, int channels, float fraction,
                      float* out) {
        float p = curves[0].apply(fraction);
        bool bump = Bumps && curves[0].isBump();
        for (int k = 0; k < Stride; ++k) {
            if (k > 0 && k < channels) {
                p = curves[k].apply(fraction);
                if (Bumps) bump = curves[k].isBump();
            } else if (Bumps && bump && k >= channels) {
                bump = false;
                p = fraction;
            }
            const float delta = (Angular && k == 0) ? wrapDegrees(v1[k] - v0[k]) : v1[k] - v0[k];
            out[k] = (Bumps && bump) ? v0[k] + p : v0[k] + delta * p;
        }
    }

    /// The same for the timelines with bumps, kept out of line so that the common path stays small enough to
    /// inline.
    template <int Stride, bool Angular>
    __attribute__((noinline, cold)) static void interpolateWithBumps(const float* v0, const float* v1,
                                                                     const Curve* curves, int channels,
                                                                     float fraction, float* out) {
        interpolate<Stride, Angular, true>(v0, v1, curves, channels, fraction, out);
    }

    int stride_;
    int curveChannels_ = 1;
    bool hasBumps_ = false;
    std::vector<float> times_;
    std::vector<float> values_;
    std::vector<Curve> curves_;
};

/// Index of the last key at or before time (times sorted; -1 before times[0]). With keyHint (the index this
/// returned last time, or -1) it first tries that key and the next one, which is where time moving forward
/// frame by frame lands, and searches only when neither holds time; keyHint is then set to the result.
inline int findFrame(const std::vector<float>& times, float time, int* keyHint = nullptr) {
    const int count = int(times.size());
    if (keyHint) {
        // Key i is the answer exactly when times[i] <= time < times[i + 1] (or i is the last key), the same
        // index the search below returns; anything else (time went back, looped, or skipped keys) searches.
        // Once times[i] <= time holds, time is no NaN, so failing time < times[i + 1] means times[i + 1] <=
        // time.
        const int i = *keyHint;
        if (i >= 0 && i < count && times[size_t(i)] <= time) {
            if (i + 1 == count || time < times[size_t(i) + 1]) return i;
            if (i + 2 == count || time < times[size_t(i) + 2]) return *keyHint = i + 1;
        }
    }
    const int found = int(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    if (keyHint) *keyHint = found;
    return found;
}

/// Calls fire(from, to) for the spans of animation time that passed going from lastTime to time: keys at t
/// with from < t <= to are passed. lastTime > time means the animation looped: the rest of the previous
/// pass, then the start of this one (a key at 0 included); lastTime < 0 includes a key at 0 too.
template <class Fire>
void forPassedTime(float lastTime, float time, Fire&& fire) {
    if (lastTime > time) {
        fire(lastTime, std::numeric_limits<float>::max());
        lastTime = -1;
    }
    fire(lastTime, time);
}

// Inlined into each timeline's apply, which is called for every keyed property of every skeleton each
// frame: the call would cost more than the common case's work.
template <int Stride, bool Angular>
inline __attribute__((always_inline)) bool CurveTimeline::sample(float time, float* out, int* keyHint) const {
    assert(Stride == stride_);
    const int count = int(times_.size());
    if (count == 0 || time < times_[0]) return false;
    const int i = findFrame(times_, time, keyHint);
    const float* v0 = values_.data() + size_t(i) * Stride;
    if (i + 1 >= count) {
        std::copy(v0, v0 + Stride, out);
        return true;
    }
    const float* v1 = v0 + Stride;
    const float span = times_[size_t(i) + 1] - times_[size_t(i)];
    const float fraction = span > 0 ? (time - times_[size_t(i)]) / span : 1.f;
    const Curve* curves = curves_.data() + size_t(i) * size_t(curveChannels_);
    if (hasBumps_)
        interpolateWithBumps<Stride, Angular>(v0, v1, curves, curveChannels_, fraction, out);
    else
        interpolate<Stride, Angular, false>(v0, v1, curves, curveChannels_, fraction, out);
    return true;
}

}  // namespace engine::spine
