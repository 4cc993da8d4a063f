/*
 * Blends one attachment's keyed vertices into the slot's deform buffer. A call does nothing unless
 * the slot shows that attachment or one taking its deform, and the first key has been reached. The
 * surrounding keys are then interpolated and mixed by alpha into what the buffer already holds, so
 * the order of application matters when alpha is below 1.
 */
#include "engine/spine/DeformTimeline.h"

#include "engine/spine/Skeleton.h"
#include "engine/spine/VertexAttachment.h"

namespace engine::spine {

DeformTimeline::DeformTimeline(int slot, const VertexAttachment& attachment)
    : CurveTimeline(attachment.getDeformLength()), slot_(slot), attachment_(&attachment) {}

void DeformTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                           int* keyHint) const {
    Slot& slot = skeleton.getSlots()[size_t(slot_)];
    const Attachment* shown = slot.getAttachment();
    if (!shown || shown->getType() == AttachmentType::Region || shown->getType() == AttachmentType::Point ||
        static_cast<const VertexAttachment*>(shown)->getDeformSource() != attachment_)
        return;
    const std::vector<float>& times = getTimes();
    if (times.empty() || time < times.front()) return;
    const size_t n = size_t(getStride());
    if (n == 0) return;
    std::vector<float>& deform = slot.deform;
    if (deform.size() != n) {
        // Mixing starts from the setup vertices: positions when unweighted, no offset when weighted.
        if (attachment_->isWeighted())
            deform.assign(n, 0.f);
        else
            deform.assign(attachment_->vertices.begin(), attachment_->vertices.end());
    }
    const int i = findFrame(times, time, keyHint);
    const float* v0 = getValues().data() + size_t(i) * n;
    float p = 0;
    const float* v1 = v0;
    // On the last key v1 stays equal to v0, so the pose holds whatever p is.
    if (size_t(i) + 1 < times.size()) {
        v1 = v0 + n;
        const float span = times[size_t(i) + 1] - times[size_t(i)];
        p = getCurves()[size_t(i)].apply(span > 0 ? (time - times[size_t(i)]) / span : 1.f);
    }
    // With keys 20 and 40, p 0.5 and alpha 0.5, a buffer value of 10 moves halfway to 30, giving
    // 20.
    for (size_t k = 0; k < n; ++k) {
        const float target = v0[k] + (v1[k] - v0[k]) * p;
        deform[k] = alpha >= 1 ? target : deform[k] + (target - deform[k]) * alpha;
    }
}

}  // namespace engine::spine
