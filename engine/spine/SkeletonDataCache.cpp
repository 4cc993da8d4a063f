/*
 * Keeps one shared skeleton per pair of paths and scale, and lets the director's purge drop the
 * unused ones.
 */
#include "engine/spine/SkeletonDataCache.h"

#include <cstdio>

#include "engine/scene/Director.h"

namespace engine::spine {

SkeletonDataCache& SkeletonDataCache::getInstance() {
    static SkeletonDataCache cache;
    return cache;
}

SkeletonDataCache::SkeletonDataCache() {
    Director::addPurgeHandler([this] { removeUnused(); });
}

SkeletonData* SkeletonDataCache::get(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    char scaleText[32];
    // Nine significant digits tell any two finite floats apart, so nearby scales never share a
    // key.
    std::snprintf(scaleText, sizeof scaleText, "%.9g", scale);
    const std::string key = jsonFile + '\n' + atlasFile + '\n' + scaleText;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
    SkeletonData* data = SkeletonData::createFromFiles(jsonFile, atlasFile, scale);
    if (data) cache_[key] = data;
    return data;
}

void SkeletonDataCache::removeUnused() {
    // A count of 1 means only the map's reference is left.
    std::erase_if(cache_, [](auto& entry) { return entry.second->getReferenceCount() == 1; });
}

}  // namespace engine::spine
