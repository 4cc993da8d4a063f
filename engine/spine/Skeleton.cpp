/*
 * Flattens the bones and active constraints of a skeleton into one list of updates and replays it
 * to get world transforms. updateCache() builds the list from the skin and the constraint orders,
 * so it has to run again after skin_ changes; updateWorldTransform() just walks it. The sorted_
 * flag links the helpers: sortBone() sets it when a bone is queued, resetChildren() clears it when
 * a constraint makes that result stale. A slot holds an attachment name and what it resolved to,
 * and showAttachment() decides whether its deform survives a change.
 */
#include "engine/spine/Skeleton.h"

#include <algorithm>
#include <limits>

#include "engine/spine/MeshAttachment.h"
#include "engine/spine/VertexAttachment.h"

namespace engine::spine {

Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    // Children and slots hold on to elements of bones_, so the vector must not reallocate while it
    // fills. Parents have to come before their children in the data, since a parent's address is
    // taken here.
    bones_.reserve(data->getBones().size());
    for (const BoneData& b : data->getBones())
        bones_.emplace_back(b, b.parent >= 0 ? &bones_[size_t(b.parent)] : nullptr);
    slots_.reserve(data->getSlots().size());
    for (const SlotData& s : data->getSlots()) slots_.emplace_back(s, bones_[size_t(s.bone)]);
    drawOrder_.resize(slots_.size());
    for (const IkConstraintData& c : data->getIkConstraints()) ik_.emplace_back(c);
    for (const TransformConstraintData& c : data->getTransformConstraints()) transform_.emplace_back(c);
    for (const PathConstraintData& c : data->getPathConstraints()) path_.emplace_back(c);
    for (const PhysicsConstraintData& c : data->getPhysicsConstraints()) physics_.emplace_back(c);
    children_.resize(bones_.size());
    for (const BoneData& b : data->getBones())
        if (b.parent >= 0) children_[size_t(b.parent)].push_back(b.index);
    // Needs children_ and the constraint lists complete; the world update below needs the order
    // this makes.
    updateCache();
    setToSetupPose();
    updateWorldTransform();
}

// Queues a bone after its ancestors by climbing to the first one already sorted. Inactive bones
// are marked sorted beforehand, so they are never queued.
void Skeleton::sortBone(Bone& bone) {
    if (bone.sorted_) return;
    if (Bone* parent = bone.getParent()) sortBone(*parent);
    updates_.push_back({Update::Kind::Bone, bone.getData().index});
    bone.sorted_ = true;
}

// Clears the flags so that a later sortBone() queues the descendants again; a bone can therefore
// appear in updates_ more than once. With a chain 0, 1, 2 and a constraint that moves 1 and
// targets 2, the order becomes 0, 1, 2, constraint, 2.
void Skeleton::resetChildren(const Bone& bone) {
    for (int child : children_[size_t(bone.getData().index)]) {
        Bone& c = bones_[size_t(child)];
        // An unsorted bone's descendants are unsorted too; inactive bones stay out.
        if (!c.sorted_ || !c.active) continue;
        c.sorted_ = false;
        resetChildren(c);
    }
}

// Covers every path the skin has for the slot, not just the one shown, because changing an
// attachment does not rebuild the order.
void Skeleton::sortPathAttachmentBones(const Skin* skin, int slot) {
    if (!skin) return;
    skin->forEach([&](int s, const std::string&, const Attachment& a) {
        if (s != slot || a.getType() != AttachmentType::Path) return;
        const auto& path = static_cast<const PathAttachment&>(a);
        // The list is runs of a count followed by that many bone indices: {2, 4, 7, 1, 4} reads as
        // bones 4 and 7, then bone 4. An empty list sorts nothing.
        for (size_t i = 0; i < path.bones.size();) {
            const int n = path.bones[i++];
            for (int k = 0; k < n; ++k, ++i) sortBone(bones_[size_t(path.bones[i])]);
        }
    });
}

void Skeleton::updateCache() {
    updates_.clear();
    // Whatever is not skin-required always takes part. The rest needs the active skin to list it;
    // the default skin is not consulted.
    auto worn = [&](bool required, const std::vector<int> Skin::*list, int index) {
        if (!required) return true;
        if (!skin_) return false;
        const std::vector<int>& l = skin_->*list;
        return std::find(l.begin(), l.end(), index) != l.end();
    };
    for (Bone& b : bones_) {
        // Parents come first in bones_, so the parent's flag is already decided and one inactive
        // bone switches off its whole subtree.
        b.active = worn(b.getData().skinRequired, &Skin::bones, b.getData().index) &&
                   (!b.getParent() || b.getParent()->active);
        b.sorted_ = !b.active;  // an inactive bone is never updated
    }
    // Every constraint in ascending order, kinds mixed; equal orders keep the kinds' file order.
    struct Item {
        int order;
        Update::Kind kind;
        int index;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < ik_.size(); ++i) items.push_back({ik_[i].getData().order, Update::Kind::Ik, int(i)});
    for (size_t i = 0; i < transform_.size(); ++i)
        items.push_back({transform_[i].getData().order, Update::Kind::Transform, int(i)});
    for (size_t i = 0; i < path_.size(); ++i)
        items.push_back({path_[i].getData().order, Update::Kind::Path, int(i)});
    for (size_t i = 0; i < physics_.size(); ++i)
        items.push_back({physics_[i].getData().order, Update::Kind::Physics, int(i)});
    // Stability matters for ties: a path of order 1, a physics constraint of order 2 and an IK
    // constraint of order 2 run as path, IK, physics, because IK items were added first.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    for (const Item& item : items) {
        const ConstraintData* data;
        bool* active;
        const std::vector<int> Skin::*list;
        Bone* target = nullptr;  // physics reads only its own bone
        switch (item.kind) {
            case Update::Kind::Ik:
                data = &ik_[size_t(item.index)].getData();
                active = &ik_[size_t(item.index)].active;
                list = &Skin::ikConstraints;
                target = &bones_[size_t(data->target)];
                break;
            case Update::Kind::Transform:
                data = &transform_[size_t(item.index)].getData();
                active = &transform_[size_t(item.index)].active;
                list = &Skin::transformConstraints;
                target = &bones_[size_t(data->target)];
                break;
            case Update::Kind::Path:
                data = &path_[size_t(item.index)].getData();
                active = &path_[size_t(item.index)].active;
                list = &Skin::pathConstraints;
                // For a path constraint the target is a slot index, not a bone index.
                target = &slots_[size_t(data->target)].getBone();
                break;
            default:
                data = &physics_[size_t(item.index)].getData();
                active = &physics_[size_t(item.index)].active;
                list = &Skin::physicsConstraints;
                break;
        }
        // Read before it is overwritten, to tell a constraint that comes back from one that stayed
        // active and keeps its motion.
        const bool was = *active;
        *active = worn(data->skinRequired, list, item.index) && (!target || target->active);
        // A single inactive bone among the constrained ones turns the whole constraint off.
        for (int b : data->bones) *active = *active && bones_[size_t(b)].active;
        if (!*active) continue;
        // A physics bone back with its skin starts from rest where it is shown, not from where it was left.
        if (!was && item.kind == Update::Kind::Physics) physics_[size_t(item.index)].reset();
        // What the constraint reads is up to date before it: the target (a path's weighting bones too)
        // and the constrained bones with their parents.
        if (item.kind == Update::Kind::Path) {
            // Both skins are searched because getAttachment() falls back to the default one.
            sortPathAttachmentBones(skin_, data->target);
            sortPathAttachmentBones(data_->getDefaultSkin(), data->target);
        }
        if (target) sortBone(*target);
        for (int b : data->bones) sortBone(bones_[size_t(b)]);
        updates_.push_back({item.kind, item.index});
        // What hangs below the constrained bones moves with them: updated again after the constraint.
        for (int b : data->bones) resetChildren(bones_[size_t(b)]);
        // Has to follow the whole reset loop. If bones 1 and 2 are both constrained and 2 is a
        // child of 1, resetting below 1 also clears 2, which would queue 2 again after the
        // constraint that has just placed it.
        for (int b : data->bones) bones_[size_t(b)].sorted_ = true;
    }
    // Picks up bones no constraint needed and those left unsorted by resetChildren().
    for (Bone& b : bones_) sortBone(b);
    bonesOnly_ = std::all_of(updates_.begin(), updates_.end(),
                             [](const Update& u) { return u.kind == Update::Kind::Bone; });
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
    if (bonesOnly_) {
        // No constraint is active: the order is the file's, and nothing reads the applied pose.
        for (Bone& b : bones_)
            if (b.active) b.computeWorldFromLocal(*this);
        // Time given while no constraint runs is dropped, so it does not pile up for a later
        // update.
        physicsDelta_ = 0;
        return;
    }
    for (const Update& u : updates_) {
        switch (u.kind) {
            case Update::Kind::Bone:
                bones_[size_t(u.index)].updateWorldTransform(*this);
                break;
            case Update::Kind::Ik:
                ik_[size_t(u.index)].apply(*this);
                break;
            case Update::Kind::Transform:
                transform_[size_t(u.index)].apply(*this);
                break;
            case Update::Kind::Path:
                path_[size_t(u.index)].apply(*this);
                break;
            case Update::Kind::Physics:
                physics_[size_t(u.index)].update(*this, physicsDelta_);
                break;
        }
    }
    // Cleared after the loop so that each physics constraint gets the full delta; a second call
    // without update() then passes 0.
    physicsDelta_ = 0;
}

void Skeleton::resetPhysics() {
    for (PhysicsConstraint& c : physics_) c.reset();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) b.setToSetupPose();
    for (IkConstraint& c : ik_) c.setToSetupPose();
    for (TransformConstraint& c : transform_) c.setToSetupPose();
    for (PathConstraint& c : path_) c.setToSetupPose();
    for (PhysicsConstraint& c : physics_) c.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const SlotData& data = slot.getData();
        slot.color = data.color;
        slot.darkColor = data.darkColor;
        // Must be done here: setSlotAttachment() returns early when the slot already has the setup
        // name and would leave the deform in place.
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
    // Set before updateCache(), which reads skin_ to decide what is active.
    skin_ = skin;
    updateCache();
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        // Calls showAttachment() directly, as setSlotAttachment() would return early on the
        // unchanged name. A name the new skin lacks stays on the slot with no attachment, so a
        // later skin that has it shows it again.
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

// Keeps the deform only when the old and new attachments share a deform source. Going from a mesh
// to a region clears it, as does any change to or from nothing.
void Skeleton::showAttachment(Slot& slot, const std::string* name, const Attachment* attachment) {
    if (attachment != slot.attachment_) {
        auto source = [](const Attachment* a) -> const VertexAttachment* {
            if (!a || a->getType() == AttachmentType::Region || a->getType() == AttachmentType::Point)
                return nullptr;
            // The cast relies on every type other than Region and Point being a VertexAttachment;
            // a new type without vertices has to be excluded above.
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
        // An unknown name leaves the slot as it was, whereas setSlotAttachment() stores the name
        // and shows nothing.
        if (!a) return false;
        showAttachment(slots_[i], &a->key, a);
        return true;
    }
    return false;
}

void Skeleton::setSlotAttachment(int index, const std::string* name) {
    Slot& slot = slots_[size_t(index)];
    if (name == slot.attachmentName_) return;
    // Equal text in another string only swaps the pointer; attachment and deform stay. No lookup
    // is needed, since setSkin() resolves names again when the skin changes.
    if (name && slot.attachmentName_ && *name == *slot.attachmentName_) {
        slot.attachmentName_ = name;
        return;
    }
    showAttachment(slot, name, name ? getAttachment(index, *name) : nullptr);
}

Rect Skeleton::computeBounds() const {
    // Starting from the opposite extremes lets the first point set all four bounds.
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
        if (!a || !slot->getBone().active) continue;
        if (a->getType() == AttachmentType::Region) {
            const float* corners = static_cast<const RegionAttachment*>(a)->getLocalCorners();
            // All four corners count, since a rotated or flipped bone can put any of them
            // outermost.
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = slot->getBone().localToWorld({corners[k * 2], corners[k * 2 + 1]});
                add(p.x, p.y);
            }
        } else if (a->getType() == AttachmentType::Mesh) {
            const auto* mesh = static_cast<const MeshAttachment*>(a);
            // The buffer is shared by calls on this skeleton, so they must not overlap.
            scratch_.resize(size_t(mesh->getVertexCount()) * 2);
            mesh->computeWorldVertices(*this, *slot, scratch_.data());
            for (size_t i = 0; i + 1 < scratch_.size(); i += 2) add(scratch_[i], scratch_[i + 1]);
        }
    }
    // Without a point the bounds are still inverted and would give a negative size.
    if (!any) return {};
    // Points spanning (-10, 5) to (30, 25) give {-10, 5, 40, 20}.
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine::spine
