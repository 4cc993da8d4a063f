/*
 * Keeps parsed skeletons alive under a key built from both file names and the scale, and releases
 * those that nothing but the cache refers to. get() stamps an entry with the current cache-use
 * mark, which removeUnusedBefore() compares with its own. The constructor registers the purges
 * with Director and the memory-warning list; they capture this, so the cache has to stay in place
 * for good.
 */
#include "engine/spine/SkeletonDataCache.h"

#include <cstdint>
#include <cstdio>

#include "engine/platform/MemoryWarning.h"
#include "engine/scene/Director.h"

namespace engine::spine {

SkeletonDataCache& SkeletonDataCache::getInstance() {
    static SkeletonDataCache cache;
    return cache;
}

SkeletonDataCache::SkeletonDataCache() {
    Director::addPurgeHandler([this] { removeUnused(); }, [this](uint32_t mark) { removeUnusedBefore(mark); });
    memory::addCache(
        "skeletons", [this] { return memory::Holding{"skeletons", cache_.size(), 0}; },
        [this] {
            const size_t before = cache_.size();
            removeUnusedBefore(UINT32_MAX);
            return memory::Holding{"skeletons", before - cache_.size(), 0};
        });
}

SkeletonData* SkeletonDataCache::get(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    char scaleText[32];
    // Nine significant digits tell any two different floats apart, so near-equal scales do not
    // share an entry.
    std::snprintf(scaleText, sizeof scaleText, "%.9g", scale);
    const std::string key = jsonFile + '\n' + atlasFile + '\n' + scaleText;
    if (auto it = cache_.find(key); it != cache_.end()) {
        it->second.asked = Director::cacheUseMark();
        return it->second.data.get();
    }
    SkeletonData* data = SkeletonData::createFromFiles(jsonFile, atlasFile, scale);
    // A failed load is not stored, so the next request tries again.
    if (data) cache_[key] = {data, Director::cacheUseMark()};
    return data;
}

void SkeletonDataCache::removeUnused() {
    // A count of one is the cache's own RefPtr.
    std::erase_if(cache_, [](auto& entry) { return entry.second.data->getReferenceCount() == 1; });
}

void SkeletonDataCache::removeUnusedBefore(uint32_t mark) {
    std::erase_if(cache_, [mark](auto& entry) {
        return entry.second.asked < mark && entry.second.data->getReferenceCount() == 1;
    });
}

}  // namespace engine::spine
