/*
 * Appends keys to three parallel arrays, where key i owns the stride_ floats starting at i *
 * stride_.
 */
#include "engine/spine/Timeline.h"

namespace engine::spine {

void CurveTimeline::addFrame(float time, const float* values, const Curve& curve) {
    times_.push_back(time);
    values_.insert(values_.end(), values, values + stride_);
    curves_.push_back(curve);
}

}  // namespace engine::spine
