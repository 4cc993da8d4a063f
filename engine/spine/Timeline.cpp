/*
 * Appends keys to flat arrays that sample later indexes by stride and curve channel count.
 */
#include "engine/spine/Timeline.h"

namespace engine::spine {

void CurveTimeline::addFrame(float time, const float* values, const Curve& curve) {
    times_.push_back(time);
    values_.insert(values_.end(), values, values + stride_);
    // Adds one curve, so this overload fits only a channel count of 1; otherwise later keys would
    // read the wrong curves.
    curves_.push_back(curve);
    hasBumps_ = hasBumps_ || curve.isBump();
}

void CurveTimeline::addFrame(float time, const float* values, const Curve* curves) {
    times_.push_back(time);
    values_.insert(values_.end(), values, values + stride_);
    curves_.insert(curves_.end(), curves, curves + curveChannels_);
    for (int k = 0; k < curveChannels_; ++k) hasBumps_ = hasBumps_ || curves[k].isBump();
}

}  // namespace engine::spine
