#pragma once
// A posed instance of skeleton data: bones, slots, constraints, draw order
// and the active skin. Animations write local poses; updateWorldTransform()
// turns them into world transforms (skeleton space, y up, degrees
// counter-clockwise), applying the constraints on the way.
//
// The update order is worked out when the skeleton is made and when its skin
// changes: constraints in ascending `order` (whatever their kind); before
// each, the bones it reads (target, constrained bones and their parents) are
// updated; after it, the constrained bones' descendants are updated again
// (the constraint moved them); bones no constraint touches follow in file
// order. A bone or constraint only a skin uses takes part while that skin is
// worn. A physics constraint moves its one bone like the others move theirs;
// the time it simulates is what update() gave since the last world update.

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/spine/Bone.h"
#include "engine/spine/Constraints.h"
#include "engine/spine/PhysicsConstraint.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/Slot.h"

namespace engine::spine {

class Skeleton {
public:
    /// A skeleton in the setup pose of data (retained), world transforms computed.
    explicit Skeleton(SkeletonData* data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData& getData() const { return *data_; }
    std::vector<Bone>& getBones() { return bones_; }
    const std::vector<Bone>& getBones() const { return bones_; }
    std::vector<Slot>& getSlots() { return slots_; }
    const std::vector<Slot>& getSlots() const { return slots_; }
    /// Slots in drawing order, back to front.
    std::vector<Slot*>& getDrawOrder() { return drawOrder_; }
    const std::vector<Slot*>& getDrawOrder() const { return drawOrder_; }
    Bone* getRootBone() { return bones_.empty() ? nullptr : &bones_[0]; }
    /// The bone of a name, or null.
    Bone* findBone(const std::string& name);
    /// The slot of a name, or null.
    Slot* findSlot(const std::string& name);

    /// Time passes for the physics constraints: the next updateWorldTransform() simulates delta more seconds
    /// (deltas add up until then). Without it a world update re-poses without moving time.
    void update(float delta) { physicsDelta_ += delta; }
    /// The skeleton's own space was carried through the world by (x, y) since the last world update (its node
    /// moved): physics bones lag behind as behind a change of x/y, and a move past a constraint's limit
    /// places them.
    void physicsTranslate(float x, float y) {
        for (PhysicsConstraint& c : physics_) c.translate(x, y);
    }
    /// The same for a turn by degrees (counter-clockwise) about (x, y) of the skeleton's space.
    void physicsRotate(float x, float y, float degrees) {
        for (PhysicsConstraint& c : physics_) c.rotate(x, y, degrees);
    }
    /// Bones and constraints in the update order (see above).
    void updateWorldTransform();
    std::vector<IkConstraint>& getIkConstraints() { return ik_; }
    std::vector<TransformConstraint>& getTransformConstraints() { return transform_; }
    std::vector<PathConstraint>& getPathConstraints() { return path_; }
    std::vector<PhysicsConstraint>& getPhysicsConstraints() { return physics_; }
    /// Every physics constraint's motion back to rest: the bones start again from where the animation puts
    /// them (for a skeleton shown anew, or placed somewhere else on purpose).
    void resetPhysics();
    /// One step of the update order: a bone's world transform or a constraint.
    struct Update {
        enum class Kind : unsigned char { Bone, Ik, Transform, Path, Physics } kind;
        int index;
    };
    const std::vector<Update>& getUpdateOrder() const { return updates_; }
    /// Bones, constraints, slot colours, setup attachments and draw order back to the setup pose. Physics
    /// constraints get their setup values back but keep their motion (each frame starts from the setup
    /// pose): resetPhysics() stops it.
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    /// Switches the active skin ("" = none: only the default skin). Shown attachments are looked up
    /// again by name in the new skin; false (and nothing changes) when no skin has that name.
    bool setSkin(const std::string& name);
    const Skin* getSkin() const { return skin_; }
    /// The attachment named key for a slot: active skin first, then the default skin; null if neither has it.
    const Attachment* getAttachment(int slot, const std::string& key) const;
    /// Shows an attachment on a slot by name; an empty name hides it. False if the slot or name is unknown.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    /// Shows the attachment keyed name (a string owned by the skeleton data), or none for null.
    void setSlotAttachment(int slot, const std::string* name);
    /// Shows one frame of the sequence of the attachment the slot shows (a frame shares the attachment's
    /// name and deform keys, so neither changes).
    void showSequenceFrame(int slot, const Attachment* frame) { slots_[size_t(slot)].attachment_ = frame; }

    /// Axis-aligned bounds (skeleton space) of every drawn attachment's geometry in the current pose:
    /// region quads and mesh vertices after deform and weights; clipping does not shrink them, and bounding
    /// boxes, points and paths are not drawn. Empty rect when nothing is drawn.
    Rect computeBounds() const;

    /// Skeleton placement and flip (negative scale) applied at the root.
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
    Color4F color{1, 1, 1, 1};

private:
    /// Works out which bones and constraints are active and the update order.
    void updateCache();
    void sortBone(Bone& bone);
    void sortPathAttachmentBones(const Skin* skin, int slot);
    /// Marks the descendants of a bone for another update later in the order.
    void resetChildren(const Bone& bone);
    /// Shows attachment (named by name, which the data owns) on a slot; a deform the new attachment does
    /// not share is dropped.
    void showAttachment(Slot& slot, const std::string* name, const Attachment* attachment);

    RefPtr<SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<Slot*> drawOrder_;
    std::vector<IkConstraint> ik_;
    std::vector<TransformConstraint> transform_;
    std::vector<PathConstraint> path_;
    std::vector<PhysicsConstraint> physics_;
    float physicsDelta_ = 0;
    std::vector<Update> updates_;
    bool bonesOnly_ = true;
    std::vector<std::vector<int>> children_;  // bone index -> its children's indices
    const Skin* skin_ = nullptr;
    mutable std::vector<float> scratch_;  // world vertices while measuring
};

}  // namespace engine::spine
