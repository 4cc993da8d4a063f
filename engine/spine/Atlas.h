#pragma once
// A texture atlas in the Spine/libGDX text format: pages (images) cut into
// named regions. Reads the 3.x fixed-order syntax and the 4.x one (`bounds`,
// `offsets`, numeric `rotate`, header lines before the first page). Regions
// keep their trimmed size in upright terms and their corner texture
// coordinates, already turned for regions stored rotated counter-clockwise.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine::spine {

struct AtlasPage {
    std::string name;
    RefPtr<Texture2D> texture;
    int width = 0, height = 0;
    bool pma = false;
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    /// Top-left of the region's box on the page (y down) and the trimmed size, upright.
    int x = 0, y = 0, width = 0, height = 0;
    /// Untrimmed size, and the pixels stripped on the left and at the bottom (y up).
    float originalWidth = 0, originalHeight = 0;
    float offsetX = 0, offsetY = 0;
    /// 0 or 90 (stored turned 90° counter-clockwise on the page).
    int degrees = 0;
    int index = -1;
    /// Texture coordinates of the upright image's corners (v = 0 at the page's top row).
    float blU = 0, blV = 0, tlU = 0, tlV = 0, trU = 0, trV = 0, brU = 0, brV = 0;
};

class Atlas : public Ref {
public:
    /// Reads an atlas file (resolved through FileUtils) and its page images (through the texture cache,
    /// from the atlas's folder); null and a log line naming the file when any of it is missing or malformed.
    static Atlas* createFromFile(const std::string& atlasFile);
    /// Parses atlas text; pages are looked up as imageDir + page name. null and a log line on failure.
    static Atlas* createFromText(const std::string& text, const std::string& imageDir,
                                 const std::string& nameForLogs);

    /// First region with that name, or null.
    const AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<AtlasPage>& getPages() const { return pages_; }
    const std::vector<AtlasRegion>& getRegions() const { return regions_; }
    const std::string& getFileName() const { return fileName_; }

private:
    Atlas() = default;
    bool init(const std::string& text, const std::string& imageDir, const std::string& nameForLogs);
    bool loadPages(const std::string& imageDir);

    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
    std::unordered_map<std::string, size_t> regionIndex_;  // name -> first region of that name
    std::string fileName_;
};

}  // namespace engine::spine
