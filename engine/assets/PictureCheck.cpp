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
    if (!fitsTheDecoder(data, size)) return fail(why, "damaged in a way the decoder would not survive");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return fail(why, "unreadable header");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return fail(why, std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                             std::to_string(maxSide) + " a side");
    return true;
}

/// The byte at i, or 0 past the end (the decoder reads zeros there too).
unsigned byteAt(const unsigned char* data, size_t size, size_t i) {
    return i < size ? data[i] : 0;
}

}  // namespace

namespace {

bool jpegTablesFit(const unsigned char* data, size_t size) {
    // A JPEG to the decoder: its start marker, after any number of fill bytes.
    size_t i = 0;
    while (i < size && data[i] == 0xff) ++i;
    if (i == 0 || i >= size || data[i] != 0xd8) return true;
    ++i;
    bool defined[2][4] = {};  // the Huffman tables defined so far, DC and AC, by number
    bool progressive = false;
    // Every marker segment in turn; the bytes between segments (a scan's coded data, fill bytes) are
    // passed over a byte at a time, as tables may come between the scans of a progressive picture.
    while (i + 1 < size) {
        if (data[i] != 0xff || data[i + 1] == 0xff || data[i + 1] == 0x00 || data[i + 1] == 0x01 ||
            (data[i + 1] >= 0xd0 && data[i + 1] <= 0xd8)) {
            ++i;
            continue;
        }
        const unsigned marker = data[i + 1];
        if (marker == 0xd9) return true;  // the end of the picture
        const long length = long(byteAt(data, size, i + 2) << 8 | byteAt(data, size, i + 3));
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            progressive = marker == 0xc2;
        if (marker == 0xda) {
            // A scan decodes with the tables its components name, which must have been given: the
            // decoder does not clear the ones a file never gives, and reads through whatever they hold.
            // A sequential scan uses both; a progressive one its DC tables when it starts at the first
            // coefficient (none when it only refines them), its AC tables otherwise.
            const size_t components = byteAt(data, size, i + 4);
            const size_t spectrum = i + 5 + 2 * components;
            const unsigned first = byteAt(data, size, spectrum);
            const bool refines = (byteAt(data, size, spectrum + 2) >> 4) != 0;
            const bool usesDc = !progressive || (first == 0 && !refines);
            const bool usesAc = !progressive || first > 0;
            for (size_t c = 0; c < components && c < 4; ++c) {
                const unsigned tables = byteAt(data, size, i + 6 + 2 * c);
                if (usesDc && (tables >> 4) < 4 && !defined[0][tables >> 4]) return false;
                if (usesAc && (tables & 15) < 4 && !defined[1][tables & 15]) return false;
            }
        }
        if (marker != 0xc4) {
            i += 2 + size_t(length);
            continue;
        }
        // Tables follow one another while the segment's length lasts: a class and number byte, sixteen
        // counts, then as many symbols as the counts add up to.
        size_t at = i + 4;
        long left = length - 2;
        while (left > 0) {
            const unsigned kind = byteAt(data, size, at) >> 4, number = byteAt(data, size, at) & 15;
            if (kind > 1 || number > 3) return true;  // refused by the decoder
            unsigned codes = 0;
            for (size_t k = 1; k <= 16; ++k) codes += byteAt(data, size, at + k);
            if (codes > 256) return false;
            defined[kind][number] = true;
            at += 17 + codes;
            left -= long(17 + codes);
        }
        if (left != 0) return true;  // the decoder stops at a table that overruns its segment
        i = at;
    }
    return true;
}

/// False when a PNG has a chunk that claims far more bytes than the file has after it: the decoder sets
/// memory aside for a chunk's claimed length before it reads any of it, gigabytes for a few bytes of
/// file. A file merely cut short (its last chunk a little longer than what is left) decodes to nothing.
bool pngChunksFit(const unsigned char* data, size_t size) {
    constexpr uint64_t kShortBy = 1 << 20;
    if (!startsWith(data, size, kPng, sizeof kPng)) return true;
    for (size_t at = sizeof kPng; at + 8 <= size;) {
        const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                uint64_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 8 + kShortBy) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);  // length, type, data, check
    }
    return true;
}

}  // namespace

bool fitsTheDecoder(const unsigned char* data, size_t size) {
    return jpegTablesFit(data, size) && pngChunksFit(data, size);
}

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
