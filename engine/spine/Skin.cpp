/*
 * Stores owned attachments in one map per slot index, growing the list on demand when adding and
 * answering null for anything not stored.
 */
#include "engine/spine/Skin.h"

namespace engine::spine {

RegionAttachment* Skin::addAttachment(int slot, const std::string& key, std::unique_ptr<RegionAttachment> a) {
    if (slot < 0) return nullptr;
    if (size_t(slot) >= slots_.size()) slots_.resize(size_t(slot) + 1);
    auto& stored = slots_[size_t(slot)][key];
    // Replacing an entry destroys the old attachment, so pointers to it dangle.
    stored = std::move(a);
    return stored.get();
}

const RegionAttachment* Skin::getAttachment(int slot, const std::string& key) const {
    if (slot < 0 || size_t(slot) >= slots_.size()) return nullptr;
    const auto& map = slots_[size_t(slot)];
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

}  // namespace engine::spine
