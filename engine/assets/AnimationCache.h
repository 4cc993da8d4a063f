#pragma once
// Animations by name, so one scene can build an animation and another node
// play it later. Emptied by the director's purge.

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
    /// Number of stored animations.
    size_t getAnimationCount() const { return animations_.size(); }

private:
    AnimationCache();
    std::unordered_map<std::string, RefPtr<Animation>> animations_;
};

}  // namespace engine
