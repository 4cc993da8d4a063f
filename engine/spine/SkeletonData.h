#pragma once
// Everything a skeleton file declares, shared by every skeleton made from
// it: bones, slots, skins with their region attachments (bound to an atlas),
// event definitions and animations. Immutable once loaded.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/spine/Animation.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/BoneData.h"
#include "engine/spine/ConstraintData.h"
#include "engine/spine/Event.h"
#include "engine/spine/Skin.h"
#include "engine/spine/SlotData.h"

namespace engine::spine {

class SkeletonData : public Ref {
public:
    /// Loads a skeleton JSON file and its atlas (both resolved through FileUtils), positions and sizes
    /// multiplied by scale; null and a log line naming the file when either is missing or malformed.
    static SkeletonData* createFromFiles(const std::string& jsonFile, const std::string& atlasFile,
                                         float scale);
    /// Parses skeleton JSON text against a loaded atlas; null and a log line on failure.
    static SkeletonData* createFromJson(const std::string& json, Atlas* atlas, float scale,
                                        const std::string& nameForLogs);

    const std::string& getFileName() const { return fileName_; }
    /// The editor version the file was written by ("3.8.99"), or "" when it does not say.
    const std::string& getVersion() const { return version_; }
    const std::string& getHash() const { return hash_; }
    /// Setup-pose bounds the editor stored (information only).
    float getX() const { return x_; }
    float getY() const { return y_; }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    float getFps() const { return fps_; }
    /// What the file holds that this runtime could not use, one entry per kind with its count
    /// ("unknown attachment type foo x2"); empty when everything was used.
    const std::vector<std::string>& getSkipped() const { return skipped_; }

    const std::vector<BoneData>& getBones() const { return bones_; }
    const std::vector<SlotData>& getSlots() const { return slots_; }
    const std::vector<std::unique_ptr<Skin>>& getSkins() const { return skins_; }
    const Skin* getDefaultSkin() const { return defaultSkin_; }
    const std::vector<IkConstraintData>& getIkConstraints() const { return ik_; }
    const std::vector<TransformConstraintData>& getTransformConstraints() const { return transform_; }
    const std::vector<PathConstraintData>& getPathConstraints() const { return path_; }
    const std::vector<PhysicsConstraintData>& getPhysicsConstraints() const { return physics_; }
    const std::vector<std::unique_ptr<EventData>>& getEvents() const { return events_; }
    const std::vector<std::unique_ptr<Animation>>& getAnimations() const { return animations_; }
    Atlas* getAtlas() const { return atlas_.get(); }

    /// The bone of a name, or null; the *Index forms give its index or -1 (likewise below). Looked up in
    /// an index by name, so loading stays linear in the file's size; of two with one name the first counts.
    const BoneData* findBone(const std::string& name) const;
    int findBoneIndex(const std::string& name) const;
    const SlotData* findSlot(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;

private:
    friend class SkeletonJsonReader;
    SkeletonData() = default;
    /// Appends to the lists and their indexes by name (the reader's only way in).
    void addBone(BoneData bone);
    void addSlot(SlotData slot);
    void addSkin(std::unique_ptr<Skin> skin);
    void addEvent(std::unique_ptr<EventData> event);
    void addAnimation(std::unique_ptr<Animation> animation);

    std::string fileName_, version_, hash_;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0, fps_ = 30;
    std::vector<std::string> skipped_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<IkConstraintData> ik_;
    std::vector<TransformConstraintData> transform_;
    std::vector<PathConstraintData> path_;
    std::vector<PhysicsConstraintData> physics_;
    std::vector<std::unique_ptr<Skin>> skins_;
    const Skin* defaultSkin_ = nullptr;
    std::vector<std::unique_ptr<EventData>> events_;
    std::vector<std::unique_ptr<Animation>> animations_;
    RefPtr<Atlas> atlas_;
    std::unordered_map<std::string, int> boneIndex_, slotIndex_;
    std::unordered_map<std::string, const Skin*> skinIndex_;
    std::unordered_map<std::string, const EventData*> eventIndex_;
    std::unordered_map<std::string, const Animation*> animationIndex_;
};

}  // namespace engine::spine
