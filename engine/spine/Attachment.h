#pragma once
// What a slot can show. Every kind keeps the key it is stored under in its
// skin and its own name; the kinds differ in what they hold: a region (one
// textured rectangle), vertices on bones (meshes, bounding boxes, clipping
// polygons, paths) or a single point.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine::spine {

enum class AttachmentType { Region, Mesh, BoundingBox, Clipping, Path, Point };

class Attachment {
public:
    explicit Attachment(AttachmentType type) : type_(type) {}
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    AttachmentType getType() const { return type_; }

    /// The skin key that slots and attachment timelines use.
    std::string key;
    /// The attachment's own name (defaults to the key).
    std::string name;
    /// A region or mesh with a sequence: the same attachment once per frame of the sequence, each with that
    /// frame's image (empty: no sequence). The attachment itself shows the setup frame; sequence timelines
    /// show the others.
    std::vector<std::unique_ptr<Attachment>> sequence;

private:
    AttachmentType type_;
};

class Bone;

/// A named position and direction on a bone (never drawn): where a game attaches things.
class PointAttachment : public Attachment {
public:
    PointAttachment() : Attachment(AttachmentType::Point) {}
    /// The point in skeleton space for the bone it rides on.
    Vec2 computeWorldPosition(const Bone& bone) const;
    /// Its direction in skeleton space, degrees counter-clockwise.
    float computeWorldRotation(const Bone& bone) const;

    float x = 0, y = 0, rotation = 0;
    Color4F color{1, 1, 1, 1};
};

}  // namespace engine::spine
