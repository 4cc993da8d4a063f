#include "engine/spine/Timeline.h"

#include <algorithm>
#include <cmath>

namespace engine::spine {

int findFrame(const std::vector<float>& times, float time, int* keyHint) {
    const int count = int(times.size());
    if (keyHint) {
        // Key i is the answer exactly when times[i] <= time < times[i + 1] (or i is the last key), the same
        // index the search below returns; anything else (time went back, looped, or skipped keys) searches.
        for (int i = std::max(*keyHint, 0), end = std::min(*keyHint + 2, count); i < end; ++i) {
            if (!(times[size_t(i)] <= time)) break;
            if (i + 1 == count || time < times[size_t(i) + 1]) return *keyHint = i;
        }
    }
    auto it = std::upper_bound(times.begin(), times.end(), time);
    const int found = int(it - times.begin()) - 1;
    if (keyHint) *keyHint = found;
    return found;
}

float wrapDegrees(float degrees) {
    return degrees - 360.f * std::round(degrees / 360.f);
}

void CurveTimeline::addFrame(float time, const float* values, const Curve& curve) {
    times_.push_back(time);
    values_.insert(values_.end(), values, values + stride_);
    curves_.push_back(curve);
}

bool CurveTimeline::sample(float time, float* out, int* keyHint) const {
    if (times_.empty() || time < times_.front()) return false;
    const int last = int(times_.size()) - 1;
    const int i = findFrame(times_, time, keyHint);
    const float* v0 = &values_[size_t(i) * size_t(stride_)];
    if (i >= last) {
        std::copy(v0, v0 + stride_, out);
        return true;
    }
    const float* v1 = v0 + stride_;
    const float span = times_[size_t(i) + 1] - times_[size_t(i)];
    const float p = curves_[size_t(i)].apply(span > 0 ? (time - times_[size_t(i)]) / span : 1.f);
    for (int k = 0; k < stride_; ++k) {
        const float delta = (k == 0 && angular_) ? wrapDegrees(v1[k] - v0[k]) : v1[k] - v0[k];
        out[k] = v0[k] + delta * p;
    }
    return true;
}

}  // namespace engine::spine
