#pragma once
// Textures by file path, decoded once. Purged with the director's caches.

#include <string>
#include <unordered_map>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

namespace engine {

class TextureCache {
public:
    static TextureCache& getInstance();

    /// The texture of an image file (resolved through FileUtils), decoded on first use; null when unreadable.
    Texture2D* addImage(const std::string& path);
    /// The cached texture for a key (the path given to addImage), or null.
    Texture2D* getTextureForKey(const std::string& path) const;
    /// Drops textures nothing else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    void removeTextureForKey(const std::string& path);

private:
    TextureCache();
    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace engine
