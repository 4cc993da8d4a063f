/*
 * Turns encoded pictures or raw pixels into premultiplied RGBA8 held on the CPU, and works out
 * which parts of them are opaque or wholly clear. A picture starts as encoded bytes plus the size
 * from its header; the first request for pixels decodes it, and later requests may refill a
 * dropped copy from the source. New pixels pass through one setter, which keeps the process-wide
 * byte count and measures opacity on a grid of cells. The rectangle queries read that grid and not
 * the pixels, so they go on answering after the CPU copy is dropped. Width and height must be set
 * before pixels are stored, because the measuring walks them by that size.
 */
#include "engine/assets/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/assets/PictureCheck.h"
#include "engine/base/Log.h"
#include "engine/base/RectPieces.h"
#include "engine/platform/FileUtils.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_FAILURE_STRINGS
// The pictures the app has are PNG and JPEG: the decoder's readers of other formats are left out, so a
// file from outside meets no more of it than it must.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace engine {
namespace {

int g_maxSide = 4096;
bool g_decodeOnLoad = false;
// Relaxed order is enough for this counter: it is a plain total, and no other data is read on the
// strength of its value.
std::atomic<size_t> g_cpuPixelBytes{0};

/// Straight-alpha RGBA8 to premultiplied, in place.
void premultiply(std::vector<uint8_t>& px) {
    // Adding 127 before dividing by 255 rounds to nearest: colour 100 at alpha 128 gives (12800 +
    // 127) / 255 = 50. Alpha 255 would leave the colour as it is, so it is skipped. Running this
    // twice over the same pixels would darken them.
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        if (a == 255) continue;
        px[i] = uint8_t((px[i] * a + 127) / 255);
        px[i + 1] = uint8_t((px[i + 1] * a + 127) / 255);
        px[i + 2] = uint8_t((px[i + 2] * a + 127) / 255);
    }
}

/// False with a log line when the image is larger than a texture may be.
bool sizeAllowed(int w, int h, const std::string& name) {
    // The limit is inclusive: with 4096, a side of 4096 passes and 4097 is refused.
    if (w <= Texture2D::getMaxSide() && h <= Texture2D::getMaxSide()) return true;
    log("Texture2D: image \"%s\" is %dx%d, more than the %d pixels a side a texture may have", name.c_str(),
        w, h, Texture2D::getMaxSide());
    return false;
}

/// Decodes encoded image data of a known size into premultiplied RGBA8; false with a log line naming the
/// picture when it does not decode to that size.
bool decodeImage(const unsigned char* data, size_t size, int width, int height, const std::string& name,
                 std::vector<uint8_t>& out) {
    int w = 0, h = 0, channels = 0;
    const bool fits = data && fitsTheDecoder(data, size);
    // The decoder takes its length as an int, hence the upper bound on size. Asking for 4 channels
    // gives a picture without alpha, such as a JPEG, an alpha of 255 throughout.
    stbi_uc* pixels = fits && size > 0 && size <= size_t(INT32_MAX)
                          ? stbi_load_from_memory(data, int(size), &w, &h, &channels, 4)
                          : nullptr;
    if (!pixels || w != width || h != height) {
        // The header promised a picture its data does not hold: the texture stays without pixels and
        // draws nothing.
        const char* reason = pixels  ? "its size is not the one its header gives"
                             : !data ? "no data"
                             : !fits ? "damaged in a way the decoder would not survive"
                                     : stbi_failure_reason();
        log("Texture2D: cannot decode image \"%s\": %s", name.c_str(), reason ? reason : "unknown");
        stbi_image_free(pixels);
        return false;
    }
    // The copy is exactly width x height x 4 bytes, since the size was compared above;
    // measureOpacity relies on that. On failure out is left untouched.
    out.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    premultiply(out);
    return true;
}

}  // namespace

int Texture2D::getMaxSide() {
    return g_maxSide;
}

void Texture2D::setMaxSide(int pixels) {
    // Zero and negative limits are ignored. A new limit applies to pictures loaded later; textures
    // that exist already are not checked again.
    if (pixels > 0) g_maxSide = pixels;
}

void Texture2D::setDecodeOnLoad(bool now) {
    g_decodeOnLoad = now;
}

size_t Texture2D::getCpuPixelBytes() {
    return g_cpuPixelBytes.load(std::memory_order_relaxed);
}

Texture2D::~Texture2D() {
    // The GL name goes back through the function the renderer set at upload; a texture that was
    // not uploaded has nothing to give back.
    if (glName != 0 && glRelease) glRelease(glName);
    // Storing empty pixels takes this texture's bytes out of the process-wide count, which
    // destroying the vector alone would not do.
    setPixels({});
}

Texture2D* Texture2D::createFromFile(const std::string& path) {
    const AssetData data = FileUtils::getInstance().getAssetData(path);
    Texture2D* t = createFromMemory(data.data(), data.size(), path);
    if (!t) return nullptr;
    // Once on the GPU its pixels are read from the asset again when they are wanted, not kept.
    t->setPixelSource([path, w = t->width_, h = t->height_](std::vector<uint8_t>& pixels) {
        // The source holds the path and size by value, not the texture. If the asset has since
        // changed to another size, decodeImage refuses it and getPixels marks the texture broken.
        const AssetData again = FileUtils::getInstance().getAssetData(path);
        return decodeImage(again.data(), again.size(), w, h, path, pixels);
    });
    return t;
}

Texture2D* Texture2D::createFromMemory(const unsigned char* data, size_t size, const std::string& name) {
    int w = 0, h = 0, channels = 0;
    if (data && size > 0 && !fitsTheDecoder(data, size)) {
        log("Texture2D: cannot decode image \"%s\": damaged in a way the decoder would not survive",
            name.c_str());
        return nullptr;
    }
    // Reads just the header, so the size check below can refuse a huge picture before memory for
    // its pixels is taken.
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
    // The bytes are copied, so the caller may free its own as soon as this returns; createFromFile
    // does so with its local asset data.
    t->encoded_.assign(data, data + size);
    ++t->revision;
    t->autorelease();
    // A failed decode here still returns the texture, with its size known and no pixels.
    if (g_decodeOnLoad) t->decode();
    return t;
}

const std::vector<uint8_t>& Texture2D::getPixels() const {
    // The broken flag stops a picture that failed from being decoded, or its source from being
    // asked, at each call, which would also log each time. Encoded bytes come before the source
    // because they are already in memory.
    if (!pixels_.empty() || broken_ || renderTarget_) return pixels_;
    if (!encoded_.empty()) {
        decode();
    } else if (source_) {
        std::vector<uint8_t> pixels;
        if (source_(pixels))
            setPixels(std::move(pixels));
        else
            broken_ = true;
    }
    return pixels_;
}

void Texture2D::decode() const {
    // Taking the bytes into a local frees them on return whether or not decoding works, so
    // isDecoded() is true afterwards even for a broken picture.
    const std::vector<unsigned char> encoded = std::move(encoded_);
    encoded_.clear();
    std::vector<uint8_t> pixels;
    if (decodeImage(encoded.data(), encoded.size(), width_, height_, path_, pixels))
        setPixels(std::move(pixels));
    else
        broken_ = true;
}

void Texture2D::setPixels(std::vector<uint8_t>&& pixels) const {
    // The old size must be subtracted before the move replaces the vector, and the new one added
    // after it.
    g_cpuPixelBytes.fetch_sub(pixels_.size(), std::memory_order_relaxed);
    pixels_ = std::move(pixels);
    // The capacity too: a dropped copy gives its memory back.
    if (pixels_.empty()) std::vector<uint8_t>().swap(pixels_);
    g_cpuPixelBytes.fetch_add(pixels_.size(), std::memory_order_relaxed);
    // Dropping pixels skips the measuring on purpose: the opacity cells and kept answers still
    // describe the copy on the GPU.
    if (!pixels_.empty()) measureOpacity();
}

Texture2D* Texture2D::createFromPixels(int width, int height, const uint8_t* rgba, bool premultiplied) {
    auto* t = new Texture2D();
    if (!t->initWithPixels(width, height, rgba, premultiplied)) {
        // Plain delete is right here because the texture has not been given to the autorelease
        // pool yet.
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
    // Works on its own copy, so the caller's buffer is not changed by the premultiplying.
    std::vector<uint8_t> px(rgba, rgba + size_t(width) * height * 4);
    if (!premultiplied) premultiply(px);
    setPixels(std::move(px));
    ++revision;
    return true;
}

void Texture2D::updatePixels(const uint8_t* rgbaPremultiplied) {
    if (renderTarget_ || !rgbaPremultiplied || width_ <= 0) return;
    encoded_.clear();
    // A source left in place would let releasePixels() drop these pixels and getPixels() bring
    // back the old picture. Leftover encoded bytes are cleared for the same reason.
    source_ = nullptr;
    broken_ = false;
    // The new vector is filled before the old pixels go, so the pointer may point into this
    // texture's own getPixels().
    setPixels(std::vector<uint8_t>(rgbaPremultiplied, rgbaPremultiplied + size_t(width_) * height_ * 4));
    ++revision;
}

bool Texture2D::releasePixels() {
    // Without a source, or when asked to keep them, the pixels stay, and the result just says
    // whether there were none anyway.
    if (keepsPixels()) return pixels_.empty();
    setPixels({});
    return true;
}

void Texture2D::setKeepPixels(bool keep) {
    keep_ = keep;
    // Turning keep off drops nothing by itself; the next releasePixels() may.
    if (keep) getPixels();
}

// --- what is opaque -------------------------------------------------------------------

void Texture2D::measureOpacity() const {
    // Rounds up so that a short last cell is counted: a width of 20 gives (20 + 7) / 8 = 3 cells,
    // the last 4 pixels wide.
    cellsWide_ = (width_ + kOpaqueCell - 1) / kOpaqueCell;
    cellsHigh_ = (height_ + kOpaqueCell - 1) / kOpaqueCell;
    // Cells start as both opaque and clear, and each pixel strikes out what it disproves: alpha
    // 255 ends clear, alpha 0 ends opaque, and anything between ends both.
    std::vector<bool> opaque(size_t(cellsWide_) * cellsHigh_, true), clear(opaque.size(), true);
    bool all = true, anyClear = false;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = pixels_.data() + size_t(y) * width_ * 4;
        const size_t cellRow = size_t(y / kOpaqueCell) * cellsWide_;
        for (int x = 0; x < width_; ++x) {
            const uint8_t a = row[x * 4 + 3];
            if (a == 255) {
                clear[cellRow + size_t(x / kOpaqueCell)] = false;
                continue;
            }
            opaque[cellRow + size_t(x / kOpaqueCell)] = false;
            all = false;
            if (a != 0) clear[cellRow + size_t(x / kOpaqueCell)] = false;
        }
    }
    for (bool c : clear) anyClear |= c;
    // Answers given for the old pixels no longer hold, so both maps are emptied whenever new
    // pixels are measured.
    cellAnswers_.clear();
    holeAnswers_.clear();
    allOpaque_ = all;
    if (all)
        opaqueCells_.clear();
    else
        opaqueCells_ = std::move(opaque);
    if (anyClear)
        clearCells_ = std::move(clear);
    else
        clearCells_.clear();
}

size_t Texture2D::transparentHolesInside(const Rect& rect, Rect* holes) const {
    if (clearCells_.empty()) return 0;
    auto kept = holeAnswers_.find(rect);
    if (kept == holeAnswers_.end()) {
        // What is left of rect once the holes found are cut out, in pieces; each hole comes from one of
        // them. The pieces' own answers are not kept: only the rect's is asked for again.
        constexpr size_t kRoom = 3 * kMaxHoles + 1;
        Rect left[kRoom] = {rect};
        size_t pieces = 1;
        std::vector<Rect> found;
        while (found.size() < kMaxHoles) {
            Rect best;
            float bestArea = 0;
            for (size_t i = 0; i < pieces; ++i) {
                const Rect r = cellRectInside(clearCells_, left[i]);
                const float area = r.size.width * r.size.height;
                if (area > bestArea) best = r, bestArea = area;
            }
            // The pieces are searched for their largest hole each round, so once the best is under
            // 1024 pixels (16 full cells) no later round could do better.
            if (bestArea < kMinHoleArea || bestArea <= 0) break;
            found.push_back(best);
            pieces = cutHoles(left, pieces, kRoom, &best, 1);
        }
        // Emptied before the insert, so that the iterator taken from emplace stays valid for the
        // copy below.
        if (holeAnswers_.size() >= kMaxKeptAnswers) holeAnswers_.clear();
        kept = holeAnswers_.emplace(rect, std::move(found)).first;
    }
    std::copy(kept->second.begin(), kept->second.end(), holes);
    return kept->second.size();
}

Rect Texture2D::opaqueRectInside(const Rect& rect) const {
    if (allOpaque_) {
        // With no transparency the answer is the rect clipped to the texture, exact to the pixel:
        // 3 to 20 stays 3 to 20, where the grid would give 8 to 16 in a wider picture.
        const float x0 = std::max(rect.getMinX(), 0.f), y0 = std::max(rect.getMinY(), 0.f);
        const float x1 = std::min(rect.getMaxX(), float(width_)), y1 = std::min(rect.getMaxY(), float(height_));
        return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
    }
    return opaqueCells_.empty() ? Rect{} : keptOpaqueRectInside(rect);
}

Rect Texture2D::sampledInside(const Rect& rect) const {
    float l = rect.getMinX(), t = rect.getMinY(), r = rect.getMaxX(), b = rect.getMaxY();
    // In a texture 128 wide, a rect from 0 to 64 becomes 0 to 63: the left side is the texture's
    // own edge and keeps its texel. An inner rect 2 pixels wide shrinks to nothing and gives an
    // empty Rect.
    if (l > 0) l += 1;
    if (t > 0) t += 1;
    if (r < float(width_)) r -= 1;
    if (b < float(height_)) b -= 1;
    return r > l && b > t ? Rect{l, t, r - l, b - t} : Rect{};
}

size_t Texture2D::RectHash::operator()(const Rect& r) const {
    const auto h = [](float v) { return std::hash<float>{}(v); };
    size_t k = h(r.origin.x);
    for (float v : {r.origin.y, r.size.width, r.size.height}) k = k * 31 + h(v);
    return k;
}

Rect Texture2D::keptOpaqueRectInside(const Rect& rect) const {
    if (auto kept = cellAnswers_.find(rect); kept != cellAnswers_.end()) return kept->second;
    const Rect answer = cellRectInside(opaqueCells_, rect);
    // At 256 answers the whole map is thrown away instead of tracking which is oldest; rects still
    // in use are worked out again once.
    if (cellAnswers_.size() >= kMaxKeptAnswers) cellAnswers_.clear();
    cellAnswers_.emplace(rect, answer);
    return answer;
}

Rect Texture2D::cellRectInside(const std::vector<bool>& cells, const Rect& rect) const {
    const Rect whole{0, 0, float(width_), float(height_)};
    const float x0 = std::max(rect.getMinX(), 0.f), y0 = std::max(rect.getMinY(), 0.f);
    const float x1 = std::min(rect.getMaxX(), whole.getMaxX()), y1 = std::min(rect.getMaxY(), whole.getMaxY());
    if (x1 <= x0 || y1 <= y0) return {};
    // Cells wholly inside the rect (a cell at the picture's right or bottom edge may be short: it counts
    // when the rect reaches that edge).
    const auto firstCell = [](float v) { return int(std::ceil(v / kOpaqueCell)); };
    // Starts round up and ends round down: 5 to 30 covers cells 1 and 2, pixels 8 to 24. At the
    // picture's edge the short cell counts too, so in a width of 20 an end of 20 gives 3 cells,
    // not 2.
    const auto endCell = [](float v, float edge, int cells) {
        return v >= edge ? cells : int(std::floor(v / kOpaqueCell));
    };
    const int cx0 = firstCell(x0), cy0 = firstCell(y0);
    const int cx1 = endCell(x1, whole.getMaxX(), cellsWide_), cy1 = endCell(y1, whole.getMaxY(), cellsHigh_);
    if (cx1 <= cx0 || cy1 <= cy0) return {};
    // The largest rectangle of marked cells: for each row, the run of marked cells above each column, and
    // the largest rectangle under that histogram.
    const int n = cx1 - cx0;
    std::vector<int> heights(size_t(n), 0), stack;
    stack.reserve(size_t(n) + 1);
    long bestArea = 0;
    int bestX = 0, bestY = 0, bestW = 0, bestH = 0;
    for (int cy = cy0; cy < cy1; ++cy) {
        for (int i = 0; i < n; ++i)
            heights[size_t(i)] = cells[size_t(cy) * cellsWide_ + size_t(cx0 + i)] ? heights[size_t(i)] + 1 : 0;
        stack.clear();
        // The stack holds columns of rising height. The extra step at i == n has height 0 and so
        // closes whatever is still open. For heights 2, 1, 2, column 1 closes column 0 with area
        // 2; the last step closes column 2 with area 2, then column 1 across all three with area
        // 3, which wins.
        for (int i = 0; i <= n; ++i) {
            const int h = i < n ? heights[size_t(i)] : 0;
            while (!stack.empty() && heights[size_t(stack.back())] >= h) {
                const int top = heights[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long area = long(top) * (i - left);
                // Area is counted in cells, so a short edge cell weighs as much as a full one. On
                // a tie the rectangle found first stays.
                if (area > bestArea) {
                    bestArea = area;
                    bestX = left;
                    bestW = i - left;
                    bestH = top;
                    // Heights count upwards from the current row: height 3 at row 5 covers rows 3
                    // to 5.
                    bestY = cy - top + 1;
                }
            }
            stack.push_back(i);
        }
    }
    if (bestArea == 0) return {};
    // bestX counts from cx0, while bestY is already a row of the whole grid, so only x needs the
    // offset.
    const float rx0 = float((cx0 + bestX) * kOpaqueCell), ry0 = float(bestY * kOpaqueCell);
    // A short edge cell would reach past the picture, so the far sides are cut back: 3 cells end
    // at 24, cut to 20 in a picture 20 wide.
    const float rx1 = std::min(float((cx0 + bestX + bestW) * kOpaqueCell), x1);
    const float ry1 = std::min(float((bestY + bestH) * kOpaqueCell), y1);
    return {rx0, ry0, rx1 - rx0, ry1 - ry0};
}

}  // namespace engine
