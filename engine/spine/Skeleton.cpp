#include "engine/spine/Skeleton.h"

#include <algorithm>
#include <limits>

#include "engine/spine/MeshAttachment.h"

namespace engine::spine {

Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    bones_.reserve(data->getBones().size());
    for (const BoneData& b : data->getBones())
        bones_.emplace_back(b, b.parent >= 0 ? &bones_[size_t(b.parent)] : nullptr);
    slots_.reserve(data->getSlots().size());
    for (const SlotData& s : data->getSlots()) slots_.emplace_back(s, bones_[size_t(s.bone)]);
    drawOrder_.resize(slots_.size());
    setToSetupPose();
    updateWorldTransform();
}

Bone* Skeleton::findBone(const std::string& name) {
    const int i = data_->findBoneIndex(name);
    return i < 0 ? nullptr : &bones_[size_t(i)];
}

Slot* Skeleton::findSlot(const std::string& name) {
    const int i = data_->findSlotIndex(name);
    return i < 0 ? nullptr : &slots_[size_t(i)];
}

void Skeleton::updateWorldTransform() {
    for (Bone& b : bones_) b.updateWorldTransform(*this);
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) b.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const SlotData& data = slot.getData();
        slot.color = data.color;
        slot.darkColor = data.darkColor;
        slot.deform.clear();
        setSlotAttachment(int(i), data.attachmentName.empty() ? nullptr : &data.attachmentName);
        drawOrder_[i] = &slot;
    }
}

bool Skeleton::setSkin(const std::string& name) {
    const Skin* skin = nullptr;
    if (!name.empty()) {
        skin = data_->findSkin(name);
        if (!skin) return false;
    }
    skin_ = skin;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        showAttachment(slot, slot.attachmentName_,
                       slot.attachmentName_ ? getAttachment(int(i), *slot.attachmentName_) : nullptr);
    }
    return true;
}

const Attachment* Skeleton::getAttachment(int slot, const std::string& key) const {
    if (skin_)
        if (const Attachment* a = skin_->findAttachment(slot, key)) return a;
    const Skin* fallback = data_->getDefaultSkin();
    return fallback ? fallback->findAttachment(slot, key) : nullptr;
}

void Skeleton::showAttachment(Slot& slot, const std::string* name, const Attachment* attachment) {
    if (attachment != slot.attachment_) {
        auto source = [](const Attachment* a) -> const VertexAttachment* {
            if (!a || a->getType() == AttachmentType::Region || a->getType() == AttachmentType::Point)
                return nullptr;
            return static_cast<const VertexAttachment*>(a)->getDeformSource();
        };
        if (!source(attachment) || source(attachment) != source(slot.attachment_)) slot.deform.clear();
    }
    slot.attachmentName_ = name;
    slot.attachment_ = attachment;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].getName() != slotName) continue;
        if (attachmentName.empty()) {
            setSlotAttachment(int(i), nullptr);
            return true;
        }
        // The slot keeps a pointer to a name owned by the data: the attachment's own copy of its key.
        const Attachment* a = getAttachment(int(i), attachmentName);
        if (!a) return false;
        showAttachment(slots_[i], &a->key, a);
        return true;
    }
    return false;
}

void Skeleton::setSlotAttachment(int index, const std::string* name) {
    Slot& slot = slots_[size_t(index)];
    if (name == slot.attachmentName_) return;
    if (name && slot.attachmentName_ && *name == *slot.attachmentName_) {
        slot.attachmentName_ = name;
        return;
    }
    showAttachment(slot, name, name ? getAttachment(index, *name) : nullptr);
}

Rect Skeleton::computeBounds() const {
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool any = false;
    auto add = [&](float x, float y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        any = true;
    };
    for (const Slot* slot : drawOrder_) {
        const Attachment* a = slot->getAttachment();
        if (!a) continue;
        if (a->getType() == AttachmentType::Region) {
            const float* corners = static_cast<const RegionAttachment*>(a)->getLocalCorners();
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = slot->getBone().localToWorld({corners[k * 2], corners[k * 2 + 1]});
                add(p.x, p.y);
            }
        } else if (a->getType() == AttachmentType::Mesh) {
            const auto* mesh = static_cast<const MeshAttachment*>(a);
            scratch_.resize(size_t(mesh->getVertexCount()) * 2);
            mesh->computeWorldVertices(*this, *slot, scratch_.data());
            for (size_t i = 0; i + 1 < scratch_.size(); i += 2) add(scratch_[i], scratch_[i + 1]);
        }
    }
    if (!any) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine::spine
