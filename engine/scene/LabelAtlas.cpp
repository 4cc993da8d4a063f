#include "engine/scene/LabelAtlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {
namespace {

constexpr int kBorder = 1;     // edge pixels repeated around each text
constexpr int kShelfStep = 8;  // shelf heights are multiples of it
constexpr int kMaxPages = 4;

/// The text's pixels with its edge pixels repeated kBorder times around it (what clamping at a texture's
/// edge samples), rows top first.
std::vector<uint8_t> withBorder(const TextImage& image) {
    const int w = image.width + 2 * kBorder, h = image.height + 2 * kBorder;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(y - kBorder, 0, image.height - 1);
        for (int x = 0; x < w; ++x) {
            const int sx = std::clamp(x - kBorder, 0, image.width - 1);
            std::memcpy(&out[(size_t(y) * w + x) * 4], &image.rgba[(size_t(sy) * image.width + sx) * 4], 4);
        }
    }
    return out;
}

struct Shelf {
    int y = 0, height = 0;
    int end = 0;                             // first free column at the right
    std::vector<std::pair<int, int>> holes;  // (x, width) given back left of end
};

struct Entry {
    int x, y, width, height;  // the text's pixels, border not included
    size_t shelf;
    TextLayout layout;
    TextStyle style;
};

struct Page {
    RefPtr<Texture2D> texture;
    std::vector<Shelf> shelves;
    int shelvesEnd = 0;  // first row below the last shelf
    std::map<uint32_t, Entry> entries;

    /// The whole page: every text on it rendered again.
    bool render(std::vector<uint8_t>& pixels) const {
        pixels.assign(size_t(LabelAtlas::kSide) * LabelAtlas::kSide * 4, 0);
        for (const auto& [id, e] : entries) {
            TextImage image;
            if (!TextRasterizer::render(e.layout, e.style, image) || image.width != e.width ||
                image.height != e.height)
                continue;
            const std::vector<uint8_t> block = withBorder(image);
            const size_t row = size_t(e.width + 2 * kBorder) * 4;
            for (int y = 0; y < e.height + 2 * kBorder; ++y)
                std::memcpy(&pixels[(size_t(e.y - kBorder + y) * LabelAtlas::kSide + (e.x - kBorder)) * 4],
                            &block[y * row], row);
        }
        return true;
    }

    /// A place for a w x h block (border included) on a shelf at most a step taller than it needs.
    bool allocate(int w, int h, int& x, int& y, size_t& shelfIndex) {
        const int height = (h + kShelfStep - 1) / kShelfStep * kShelfStep;
        for (size_t s = 0; s < shelves.size(); ++s) {
            Shelf& shelf = shelves[s];
            if (shelf.height < h || shelf.height > height + kShelfStep) continue;
            for (auto& hole : shelf.holes) {
                if (hole.second < w) continue;
                x = hole.first, y = shelf.y, shelfIndex = s;
                hole.first += w;
                hole.second -= w;
                std::erase_if(shelf.holes, [](const auto& h) { return h.second == 0; });
                return true;
            }
            if (shelf.end + w <= LabelAtlas::kSide) {
                x = shelf.end, y = shelf.y, shelfIndex = s;
                shelf.end += w;
                return true;
            }
        }
        if (shelvesEnd + height > LabelAtlas::kSide) return false;
        shelves.push_back({shelvesEnd, height, w, {}});
        x = 0, y = shelvesEnd, shelfIndex = shelves.size() - 1;
        shelvesEnd += height;
        return true;
    }

    void free(const Entry& e) {
        Shelf& shelf = shelves[e.shelf];
        shelf.holes.push_back({e.x - kBorder, e.width + 2 * kBorder});
        // Neighbouring holes become one, and the holes at the right end give the shelf back its room.
        std::sort(shelf.holes.begin(), shelf.holes.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& h : shelf.holes) {
            if (!merged.empty() && merged.back().first + merged.back().second == h.first)
                merged.back().second += h.second;
            else
                merged.push_back(h);
        }
        while (!merged.empty() && merged.back().first + merged.back().second == shelf.end) {
            shelf.end = merged.back().first;
            merged.pop_back();
        }
        shelf.holes = std::move(merged);
    }
};

struct Atlas {
    // Pages never move (their textures' pixel sources point at them); a page whose last text went lets its
    // texture go.
    std::vector<std::unique_ptr<Page>> pages;
    uint32_t nextId = 1;
    bool enabled = true;
};

Atlas& atlas() {
    // Never destroyed: labels that outlive static destruction still give their slots back.
    static Atlas* a = new Atlas;
    return *a;
}

}  // namespace

LabelAtlas::Slot LabelAtlas::place(const TextLayout& layout, const TextStyle& style, const TextImage& image) {
    Atlas& a = atlas();
    const int w = image.width + 2 * kBorder, h = image.height + 2 * kBorder;
    if (!a.enabled || image.width <= 0 || image.height <= 0 || w > kMaxWidth || h > kMaxHeight) return {};
    // A new page only when none of the others has room.
    for (size_t p = 0; p <= a.pages.size() && p < size_t(kMaxPages); ++p) {
        if (p == a.pages.size()) a.pages.push_back(std::make_unique<Page>());
        Page& page = *a.pages[p];
        int x, y;
        size_t shelf;
        if (!page.allocate(w, h, x, y, shelf)) continue;
        if (!page.texture) {
            const std::vector<uint8_t> clear(size_t(kSide) * kSide * 4, 0);
            page.texture = Texture2D::createFromPixels(kSide, kSide, clear.data(), true);
            page.texture->setPixelSource([&page](std::vector<uint8_t>& pixels) { return page.render(pixels); });
            page.texture->releasePixels();  // made from the texts on it when it is uploaded
        }
        Slot slot;
        slot.page = page.texture;
        slot.x = x + kBorder, slot.y = y + kBorder, slot.width = image.width, slot.height = image.height;
        slot.id = a.nextId++;
        page.entries.emplace(slot.id, Entry{slot.x, slot.y, slot.width, slot.height, shelf, layout, style});
        // A page already on the GPU takes the new text into its place; one not yet uploaded renders it with
        // the others when it is.
        Renderer* renderer = Renderer::getCurrent();
        if (renderer && page.texture->glName) {
            const std::vector<uint8_t> block = withBorder(image);
            renderer->updateTextureRegion(page.texture.get(), x, y, w, h, block.data());
        }
        return slot;
    }
    return {};
}

void LabelAtlas::release(Slot& slot) {
    if (!slot) return;
    for (const auto& page : atlas().pages) {
        if (page->texture != slot.page) continue;
        auto it = page->entries.find(slot.id);
        if (it != page->entries.end()) {
            page->free(it->second);
            page->entries.erase(it);
        }
        if (page->entries.empty()) {
            page->texture = nullptr;
            page->shelves.clear();
            page->shelvesEnd = 0;
        }
        break;
    }
    slot = Slot{};
}

void LabelAtlas::setEnabled(bool on) {
    atlas().enabled = on;
}

bool LabelAtlas::isEnabled() {
    return atlas().enabled;
}

int LabelAtlas::getPageCount() {
    int n = 0;
    for (const auto& page : atlas().pages) n += !page->entries.empty();
    return n;
}

}  // namespace engine
