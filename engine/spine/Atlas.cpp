/*
 * Turns atlas text into a table of regions with ready texture coordinates. Both factories lead to
 * init(), which walks the text line by line with a three-state machine, fills pages_ and regions_,
 * then indexes the regions by name and hands over to loadPages(). That last step needs the
 * finished lists: it loads each page's image first, because a page without a stated size takes it
 * from the texture, and the coordinates are divided by that size. A failure at any step logs a
 * line and makes the factory return null, so callers don't see a half-filled atlas.
 */
#include "engine/spine/Atlas.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/assets/AssetPath.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine::spine {
namespace {

// Strips '\r' at the back only, which is enough for files with CRLF line ends, since init() splits
// at '\n'. The result still points into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Every coordinate, size and offset lies within this many pixels of zero: far beyond any texture, and
// small enough that sums such as x + width can never overflow an int.
constexpr long kMaxPixels = 1 << 20;

// Whole number in lo..hi, else false.
bool parseInteger(std::string_view text, long lo, long hi, int& out) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string v(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long n = std::strtol(v.c_str(), &end, 10);
    // Rejects text without digits (end has not moved), trailing characters ("12px" stops at 'p'),
    // overflow of long and values outside lo..hi. out is untouched in all these cases.
    if (end == v.c_str() || *end != '\0' || errno == ERANGE || n < lo || n > hi) return false;
    out = int(n);
    return true;
}

// One `key: v1, v2, ...` line (values trimmed, at most 4 kept).
struct Entry {
    // Views into the atlas text, so an Entry must not outlive it.
    std::string_view key;
    std::string_view values[4];
    int count = 0;

    /// Reads the first n values as whole numbers in lo..hi; false when one is missing or is not.
    bool integers(int n, long lo, long hi, int* out) const {
        if (count < n) return false;
        for (int i = 0; i < n; ++i)
            if (!parseInteger(values[i], lo, hi, out[i])) return false;
        return true;
    }
    bool ok(int needed) const { return count >= needed; }
};

// A line without a colon is not an entry, which is how init() tells names from settings. "xy: 2,
// 4" gives key "xy" and count 2. At least one value is stored even for "key:" (an empty one), so
// values[0] can be read whenever this returns true.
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

/// Degrees of a `rotate` value ("true" = 90); false when it is neither a flag nor a whole number.
bool parseRotate(std::string_view v, int& degrees) {
    if (v == "true") return degrees = 90, true;
    if (v == "false") return degrees = 0, true;
    return parseInteger(v, -360, 360, degrees);
}

}  // namespace

Atlas* Atlas::createFromFile(const std::string& atlasFile) {
    FileUtils& files = FileUtils::getInstance();
    if (!files.isFileExist(atlasFile)) {
        log("Atlas: file \"%s\" not found", atlasFile.c_str());
        return nullptr;
    }
    const std::string text = files.getStringFromFile(atlasFile);
    // Page images sit next to the atlas; keep the name relative so the texture cache shares them.
    const size_t slash = atlasFile.find_last_of('/');
    // The slash is kept: "spine/hero.atlas" gives "spine/", and a bare file name gives "".
    const std::string dir = slash == std::string::npos ? "" : atlasFile.substr(0, slash + 1);
    return createFromText(text, dir, atlasFile);
}

Atlas* Atlas::createFromText(const std::string& text, const std::string& imageDir,
                             const std::string& nameForLogs) {
    Atlas* atlas = new Atlas();
    if (!atlas->init(text, imageDir, nameForLogs)) {
        // Deleted directly, because autorelease() is called only after init() has succeeded.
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
        // Does nothing when no region is open, so blank lines in a row and page names can call it
        // freely.
        if (!region) return true;
        if (!sizeSeen) {
            log("Atlas: %s: region \"%s\" has no size", file, region->name.c_str());
            return false;
        }
        // Filled in only when the region ends, as the original size may come on a later line or
        // not at all; an untrimmed region then uses its own size.
        if (region->originalWidth <= 0) region->originalWidth = float(region->width);
        if (region->originalHeight <= 0) region->originalHeight = float(region->height);
        region = nullptr;
        return true;
    };

    size_t pos = 0;
    // "<=" gives one last pass at the very end of the text: a final newline yields an empty line
    // there, and empty text yields just that one.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string_view line = trim(std::string_view(text).substr(pos, nl - pos));
        pos = nl + 1;

        if (line.empty()) {
            // A blank line closes the region and the page, so the next name line starts a new
            // page.
            if (!finishRegion()) return false;
            state = State::ExpectPage;
            continue;
        }
        Entry e;
        const bool isEntry = parseEntry(line, e);
        if (!isEntry) {
            // Must come before the push_back below, which may move the regions and leave the old
            // region pointer dangling.
            if (!finishRegion()) return false;
            if (state == State::ExpectPage) {
                pages_.push_back(AtlasPage{std::string(line), nullptr, 0, 0, false});
                page = &pages_.back();
                state = State::PageHeader;
            } else {
                regions_.push_back(AtlasRegion{});
                region = &regions_.back();
                region->name = std::string(line);
                // The page just read. It is never -1, since the state reaches this branch only
                // after a page name.
                region->page = int(pages_.size()) - 1;
                sizeSeen = false;
                state = State::Region;
            }
            continue;
        }
        if (state == State::ExpectPage) continue;  // 4.x header lines before the first page
        // Numbers are range-checked before they become ints: the texture coordinates add them up.
        auto bad = [&](const std::string& owner) {
            log("Atlas: %s: \"%s\": \"%.*s\" is not a whole number in range", file, owner.c_str(),
                int(e.key.size()), e.key.data());
            return false;
        };
        if (state == State::PageHeader) {
            // An entry with too few values is skipped, not refused. A page then keeps size 0 and
            // takes its texture's; a region stays without a size and fails in finishRegion().
            if (e.key == "size" && e.ok(2)) {
                int v[2];
                if (!e.integers(2, 0, kMaxPixels, v)) return bad(page->name);
                page->width = v[0];
                page->height = v[1];
            } else if (e.key == "pma") {
                page->pma = e.values[0] == "true";
            }
            // format, filter, repeat, scale: the engine decides these for every texture.
            continue;
        }
        // Region lines.
        int v[4];
        if (e.key == "xy" && e.ok(2)) {
            if (!e.integers(2, 0, kMaxPixels, v)) return bad(region->name);
            region->x = v[0];
            region->y = v[1];
        } else if (e.key == "size" && e.ok(2)) {
            if (!e.integers(2, 0, kMaxPixels, v)) return bad(region->name);
            region->width = v[0];
            region->height = v[1];
            sizeSeen = true;
        } else if (e.key == "bounds" && e.ok(4)) {
            if (!e.integers(4, 0, kMaxPixels, v)) return bad(region->name);
            region->x = v[0];
            region->y = v[1];
            region->width = v[2];
            region->height = v[3];
            sizeSeen = true;
        } else if (e.key == "orig" && e.ok(2)) {
            if (!e.integers(2, 0, kMaxPixels, v)) return bad(region->name);
            region->originalWidth = float(v[0]);
            region->originalHeight = float(v[1]);
        } else if (e.key == "offset" && e.ok(2)) {
            if (!e.integers(2, -kMaxPixels, kMaxPixels, v)) return bad(region->name);
            region->offsetX = float(v[0]);
            region->offsetY = float(v[1]);
        } else if (e.key == "offsets" && e.ok(4)) {
            // Checked in two parts because offsets may be negative and the original size may not.
            if (!e.integers(2, -kMaxPixels, kMaxPixels, v) ||
                !parseInteger(e.values[2], 0, kMaxPixels, v[2]) ||
                !parseInteger(e.values[3], 0, kMaxPixels, v[3]))
                return bad(region->name);
            region->offsetX = float(v[0]);
            region->offsetY = float(v[1]);
            region->originalWidth = float(v[2]);
            region->originalHeight = float(v[3]);
        } else if (e.key == "rotate") {
            if (!parseRotate(e.values[0], region->degrees)) return bad(region->name);
            if (region->degrees != 0 && region->degrees != 90) {
                log("Atlas: %s: region \"%s\" rotated %d degrees is not supported; drawn unrotated", file,
                    region->name.c_str(), region->degrees);
                // Loading goes on: a value such as 180 costs a log line, not the atlas.
                region->degrees = 0;
            }
        } else if (e.key == "index") {
            if (!e.integers(1, -1, INT_MAX, &region->index)) return bad(region->name);
        }
        // split, pad and 4.x custom values carry nothing this runtime draws.
    }
    // Closes the last region when the text does not end in a newline.
    if (!finishRegion()) return false;
    if (pages_.empty()) {
        log("Atlas: %s: no pages", file);
        return false;
    }
    // emplace keeps the existing entry, so the first of several regions with one name wins.
    for (size_t i = 0; i < regions_.size(); ++i) regionIndex_.emplace(regions_[i].name, i);
    return loadPages(imageDir);
}

bool Atlas::loadPages(const std::string& imageDir) {
    for (AtlasPage& page : pages_) {
        std::string path, why;
        if (!referencedAssetName(imageDir, page.name, path, why)) {
            log("Atlas: %s: page image \"%s\" %s", fileName_.c_str(), page.name.c_str(), why.c_str());
            return false;
        }
        if (!FileUtils::getInstance().isFileExist(path)) {
            log("Atlas: %s: page image \"%s\" not found", fileName_.c_str(), path.c_str());
            return false;
        }
        page.texture = TextureCache::getInstance().addImage(path);
        if (!page.texture) {
            log("Atlas: %s: page image \"%s\" cannot be loaded", fileName_.c_str(), path.c_str());
            return false;
        }
        // Needed before the division below, where a size of 0 would spoil the coordinates.
        if (page.width <= 0 || page.height <= 0) {
            page.width = page.texture->getPixelsWide();
            page.height = page.texture->getPixelsHigh();
        }
    }
    for (AtlasRegion& r : regions_) {
        const AtlasPage& page = pages_[size_t(r.page)];
        const float pw = float(page.width), ph = float(page.height);
        const float u1 = r.x / pw, v1 = r.y / ph;
        // Width and height are upright, so they swap on the page. With x 10, y 20, width 30,
        // height 40 on a 100 x 200 page, the box is 40 wide and 30 high: u runs 0.1 to 0.5 and v
        // 0.1 to 0.25. The image's top left is then at (0.1, 0.25) and its top right at (0.1,
        // 0.1).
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
    auto it = regionIndex_.find(name);
    // The pointer leads into regions_, which only loading changes, so it is good for as long as
    // the atlas lives.
    return it == regionIndex_.end() ? nullptr : &regions_[it->second];
}

}  // namespace engine::spine
