#pragma once
// A slot of a posed skeleton: the bone it rides on, its current colours, the
// attachment it shows (by name, resolved through the skeleton's skins) and
// the deform that deform timelines keyed for that attachment.

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/spine/Attachment.h"
#include "engine/spine/Bone.h"
#include "engine/spine/SlotData.h"

namespace engine::spine {

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : data_(&data), bone_(&bone) {}

    const SlotData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    Bone& getBone() const { return *bone_; }
    /// The attachment shown, or null.
    const Attachment* getAttachment() const { return attachment_; }
    /// Name of the attachment shown (null = none); points into the skeleton data.
    const std::string* getAttachmentName() const { return attachmentName_; }

    Color4F color{1, 1, 1, 1};
    Color4F darkColor{0, 0, 0, 1};

private:
    friend class Skeleton;
    const SlotData* data_;
    Bone* bone_;
    const std::string* attachmentName_ = nullptr;
    const Attachment* attachment_ = nullptr;

public:
    /// Vertices keyed by deform timelines for the attachment shown (empty = its setup vertices): positions
    /// for an unweighted attachment, offsets of the bind positions for a weighted one. Emptied when the
    /// attachment changes to one that does not share its deform; the storage is kept. Last: most slots
    /// never have one, and what every frame reads stays together before it.
    std::vector<float> deform;
};

}  // namespace engine::spine
