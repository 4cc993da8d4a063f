/*
 * Turns encoded images or raw RGBA8 buffers into textures holding premultiplied pixels. Both
 * decoding paths read the size from the header, refuse what exceeds the side limit, decode to four
 * channels and go through createFromPixels, which copies the buffer and returns an autoreleased
 * object. Each pixel change raises revision, and the destructor gives the GL name back through the
 * glRelease hook.
 */
#include "engine/assets/Texture2D.h"

#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_FAILURE_STRINGS
#include <stb_image.h>

namespace engine {
namespace {

int g_maxSide = 4096;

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
    // Zero and negative values leave the current limit in place.
    if (pixels > 0) g_maxSide = pixels;
}

Texture2D::~Texture2D() {
    if (glName != 0 && glRelease) glRelease(glName);
}

Texture2D* Texture2D::createFromFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // An unreadable header does not end the call here: the load below then fails too and logs the
    // reason.
    if (stbi_info(path.c_str(), &w, &h, &channels) && !sizeAllowed(w, h, path)) return nullptr;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        log("Texture2D: cannot decode image \"%s\": %s", path.c_str(), stbi_failure_reason());
        return nullptr;
    }
    Texture2D* t = createFromPixels(w, h, data, false);
    stbi_image_free(data);
    if (t) t->path_ = path;
    return t;
}

Texture2D* Texture2D::createFromMemory(const unsigned char* data, size_t size, const std::string& name) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    // The decoder takes its length as an int, so a larger size must not reach the casts below.
    if (data && size > 0 && size <= size_t(INT32_MAX)) {
        if (stbi_info_from_memory(data, int(size), &w, &h, &channels) && !sizeAllowed(w, h, name))
            return nullptr;
        pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    }
    if (!pixels) {
        log("Texture2D: cannot decode image \"%s\": %s", name.c_str(),
            data && size ? stbi_failure_reason() : "empty file");
        return nullptr;
    }
    Texture2D* t = createFromPixels(w, h, pixels, false);
    stbi_image_free(pixels);
    if (t) t->path_ = name;
    return t;
}

Texture2D* Texture2D::createFromPixels(int width, int height, const uint8_t* rgba, bool premultiplied) {
    auto* t = new Texture2D();
    if (!t->initWithPixels(width, height, rgba, premultiplied)) {
        // Deleted directly because autorelease has not been called on it yet.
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
    // Widening width first keeps the product out of int arithmetic.
    pixels_.assign(rgba, rgba + size_t(width) * height * 4);
    if (!premultiplied) {
        for (size_t i = 0; i < pixels_.size(); i += 4) {
            const unsigned a = pixels_[i + 3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100, and
            // alpha 0 gives 0.
            pixels_[i] = uint8_t((pixels_[i] * a + 127) / 255);
            pixels_[i + 1] = uint8_t((pixels_[i + 1] * a + 127) / 255);
            pixels_[i + 2] = uint8_t((pixels_[i + 2] * a + 127) / 255);
        }
    }
    ++revision;
    return true;
}

// Reads as many bytes as pixels_ holds, width * height * 4, so the caller's buffer must be at
// least that long. Render targets hold none and are left alone.
void Texture2D::updatePixels(const uint8_t* rgbaPremultiplied) {
    if (pixels_.empty() || !rgbaPremultiplied) return;
    std::memcpy(pixels_.data(), rgbaPremultiplied, pixels_.size());
    ++revision;
}

}  // namespace engine
