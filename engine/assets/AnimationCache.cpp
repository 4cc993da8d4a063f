/*
 * Keeps a reference to each named animation in one shared instance until it is replaced, removed
 * or purged.
 */
#include "engine/assets/AnimationCache.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace engine {

AnimationCache& AnimationCache::getInstance() {
    static AnimationCache cache;
    return cache;
}

AnimationCache::AnimationCache() {
    // Capturing this is valid because the private constructor leaves the static in getInstance as
    // the one instance.
    Director::addPurgeHandler([this] { removeAllAnimations(); });
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    animations_[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    // The caller borrows this pointer and must retain it to outlast a removal.
    if (it != animations_.end()) return it->second.get();
    log("AnimationCache: unknown animation \"%s\"", name.c_str());
    return nullptr;
}

void AnimationCache::removeAnimation(const std::string& name) {
    animations_.erase(name);
}

}  // namespace engine
