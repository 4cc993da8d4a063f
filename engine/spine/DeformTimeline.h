#pragma once
// Keys the vertices of one vertex attachment on one slot (for one skin):
// each key holds the whole deform (positions for an unweighted attachment,
// bind-position offsets for a weighted one), interpolated with the key's
// curve. It acts only while the slot shows that attachment, or a linked mesh
// that takes its deform.

#include "engine/spine/Timeline.h"

namespace engine::spine {

class VertexAttachment;

class DeformTimeline : public CurveTimeline {
public:
    /// A timeline for attachment on the slot of that index; each key holds attachment.getDeformLength()
    /// floats.
    DeformTimeline(int slot, const VertexAttachment& attachment);
    int getSlot() const { return slot_; }
    const VertexAttachment& getAttachment() const { return *attachment_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int slot_;
    const VertexAttachment* attachment_;
};

}  // namespace engine::spine
