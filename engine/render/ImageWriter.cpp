/*
 * Saves RGBA8 pixels through libpng's simplified API, undoing premultiplied alpha on a copy
 * because the caller's pixels are read-only.
 */
#include "engine/render/ImageWriter.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"

namespace engine {

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, bool premultiplied) {
    if (width <= 0 || height <= 0 || !rgba) {
        log("writePng: nothing to write to \"%s\"", path.c_str());
        return false;
    }
    std::vector<uint8_t> straight;
    if (premultiplied) {
        straight.assign(rgba, rgba + size_t(width) * height * 4);
        for (size_t i = 0; i < straight.size(); i += 4) {
            const unsigned a = straight[i + 3];
            // Alpha 0 would divide by zero, and alpha 255 leaves colours unchanged.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives 16384 / 128 = 128. The
            // cap catches colours greater than their alpha.
            for (int c = 0; c < 3; ++c)
                straight[i + c] = uint8_t(std::min(255u, (straight[i + c] * 255 + a / 2) / a));
        }
        rgba = straight.data();
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // The positive row stride tells libpng that the first row is the top.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, width * 4, nullptr)) {
        log("writePng: cannot write \"%s\": %s", path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace engine
