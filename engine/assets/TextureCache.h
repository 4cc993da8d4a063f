#pragma once
// Textures by asset name, decoded once. Images are read through FileUtils'
// asset source and decoded from memory, like every other asset. Purged with
// the director's caches, and of what nothing uses on a memory warning.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

namespace engine {

class TextureCache {
public:
    /// The process-wide cache.
    static TextureCache& getInstance();

    /// The texture of an image file (resolved through FileUtils), decoded on first use; null with one log
    /// line naming the file when it is missing or cannot be decoded.
    Texture2D* addImage(const std::string& path);
    /// Puts a texture made in code under a key (replacing any texture there); it keeps the key as its name.
    void addTexture(Texture2D* texture, const std::string& key);
    /// The cached texture for a key (the path given to addImage), or null.
    Texture2D* getTextureForKey(const std::string& path) const;
    /// Drops textures nothing else holds.
    void removeUnusedTextures();
    /// Forgets every texture; ones still in use stay alive with their users.
    void removeAllTextures();
    /// Forgets one texture (users keep it alive).
    void removeTextureForKey(const std::string& path);
    /// Drops textures nothing else holds that were last asked for before mark (Director::cacheUseMark()).
    void removeUnusedTexturesBefore(uint32_t mark);
    /// Number of cached textures.
    size_t getTextureCount() const { return textures_.size(); }

private:
    struct Entry {
        RefPtr<Texture2D> texture;
        mutable uint32_t asked = 0;  // the cache-use mark of the last time it was asked for
    };
    TextureCache();
    std::unordered_map<std::string, Entry> textures_;
};

}  // namespace engine
