#include "engine/spine/Atlas.h"

#include <cstdlib>
#include <cstring>

#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine::spine {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One `key: v1, v2, ...` line (values trimmed, at most 4 kept).
struct Entry {
    std::string_view key;
    std::string_view values[4];
    int count = 0;

    int integer(int i, int fallback = 0) const {
        if (i >= count) return fallback;
        std::string v(values[i]);
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        return end == v.c_str() ? fallback : int(n);
    }
    bool ok(int needed) const { return count >= needed; }
};

bool parseEntry(std::string_view line, Entry& e) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    e.key = trim(line.substr(0, colon));
    std::string_view rest = line.substr(colon + 1);
    e.count = 0;
    while (e.count < 4) {
        size_t comma = rest.find(',');
        e.values[e.count++] = trim(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return true;
}

int parseRotate(std::string_view v) {
    if (v == "true") return 90;
    if (v == "false") return 0;
    return std::atoi(std::string(v).c_str());
}

}  // namespace

Atlas* Atlas::createFromFile(const std::string& atlasFile) {
    FileUtils& files = FileUtils::getInstance();
    if (files.fullPathForFilename(atlasFile).empty()) {
        log("Atlas: file \"%s\" not found", atlasFile.c_str());
        return nullptr;
    }
    const std::string text = files.getStringFromFile(atlasFile);
    // Page images sit next to the atlas; keep the name relative so the texture cache shares them.
    const size_t slash = atlasFile.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : atlasFile.substr(0, slash + 1);
    return createFromText(text, dir, atlasFile);
}

Atlas* Atlas::createFromText(const std::string& text, const std::string& imageDir,
                             const std::string& nameForLogs) {
    Atlas* atlas = new Atlas();
    if (!atlas->init(text, imageDir, nameForLogs)) {
        delete atlas;
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

bool Atlas::init(const std::string& text, const std::string& imageDir, const std::string& nameForLogs) {
    fileName_ = nameForLogs;
    const char* file = nameForLogs.c_str();
    enum class State { ExpectPage, PageHeader, Region } state = State::ExpectPage;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool sizeSeen = false;  // whether the region gave `size` (3.x) or `bounds` (4.x)

    auto finishRegion = [&]() -> bool {
        if (!region) return true;
        if (!sizeSeen) {
            log("Atlas: %s: region \"%s\" has no size", file, region->name.c_str());
            return false;
        }
        if (region->originalWidth <= 0) region->originalWidth = float(region->width);
        if (region->originalHeight <= 0) region->originalHeight = float(region->height);
        region = nullptr;
        return true;
    };

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string_view line = trim(std::string_view(text).substr(pos, nl - pos));
        pos = nl + 1;

        if (line.empty()) {
            if (!finishRegion()) return false;
            state = State::ExpectPage;
            continue;
        }
        Entry e;
        const bool isEntry = parseEntry(line, e);
        if (!isEntry) {
            if (!finishRegion()) return false;
            if (state == State::ExpectPage) {
                pages_.push_back(AtlasPage{std::string(line), nullptr, 0, 0, false});
                page = &pages_.back();
                state = State::PageHeader;
            } else {
                regions_.push_back(AtlasRegion{});
                region = &regions_.back();
                region->name = std::string(line);
                region->page = int(pages_.size()) - 1;
                sizeSeen = false;
                state = State::Region;
            }
            continue;
        }
        if (state == State::ExpectPage) continue;  // 4.x header lines before the first page
        if (state == State::PageHeader) {
            if (e.key == "size" && e.ok(2)) {
                page->width = e.integer(0);
                page->height = e.integer(1);
            } else if (e.key == "pma") {
                page->pma = e.values[0] == "true";
            }
            // format, filter, repeat, scale: the engine decides these for every texture.
            continue;
        }
        // Region lines.
        if (e.key == "xy" && e.ok(2)) {
            region->x = e.integer(0);
            region->y = e.integer(1);
        } else if (e.key == "size" && e.ok(2)) {
            region->width = e.integer(0);
            region->height = e.integer(1);
            sizeSeen = true;
        } else if (e.key == "bounds" && e.ok(4)) {
            region->x = e.integer(0);
            region->y = e.integer(1);
            region->width = e.integer(2);
            region->height = e.integer(3);
            sizeSeen = true;
        } else if (e.key == "orig" && e.ok(2)) {
            region->originalWidth = float(e.integer(0));
            region->originalHeight = float(e.integer(1));
        } else if (e.key == "offset" && e.ok(2)) {
            region->offsetX = float(e.integer(0));
            region->offsetY = float(e.integer(1));
        } else if (e.key == "offsets" && e.ok(4)) {
            region->offsetX = float(e.integer(0));
            region->offsetY = float(e.integer(1));
            region->originalWidth = float(e.integer(2));
            region->originalHeight = float(e.integer(3));
        } else if (e.key == "rotate") {
            region->degrees = parseRotate(e.values[0]);
            if (region->degrees != 0 && region->degrees != 90) {
                log("Atlas: %s: region \"%s\" rotated %d degrees is not supported; drawn unrotated", file,
                    region->name.c_str(), region->degrees);
                region->degrees = 0;
            }
        } else if (e.key == "index") {
            region->index = e.integer(0, -1);
        }
        // split, pad and 4.x custom values carry nothing this runtime draws.
    }
    if (!finishRegion()) return false;
    if (pages_.empty()) {
        log("Atlas: %s: no pages", file);
        return false;
    }
    return loadPages(imageDir);
}

bool Atlas::loadPages(const std::string& imageDir) {
    for (AtlasPage& page : pages_) {
        const std::string path = imageDir + page.name;
        if (FileUtils::getInstance().fullPathForFilename(path).empty()) {
            log("Atlas: %s: page image \"%s\" not found", fileName_.c_str(), path.c_str());
            return false;
        }
        page.texture = TextureCache::getInstance().addImage(path);
        if (!page.texture) {
            log("Atlas: %s: page image \"%s\" cannot be loaded", fileName_.c_str(), path.c_str());
            return false;
        }
        if (page.width <= 0 || page.height <= 0) {
            page.width = page.texture->getPixelsWide();
            page.height = page.texture->getPixelsHigh();
        }
    }
    for (AtlasRegion& r : regions_) {
        const AtlasPage& page = pages_[size_t(r.page)];
        const float pw = float(page.width), ph = float(page.height);
        const float u1 = r.x / pw, v1 = r.y / ph;
        if (r.degrees == 90) {
            // Stored turned counter-clockwise: the image's top edge runs up the box's left side.
            const float u2 = (r.x + r.height) / pw, v2 = (r.y + r.width) / ph;
            r.tlU = u1, r.tlV = v2;
            r.trU = u1, r.trV = v1;
            r.brU = u2, r.brV = v1;
            r.blU = u2, r.blV = v2;
        } else {
            const float u2 = (r.x + r.width) / pw, v2 = (r.y + r.height) / ph;
            r.tlU = u1, r.tlV = v1;
            r.trU = u2, r.trV = v1;
            r.brU = u2, r.brV = v2;
            r.blU = u1, r.blV = v2;
        }
    }
    return true;
}

const AtlasRegion* Atlas::findRegion(const std::string& name) const {
    for (const AtlasRegion& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace engine::spine
