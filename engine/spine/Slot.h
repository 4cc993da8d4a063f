#pragma once
// A slot of a posed skeleton: the bone it rides on, its current colours and
// the attachment it shows (by name, resolved through the skeleton's skins).

#include <string>

#include "engine/base/Types.h"
#include "engine/spine/Bone.h"
#include "engine/spine/RegionAttachment.h"
#include "engine/spine/SlotData.h"

namespace engine::spine {

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : data_(&data), bone_(&bone) {}

    const SlotData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    Bone& getBone() const { return *bone_; }
    /// The attachment shown, or null.
    const RegionAttachment* getAttachment() const { return attachment_; }
    /// Name of the attachment shown (null = none); points into the skeleton data.
    const std::string* getAttachmentName() const { return attachmentName_; }

    Color4F color{1, 1, 1, 1};
    Color4F darkColor{0, 0, 0, 1};

private:
    friend class Skeleton;
    const SlotData* data_;
    Bone* bone_;
    const std::string* attachmentName_ = nullptr;
    const RegionAttachment* attachment_ = nullptr;
};

}  // namespace engine::spine
