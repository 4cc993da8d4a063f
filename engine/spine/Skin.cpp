/*
 * Stores and looks up a skin's attachments in one map per slot, which owns them; lookups return
 * borrowed pointers, null for a slot or key not held.
 */
#include "engine/spine/Skin.h"

namespace engine::spine {

Attachment* Skin::addAttachment(int slot, const std::string& key, std::unique_ptr<Attachment> a) {
    if (slot < 0) return nullptr;
    if (size_t(slot) >= slots_.size()) slots_.resize(size_t(slot) + 1);
    // Replacing a key destroys its old attachment, so earlier pointers to it dangle. Pass no null
    // attachment: forEach dereferences each entry.
    auto& stored = slots_[size_t(slot)][key];
    stored = std::move(a);
    return stored.get();
}

Attachment* Skin::findAttachment(int slot, const std::string& key) {
    if (slot < 0 || size_t(slot) >= slots_.size()) return nullptr;
    auto& map = slots_[size_t(slot)];
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

const Attachment* Skin::findAttachment(int slot, const std::string& key) const {
    return const_cast<Skin*>(this)->findAttachment(slot, key);
}

const RegionAttachment* Skin::getAttachment(int slot, const std::string& key) const {
    const Attachment* a = findAttachment(slot, key);
    // The type check makes the downcast valid.
    return a && a->getType() == AttachmentType::Region ? static_cast<const RegionAttachment*>(a) : nullptr;
}

}  // namespace engine::spine
