#pragma once
// Loaded skeleton data by (json file, atlas file, scale), so every node made
// from the same files shares one parse. Purged with the director's caches.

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
    void removeAll() { cache_.clear(); }

private:
    SkeletonDataCache();
    std::unordered_map<std::string, RefPtr<SkeletonData>> cache_;
};

}  // namespace engine::spine
