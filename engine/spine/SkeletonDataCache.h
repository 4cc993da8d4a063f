#pragma once
// Loaded skeleton data by (json file, atlas file, scale), so every node made
// from the same files shares one parse. Purged with the director's caches.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/spine/SkeletonData.h"

namespace engine::spine {

class SkeletonDataCache {
public:
    static SkeletonDataCache& getInstance();

    /// The data for these files, loaded on first use; null (and a log line) when they cannot be loaded.
    SkeletonData* get(const std::string& jsonFile, const std::string& atlasFile, float scale);
    /// Drops data no skeleton uses any more.
    void removeUnused();
    /// Drops data no skeleton uses that was last asked for before mark (Director::cacheUseMark()).
    void removeUnusedBefore(uint32_t mark);
    void removeAll() { cache_.clear(); }
    /// Number of loaded skeleton data kept.
    size_t getCount() const { return cache_.size(); }

private:
    struct Entry {
        RefPtr<SkeletonData> data;
        uint32_t asked = 0;  // the cache-use mark of the last time it was asked for
    };
    SkeletonDataCache();
    std::unordered_map<std::string, Entry> cache_;
};

}  // namespace engine::spine
