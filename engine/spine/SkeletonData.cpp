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

const BoneData* SkeletonData::findBone(const std::string& name) const {
    const int i = findBoneIndex(name);
    return i < 0 ? nullptr : &bones_[size_t(i)];
}

int SkeletonData::findBoneIndex(const std::string& name) const {
    for (const BoneData& b : bones_)
        if (b.name == name) return b.index;
    return -1;
}

const SlotData* SkeletonData::findSlot(const std::string& name) const {
    const int i = findSlotIndex(name);
    return i < 0 ? nullptr : &slots_[size_t(i)];
}

int SkeletonData::findSlotIndex(const std::string& name) const {
    for (const SlotData& s : slots_)
        if (s.name == name) return s.index;
    return -1;
}

const Skin* SkeletonData::findSkin(const std::string& name) const {
    for (const auto& s : skins_)
        if (s->getName() == name) return s.get();
    return nullptr;
}

const EventData* SkeletonData::findEvent(const std::string& name) const {
    for (const auto& e : events_)
        if (e->name == name) return e.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const auto& a : animations_)
        if (a->getName() == name) return a.get();
    return nullptr;
}

}  // namespace engine::spine
