#pragma once
// Attachments made of vertices placed on bones: an unweighted one has its
// vertices in the slot bone's space; a weighted one gives each vertex as a
// list of (bone, bind position, weight), and its world position is the sum
// over those bones of weight × the bone's world transform of the bind
// position. A slot's deform (keyed by deform timelines) replaces the setup
// positions (unweighted) or offsets the bind positions (weighted).

#include <cstdint>
#include <vector>

#include "engine/spine/Attachment.h"

namespace engine::spine {

class Skeleton;
class Slot;

class VertexAttachment : public Attachment {
public:
    using Attachment::Attachment;

    bool isWeighted() const { return !bones.empty(); }
    int getVertexCount() const { return vertexCount; }
    /// Floats in a deform of this attachment: 2 per vertex, or 2 per (vertex, bone) entry when weighted.
    int getDeformLength() const { return bones.empty() ? vertexCount * 2 : int(vertices.size() / 3 * 2); }
    /// The attachment whose deform keys move this one: itself, or the parent of a linked mesh that shares
    /// its parent's deform.
    const VertexAttachment* getDeformSource() const { return deformSource_ ? deformSource_ : this; }
    void setDeformSource(const VertexAttachment* source) { deformSource_ = source == this ? nullptr : source; }

    /// Skeleton-space x, y of every vertex into out (2 × vertex count floats), with the slot's deform when
    /// it has one of the right length.
    void computeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const;

    /// Weighted: for each vertex, the bone count, then that many bone indices. Empty when unweighted.
    std::vector<int> bones;
    /// Unweighted: x, y per vertex (bone space). Weighted: bind x, bind y and weight per bone entry.
    std::vector<float> vertices;
    int vertexCount = 0;
    Color4F color{1, 1, 1, 1};

private:
    const VertexAttachment* deformSource_ = nullptr;
};

/// A polygon that games test points against (never drawn).
class BoundingBoxAttachment : public VertexAttachment {
public:
    BoundingBoxAttachment() : VertexAttachment(AttachmentType::BoundingBox) {}
};

/// A polygon that clips every triangle drawn from its slot up to and including the end slot.
class ClippingAttachment : public VertexAttachment {
public:
    ClippingAttachment() : VertexAttachment(AttachmentType::Clipping) {}
    /// Index of the last slot clipped (-1: to the end of the draw order).
    int endSlot = -1;
};

/// A chain of cubic Bézier curves (vertices: in-handle, point, out-handle per point) that path
/// constraints move bones along (never drawn).
class PathAttachment : public VertexAttachment {
public:
    PathAttachment() : VertexAttachment(AttachmentType::Path) {}
    /// Arc length at the end of each curve, cumulative, as the editor measured it.
    std::vector<float> lengths;
    bool closed = false;
    bool constantSpeed = true;
};

}  // namespace engine::spine
