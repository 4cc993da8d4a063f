#pragma once
// Animations by name, so one scene can build an animation and another node
// play it later. Emptied by the director's purge.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/assets/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

class AnimationCache {
public:
    /// The process-wide cache.
    static AnimationCache& getInstance();

    /// Stores animation under name, replacing any animation of that name (null is ignored).
    void addAnimation(Animation* animation, const std::string& name);
    /// The animation of a name; null and one log line naming it when unknown.
    Animation* getAnimation(const std::string& name) const;
    /// Forgets the animation of a name (nodes playing it keep it).
    void removeAnimation(const std::string& name);
    /// Forgets every animation.
    void removeAllAnimations() { animations_.clear(); }
    /// Forgets the animations nothing else holds that were last asked for before mark
    /// (Director::cacheUseMark()).
    void removeUnusedAnimationsBefore(uint32_t mark);
    /// Number of stored animations.
    size_t getAnimationCount() const { return animations_.size(); }

private:
    struct Entry {
        RefPtr<Animation> animation;
        mutable uint32_t asked = 0;  // the cache-use mark of the last time it was asked for
    };
    AnimationCache();
    std::unordered_map<std::string, Entry> animations_;
};

}  // namespace engine
