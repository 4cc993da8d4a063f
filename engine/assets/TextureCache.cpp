#include "engine/assets/TextureCache.h"

#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() {
    Director::addPurgeHandler([this] { removeUnusedTextures(); });
}

Texture2D* TextureCache::addImage(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second.get();
    const std::string full = FileUtils::getInstance().fullPathForFilename(path);
    Texture2D* texture = Texture2D::createFromFile(full.empty() ? path : full);
    if (!texture) return nullptr;
    textures_[path] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](auto& entry) { return entry.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures() { textures_.clear(); }

void TextureCache::removeTextureForKey(const std::string& path) { textures_.erase(path); }

}  // namespace engine
