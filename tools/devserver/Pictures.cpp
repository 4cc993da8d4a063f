#include "tools/devserver/Pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/devserver/Scenario.h"

namespace devserver {
namespace {

// Four bytes in the order of an 8-bit RGBA PNG row. png() passes whole rows of these to libpng as
// raw bytes, so the field order and size must not change.
struct Rgba {
    uint8_t r, g, b, a;
};

/// A small RGBA canvas with the few shapes the pictures need; y grows downwards.
class Canvas {
public:
    // Pixels start fully transparent, so whatever a button's shapes leave uncovered, such as its
    // corners, stays see-through.
    Canvas(int w, int h) : w_(w), h_(h), pixels_(size_t(w) * h, Rgba{0, 0, 0, 0}) {}

    void verticalGradient(Rgba top, Rgba bottom) {
        for (int y = 0; y < h_; ++y) {
            // Runs from 0 on the top row to 1 on the bottom one; a canvas one row high takes the
            // top colour instead of dividing by zero.
            const float t = h_ > 1 ? float(y) / float(h_ - 1) : 0;
            const Rgba c{mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t), 255};
            for (int x = 0; x < w_; ++x) at(x, y) = c;
        }
    }
    void circle(float cx, float cy, float radius, Rgba c) {
        fill([&](float x, float y) { return std::hypot(x - cx, y - cy) <= radius; }, c);
    }
    void roundedRect(float x0, float y0, float x1, float y1, float radius, Rgba c) {
        fill(
            [&](float x, float y) {
                // How far the point lies beyond the box shrunk by radius, or 0 within it. With x0
                // = y0 = 6 and radius 18, the point (6.5, 6.5) gives 17.5 both ways, a distance of
                // 24.7, so the corner is cut; at (6.5, 40) dy is 0 and the edge stays straight.
                const float dx = std::max({x0 + radius - x, 0.f, x - (x1 - radius)});
                const float dy = std::max({y0 + radius - y, 0.f, y - (y1 - radius)});
                return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(dx, dy) <= radius;
            },
            c);
    }
    /// A triangle pointing right (a "play" sign) inside the box.
    void playSign(float x0, float y0, float x1, float y1, Rgba c) {
        const float midY = (y0 + y1) / 2;
        fill(
            [&](float x, float y) {
                if (x < x0 || x > x1) return false;
                // Half the height shrinks evenly from the left side to a point at x1. For the box
                // 40..68 by 24..60, x = 54 gives 18 * 0.5 = 9, so y from 33 to 51 is inside.
                const float half = (y1 - y0) / 2 * (1 - (x - x0) / (x1 - x0));
                return std::abs(y - midY) <= half;
            },
            c);
    }

    std::string png() const {
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back to this point, which frees both structs and
        // yields an empty string.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return "";
        }
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t n) {
                static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
            },
            nullptr);
        png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h_; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels_[size_t(y) * w_]));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    }

private:
    // The subtraction is done in int, so b may be below a. Halfway from 120 to 255 is 187.5,
    // rounded to 188; t must stay within 0..1 for the result to fit a byte.
    static uint8_t mix(uint8_t a, uint8_t b, float t) { return uint8_t(std::lround(a + (b - a) * t)); }
    Rgba& at(int x, int y) { return pixels_[size_t(y) * w_ + x]; }
    template <class Inside>
    void fill(Inside inside, Rgba c) {
        // Tests the centre of each pixel and visits only pixels on the canvas, so a shape may
        // reach past the edges and is just clipped.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (inside(x + 0.5f, y + 0.5f)) at(x, y) = c;
    }

    int w_, h_;
    std::vector<Rgba> pixels_;
};

constexpr Rgba kWhite{255, 255, 255, 255};

// The header buttons are shown 112 points wide under the top edge: 100 x 84 pictures fill the header's frame.
std::string tvButton() {
    Canvas c(100, 84);
    c.roundedRect(6, 6, 94, 78, 18, {226, 54, 54, 255});
    c.playSign(40, 24, 68, 60, kWhite);
    return c.png();
}

std::string moreButton() {
    Canvas c(100, 84);
    c.roundedRect(6, 4, 94, 80, 20, {58, 170, 88, 255});
    // i % 2 picks the column and i / 2 the row, giving centres (34, 26), (66, 26), (34, 58) and
    // (66, 58).
    for (int i = 0; i < 4; ++i) c.circle(34 + 32 * (i % 2), 26 + 32 * (i / 2), 11, kWhite);
    return c.png();
}

/// A landscape of sky, sun and hills in the promotion's colours, with room for the caption on top.
std::string promotion(Rgba sky, Rgba ground, Rgba sun) {
    const int w = 720, h = 440;
    Canvas c(w, h);
    c.verticalGradient(sky, kWhite);
    c.circle(560, 150, 60, sun);
    // Both hills are circles centred below the 440-pixel canvas, so only their tops show: this one
    // peaks at y = 260, the darker one at y = 280 and in front.
    c.circle(180, 520, 260, ground);
    c.circle(560, 560, 280,
             {uint8_t(ground.r * 3 / 4), uint8_t(ground.g * 3 / 4), uint8_t(ground.b * 3 / 4), 255});
    c.roundedRect(60, 14, 660, 80, 24, {255, 252, 240, 255});  // caption band
    return c.png();
}

}  // namespace

std::map<std::string, std::string> drawPictures() {
    // A std::string, so that + can join the folder and the file name. The keys use the same
    // constants as the links in the init reply, which keeps the two in step.
    const std::string popup = reply::kPopupFolder;
    return {
        {reply::kTvImage, tvButton()},
        {reply::kMoreIcon, moreButton()},
        {popup + reply::kPromotions[0].image,
         promotion({120, 190, 255, 255}, {92, 190, 80, 255}, {255, 210, 60, 255})},
        {popup + reply::kPromotions[1].image,
         promotion({255, 170, 200, 255}, {240, 150, 60, 255}, {255, 240, 120, 255})},
    };
}

std::map<std::string, std::string> drawBadPictures() {
    std::map<std::string, std::string> files = drawPictures();
    files.erase(reply::kTvImage);
    files[reply::kMoreIcon] = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    Canvas huge(4096, 4096);
    huge.verticalGradient({120, 190, 255, 255}, {255, 255, 255, 255});
    files[std::string(reply::kPopupFolder) + reply::kPromotions[0].image] = huge.png();
    return files;
}

}  // namespace devserver
