#pragma once
// A named set of attachments, keyed by slot and attachment name. Skeletons
// look a name up in their active skin first, then in the default skin.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/spine/RegionAttachment.h"

namespace engine::spine {

class Skin {
public:
    explicit Skin(std::string name) : name_(std::move(name)) {}

    const std::string& getName() const { return name_; }
    /// Stores an attachment for a slot under a key (replacing one of the same key).
    RegionAttachment* addAttachment(int slot, const std::string& key, std::unique_ptr<RegionAttachment> a);
    /// The attachment stored for slot under key, or null.
    const RegionAttachment* getAttachment(int slot, const std::string& key) const;
    /// Calls fn(slot, key, attachment) for every attachment.
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (size_t s = 0; s < slots_.size(); ++s)
            for (const auto& [key, a] : slots_[s]) fn(int(s), key, *a);
    }

private:
    std::string name_;
    std::vector<std::unordered_map<std::string, std::unique_ptr<RegionAttachment>>> slots_;
};

}  // namespace engine::spine
