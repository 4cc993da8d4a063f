#include "engine/assets/PictureCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <stb_image.h>

namespace engine {
namespace {

constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kJpeg[] = {0xff, 0xd8, 0xff};

bool startsWith(const unsigned char* data, size_t size, const unsigned char* magic, size_t magicSize) {
    return size >= magicSize && std::memcmp(data, magic, magicSize) == 0;
}

bool fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

/// Kind and size from the first bytes; false with the reason when they are not a picture we keep.
bool headerFits(const unsigned char* data, size_t size, int maxSide, std::string* why) {
    if (!startsWith(data, size, kPng, sizeof kPng) && !startsWith(data, size, kJpeg, sizeof kJpeg))
        return fail(why, "neither PNG nor JPEG");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return fail(why, "unreadable header");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return fail(why, std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                             std::to_string(maxSide) + " a side");
    return true;
}

}  // namespace

bool isUsablePicture(const std::string& bytes, int maxSide, std::string* why) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() > size_t(INT32_MAX)) return fail(why, "too large");
    if (!headerFits(data, bytes.size(), maxSide, why)) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(bytes.size()), &w, &h, &channels, 0);
    if (!pixels) return fail(why, std::string("does not decode: ") + stbi_failure_reason());
    stbi_image_free(pixels);
    return true;
}

bool isUsablePictureFile(const std::string& path, int maxSide, std::string* why) {
    // Enough for a PNG's header chunk; a JPEG's size comes after its other headers, which are short.
    constexpr size_t kHeaderBytes = 256 * 1024;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail(why, "missing");
    std::string head(kHeaderBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    return headerFits(reinterpret_cast<const unsigned char*>(head.data()), head.size(), maxSide, why);
}

}  // namespace engine
