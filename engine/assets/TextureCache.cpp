/*
 * Holds one reference to each texture under a string key and stamps the entry with Director's
 * cache-use mark when it is stored or looked up. Entries leave through explicit removal,
 * Director's purge handlers or a memory warning. Both kinds of purge take a reference count of 1
 * to mean that only the map holds the texture. Lookups return plain pointers, so a caller that
 * keeps one across a purge must hold its own reference.
 */
#include "engine/assets/TextureCache.h"

#include <cstdint>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MemoryWarning.h"
#include "engine/scene/Director.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

namespace {

/// Bytes a texture takes: its CPU copy (or its encoded bytes waiting to be decoded), and its GPU copy once
/// uploaded.
size_t bytesOf(const Texture2D& t) {
    // Four bytes a pixel, widened to size_t before multiplying. A 256x128 texture counts 131072
    // bytes, or 262144 while it has both copies.
    const size_t picture = size_t(t.getPixelsWide()) * t.getPixelsHigh() * 4;
    return (t.hasPixels() ? picture : 0) + t.getEncodedBytes() + (t.glName ? picture : 0);
}

}  // namespace

TextureCache::TextureCache() {
    // The handlers capture this, which holds because the single instance is a static that never
    // moves.
    Director::addPurgeHandler([this] { removeUnusedTextures(); },
                              [this](uint32_t mark) { removeUnusedTexturesBefore(mark); });
    memory::addCache(
        "textures",
        [this] {
            memory::Holding h{"textures", textures_.size(), 0};
            for (const auto& [key, entry] : textures_) h.bytes += bytesOf(*entry.texture);
            return h;
        },
        [this] {
            // Everything nothing uses, however lately it was asked for: the next addImage decodes it again.
            memory::Holding freed{"textures", 0, 0};
            // Counted before the removal, with the same test, because the entries are gone
            // afterwards.
            for (const auto& [key, entry] : textures_)
                if (entry.texture->getReferenceCount() == 1) ++freed.entries, freed.bytes += bytesOf(*entry.texture);
            removeUnusedTexturesBefore(UINT32_MAX);
            return freed;
        });
}

Texture2D* TextureCache::addImage(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) {
        // A hit renews the mark, which protects the entry from a purge of older marks.
        it->second.asked = Director::cacheUseMark();
        return it->second.texture.get();
    }
    FileUtils& files = FileUtils::getInstance();
    if (!files.isFileExist(path)) {
        log("TextureCache: image file \"%s\" not found", path.c_str());
        return nullptr;
    }
    if (files.getFileSize(path) <= 0) {
        log("TextureCache: image file \"%s\" is empty or unreadable", path.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createFromFile(path);
    if (!texture) return nullptr;
    texture->setName(path);
    // Only a decoded texture is stored, so a path that failed is tried again on the next call.
    textures_[path] = {texture, Director::cacheUseMark()};
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture) return;
    texture->setName(key);
    textures_[key] = {texture, Director::cacheUseMark()};
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(path);
    if (it == textures_.end()) return nullptr;
    // The mark is mutable, which lets this const lookup count as a use too.
    it->second.asked = Director::cacheUseMark();
    return it->second.texture.get();
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](auto& entry) { return entry.second.texture->getReferenceCount() == 1; });
}

void TextureCache::removeUnusedTexturesBefore(uint32_t mark) {
    std::erase_if(textures_, [mark](auto& entry) {
        // The comparison is strict: with mark 5, an unused texture last asked for at 4 goes and
        // one asked for at 5 stays.
        return entry.second.asked < mark && entry.second.texture->getReferenceCount() == 1;
    });
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

void TextureCache::removeTextureForKey(const std::string& path) {
    textures_.erase(path);
}

}  // namespace engine
