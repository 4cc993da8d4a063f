/*
 * Decides whether a screenshot still looks like its stored picture. A shot is loaded, averaged
 * down to the golden size, and then either saved as the new golden or compared with the one on
 * disk. A pass writes no file; a mismatch or an unreadable golden leaves pictures in the failure
 * folder and their paths in the message. checkShot picks the folders and the mode, and check does
 * the work.
 */
#include "tests/support/golden.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace golden {

namespace fs = std::filesystem;

bool readPng(const std::string& path, Picture& out, std::string* why) {
    // libpng wants the struct zeroed and its version set before the first call; the same holds for
    // writing.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (why) *why = image.message;
        return false;
    }
    // The header read has filled in the file's own format. Replacing it makes libpng convert to 3
    // bytes a pixel, and PNG_IMAGE_SIZE depends on it, so it must be set before the buffer is
    // sized.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // Transparent pixels (there are none on screen) are composed over black.
    const png_color black = {0, 0, 0};
    if (!png_image_finish_read(&image, &black, out.rgb.data(), 0, nullptr)) {
        if (why) *why = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), picture.width * 3,
                                   nullptr) != 0;
}

Picture reduce(const Picture& in, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    out.rgb.assign(size_t(width) * height * 3, 0);
    // An empty input gives a black picture; the loops below take at least one row and column and
    // would read past the empty data.
    if (in.width <= 0 || in.height <= 0) return out;
    // Bounds are cut to whole pixels, so blocks vary in size: from 614 rows to 154, output row 0
    // averages rows 0 to 2 and row 1 averages rows 3 to 6. When shrinking, each block starts where
    // the last one ended, so no input pixel is dropped or counted twice.
    for (int y = 0; y < height; ++y) {
        // Input rows [y0, y1) fall in output row y (at least one, so a larger output repeats rows).
        const int y0 = y * in.height / height, y1 = std::max(y0 + 1, (y + 1) * in.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * in.width / width, x1 = std::max(x0 + 1, (x + 1) * in.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.rgb[(size_t(sy) * in.width + sx) * 3 + c];
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds to the nearest level: a sum of 30 over 12 pixels gives 36 / 12 =
            // 3, where plain division gives 2.
            for (int c = 0; c < 3; ++c) out.rgb[(size_t(y) * width + x) * 3 + c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

Comparison compare(const Picture& expected, const Picture& actual, Picture* diff) {
    Comparison result;
    result.sameSize = expected.width == actual.width && expected.height == actual.height;
    // Pictures of different sizes never match; the counts stay 0 and diff is left untouched.
    if (!result.sameSize) return result;
    result.total = expected.width * expected.height;
    if (diff) *diff = expected;
    for (int i = 0; i < result.total; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(expected.rgb[i * 3 + c]) - int(actual.rgb[i * 3 + c])));
        result.worst = std::max(result.worst, worst);
        // A difference of 8 levels still passes, 9 does not.
        const bool off = worst > kLevels;
        result.off += off;
        if (!diff) continue;
        uint8_t* p = &diff->rgb[size_t(i) * 3];
        if (off) {
            p[0] = 255, p[1] = 0, p[2] = 0;
        } else {
            const uint8_t grey = uint8_t(128 + (p[0] + p[1] + p[2]) / 12);  // faded, so the red stands out
            p[0] = p[1] = p[2] = grey;
        }
    }
    return result;
}

Outcome check(const std::string& shotPath, const std::string& goldenPath, const std::string& failDir,
              bool refresh) {
    Outcome outcome;
    Picture shot;
    std::string why;
    if (!readPng(shotPath, shot, &why)) {
        outcome.message = "cannot read the screenshot " + shotPath + ": " + why;
        return outcome;
    }
    const Picture reduced = reduce(shot, kWidth, kHeight);
    if (refresh) {
        fs::create_directories(fs::path(goldenPath).parent_path());
        outcome.ok = writePng(goldenPath, reduced);
        if (!outcome.ok) outcome.message = "cannot write the golden " + goldenPath;
        return outcome;
    }
    const std::string name = fs::path(goldenPath).stem().string();
    const std::string newPath = (fs::path(failDir) / (name + ".png")).string();
    const std::string diffPath = (fs::path(failDir) / (name + ".diff.png")).string();
    Picture expected;
    if (!readPng(goldenPath, expected, &why)) {
        fs::create_directories(failDir);
        writePng(newPath, reduced);
        outcome.message = "no golden " + goldenPath + " (" + why + "); the screenshot is in " + newPath +
                          "; ./tamiro goldens writes the goldens";
        return outcome;
    }
    Picture diff;
    const Comparison c = compare(expected, reduced, &diff);
    // At 256 x 154 there are 39424 pixels, so 197 may be off and the 198th fails the shot.
    if (c.matches()) {
        outcome.ok = true;
        return outcome;
    }
    fs::create_directories(failDir);
    writePng(newPath, reduced);
    // With unequal sizes compare has not filled diff, so there is nothing to write.
    if (c.sameSize) writePng(diffPath, diff);
    outcome.message = goldenPath + ": " +
                      (c.sameSize ? std::to_string(c.off) + " of " + std::to_string(c.total) +
                                        " pixels differ by more than " + std::to_string(kLevels) +
                                        " levels (worst " + std::to_string(c.worst) + ")"
                                  : std::string("the golden is not ") + std::to_string(kWidth) + " x " +
                                        std::to_string(kHeight)) +
                      "; the new picture is " + newPath + (c.sameSize ? ", the difference " + diffPath : "") +
                      "; if the change of look is meant, ./tamiro goldens rewrites the goldens";
    return outcome;
}

bool refreshing() {
    const char* mode = std::getenv("TAMIRO_GOLDENS");
    // An unset variable gives null, which must not reach std::string; any value but the exact word
    // refresh means compare.
    return mode && std::string(mode) == "refresh";
}

std::string goldenFolder(const std::string& group) {
    // group must be a relative path: joining an absolute one would discard everything before it.
    return (fs::path(TAMIRO_SOURCE_DIR) / "tests/e2e/golden" / group).string();
}

std::string failureFolder(const std::string& group) {
    return (fs::path(TAMIRO_BINARY_DIR) / "golden-failures" / group).string();
}

Outcome checkShot(const std::string& shotPath, const std::string& group, const std::string& file) {
    return check(shotPath, (fs::path(goldenFolder(group)) / file).string(), failureFolder(group), refreshing());
}

}  // namespace golden
