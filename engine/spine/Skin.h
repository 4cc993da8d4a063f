#pragma once
// A named set of attachments, keyed by slot and attachment name, and the
// bones and constraints that only skeletons wearing it use. Skeletons look a
// name up in their active skin first, then in the default skin.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/spine/Attachment.h"
#include "engine/spine/RegionAttachment.h"

namespace engine::spine {

class Skin {
public:
    explicit Skin(std::string name) : name_(std::move(name)) {}

    const std::string& getName() const { return name_; }
    /// Stores an attachment for a slot under a key (replacing one of the same key).
    Attachment* addAttachment(int slot, const std::string& key, std::unique_ptr<Attachment> a);
    /// The attachment stored for slot under key, of any kind, or null.
    const Attachment* findAttachment(int slot, const std::string& key) const;
    Attachment* findAttachment(int slot, const std::string& key);
    /// The region attachment stored for slot under key, or null (also when that key holds another kind).
    const RegionAttachment* getAttachment(int slot, const std::string& key) const;
    /// Calls fn(slot, key, attachment) for every attachment.
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (size_t s = 0; s < slots_.size(); ++s)
            for (const auto& [key, a] : slots_[s]) fn(int(s), key, static_cast<const Attachment&>(*a));
    }

    /// Indices of the bones and constraints (of each kind) that are active only while this skin is worn.
    std::vector<int> bones, ikConstraints, transformConstraints, pathConstraints, physicsConstraints;

private:
    std::string name_;
    std::vector<std::unordered_map<std::string, std::unique_ptr<Attachment>>> slots_;
};

}  // namespace engine::spine
