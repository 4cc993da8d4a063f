/*
 * Stores the parts of a loaded skeleton in lists that keep insertion order, each paired with a
 * hash index by name. Parsing is left to SkeletonJson; the add methods fill a list and its index
 * together, and the find methods read only the index. Bones and slots are indexed by position and
 * the other kinds by pointer.
 */
#include "engine/spine/SkeletonData.h"

#include "engine/spine/SkeletonJson.h"

namespace engine::spine {

SkeletonData* SkeletonData::createFromFiles(const std::string& jsonFile, const std::string& atlasFile,
                                            float scale) {
    return SkeletonJson::readFiles(jsonFile, atlasFile, scale);
}

SkeletonData* SkeletonData::createFromJson(const std::string& json, Atlas* atlas, float scale,
                                           const std::string& nameForLogs) {
    return SkeletonJson::read(json, atlas, scale, nameForLogs);
}

namespace {

template <class Map>
typename Map::mapped_type lookup(const Map& index, const std::string& name, typename Map::mapped_type none) {
    // A miss returns the caller's own marker: -1 for positions, null for pointers.
    auto it = index.find(name);
    return it == index.end() ? none : it->second;
}

}  // namespace

void SkeletonData::addBone(BoneData bone) {
    // Must run before the push: the current size is the new bone's position, and the name is still
    // there to read. emplace() ignores a name already present, so a second "arm" at position 5
    // stays in the list but lookups keep giving the first.
    boneIndex_.emplace(bone.name, int(bones_.size()));
    bones_.push_back(std::move(bone));
}

void SkeletonData::addSlot(SlotData slot) {
    slotIndex_.emplace(slot.name, int(slots_.size()));
    slots_.push_back(std::move(slot));
}

void SkeletonData::addSkin(std::unique_ptr<Skin> skin) {
    // The raw pointer is taken before the move empties skin. It stays valid when skins_ grows,
    // since only the owning pointers are relocated, not the skins.
    skinIndex_.emplace(skin->getName(), skin.get());
    skins_.push_back(std::move(skin));
}

void SkeletonData::addEvent(std::unique_ptr<EventData> event) {
    eventIndex_.emplace(event->name, event.get());
    events_.push_back(std::move(event));
}

void SkeletonData::addAnimation(std::unique_ptr<Animation> animation) {
    animationIndex_.emplace(animation->getName(), animation.get());
    animations_.push_back(std::move(animation));
}

const BoneData* SkeletonData::findBone(const std::string& name) const {
    const int i = findBoneIndex(name);
    // Points into the vector, so adding another bone could invalidate it; it is stable once
    // loading has finished.
    return i < 0 ? nullptr : &bones_[size_t(i)];
}

int SkeletonData::findBoneIndex(const std::string& name) const {
    return lookup(boneIndex_, name, -1);
}

const SlotData* SkeletonData::findSlot(const std::string& name) const {
    const int i = findSlotIndex(name);
    return i < 0 ? nullptr : &slots_[size_t(i)];
}

int SkeletonData::findSlotIndex(const std::string& name) const {
    // Skeleton uses this position on its own slots, which it creates in the same order.
    return lookup(slotIndex_, name, -1);
}

const Skin* SkeletonData::findSkin(const std::string& name) const {
    return lookup(skinIndex_, name, nullptr);
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    return lookup(eventIndex_, name, nullptr);
}

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    return lookup(animationIndex_, name, nullptr);
}

}  // namespace engine::spine
