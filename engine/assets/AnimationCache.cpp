/*
 * Keeps animations by name for the whole process and drops them when the director purges. Storing
 * and looking up both stamp an entry with the current cache-use mark, which the partial purge
 * compares with the mark it is given.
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
    Director::addPurgeHandler([this] { removeAllAnimations(); },
                              [this](uint32_t mark) { removeUnusedAnimationsBefore(mark); });
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    animations_[name] = {animation, Director::cacheUseMark()};
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    if (it != animations_.end()) {
        it->second.asked = Director::cacheUseMark();
        return it->second.animation.get();
    }
    log("AnimationCache: unknown animation \"%s\"", name.c_str());
    return nullptr;
}

void AnimationCache::removeAnimation(const std::string& name) {
    animations_.erase(name);
}

void AnimationCache::removeUnusedAnimationsBefore(uint32_t mark) {
    std::erase_if(animations_, [mark](auto& entry) {
        // A count of 1 means the cache is the sole holder. With mark 7, an unheld entry stamped 6
        // goes and one stamped 7 stays.
        return entry.second.asked < mark && entry.second.animation->getReferenceCount() == 1;
    });
}

}  // namespace engine
