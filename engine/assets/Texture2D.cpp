#include "engine/assets/Texture2D.h"

#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_FAILURE_STRINGS
#include <stb_image.h>

namespace engine {
namespace {

int g_maxSide = 4096;
bool g_decodeOnLoad = false;

/// Straight-alpha RGBA8 to premultiplied, in place.
void premultiply(std::vector<uint8_t>& px) {
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        px[i] = uint8_t((px[i] * a + 127) / 255);
        px[i + 1] = uint8_t((px[i + 1] * a + 127) / 255);
        px[i + 2] = uint8_t((px[i + 2] * a + 127) / 255);
    }
}

/// False with a log line when the image is larger than a texture may be.
bool sizeAllowed(int w, int h, const std::string& name) {
    if (w <= Texture2D::getMaxSide() && h <= Texture2D::getMaxSide()) return true;
    log("Texture2D: image \"%s\" is %dx%d, more than the %d pixels a side a texture may have", name.c_str(),
        w, h, Texture2D::getMaxSide());
    return false;
}

}  // namespace

int Texture2D::getMaxSide() {
    return g_maxSide;
}

void Texture2D::setMaxSide(int pixels) {
    if (pixels > 0) g_maxSide = pixels;
}

Texture2D::~Texture2D() {
    if (glName != 0 && glRelease) glRelease(glName);
}

void Texture2D::setDecodeOnLoad(bool now) {
    g_decodeOnLoad = now;
}

Texture2D* Texture2D::createFromFile(const std::string& path) {
    const AssetData data = FileUtils::getInstance().getAssetData(path);
    return createFromMemory(data.data(), data.size(), path);
}

Texture2D* Texture2D::createFromMemory(const unsigned char* data, size_t size, const std::string& name) {
    int w = 0, h = 0, channels = 0;
    const bool sized = data && size > 0 && size <= size_t(INT32_MAX) &&
                       stbi_info_from_memory(data, int(size), &w, &h, &channels) && w > 0 && h > 0;
    if (!sized) {
        log("Texture2D: cannot decode image \"%s\": %s", name.c_str(),
            data && size ? stbi_failure_reason() : "empty file");
        return nullptr;
    }
    if (!sizeAllowed(w, h, name)) return nullptr;
    auto* t = new Texture2D();
    t->width_ = w;
    t->height_ = h;
    t->path_ = name;
    t->encoded_.assign(data, data + size);
    ++t->revision;
    t->autorelease();
    if (g_decodeOnLoad) t->decode();
    return t;
}

const std::vector<uint8_t>& Texture2D::getPixels() const {
    if (!encoded_.empty()) decode();
    return pixels_;
}

void Texture2D::decode() const {
    const std::vector<unsigned char> encoded = std::move(encoded_);
    encoded_.clear();
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(encoded.data(), int(encoded.size()), &w, &h, &channels, 4);
    if (!data || w != width_ || h != height_) {
        // The header promised a picture its data does not hold: the texture stays without pixels and
        // draws nothing.
        log("Texture2D: cannot decode image \"%s\": %s", path_.c_str(),
            data ? "its size is not the one its header gives" : stbi_failure_reason());
        stbi_image_free(data);
        return;
    }
    pixels_.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    premultiply(pixels_);
}

Texture2D* Texture2D::createFromPixels(int width, int height, const uint8_t* rgba, bool premultiplied) {
    auto* t = new Texture2D();
    if (!t->initWithPixels(width, height, rgba, premultiplied)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* t = new Texture2D();
    t->width_ = width;
    t->height_ = height;
    t->renderTarget_ = true;
    t->autorelease();
    return t;
}

bool Texture2D::initWithPixels(int width, int height, const uint8_t* rgba, bool premultiplied) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    width_ = width;
    height_ = height;
    encoded_.clear();
    pixels_.assign(rgba, rgba + size_t(width) * height * 4);
    if (!premultiplied) premultiply(pixels_);
    ++revision;
    return true;
}

void Texture2D::updatePixels(const uint8_t* rgbaPremultiplied) {
    if (getPixels().empty() || !rgbaPremultiplied) return;
    std::memcpy(pixels_.data(), rgbaPremultiplied, pixels_.size());
    ++revision;
}

}  // namespace engine
