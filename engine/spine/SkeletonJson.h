#pragma once
// Reads skeleton JSON as written by the editor's versions 3.x and 4.0 to 4.2,
// chosen by the version the file gives. The 4.x layout keys each bone
// channel on its own timeline, eases each value on its own curve (given in
// the keys' own units), splits slot colours into rgba/rgb/alpha keys and
// names constraint mixes per axis; it reads into the same runtime model.
// What the runtime cannot show (4.2 physics, sequence keys, inherit keys) is
// left out with one log line per file that says what.

#include <string>

namespace engine::spine {

class Atlas;
class SkeletonData;

class SkeletonJson {
public:
    /// Loads the atlas and then the skeleton; null and a log line naming the file on any failure.
    static SkeletonData* readFiles(const std::string& jsonFile, const std::string& atlasFile, float scale);
    /// Parses JSON text against a loaded atlas (retained by the result); null and a log line on failure.
    static SkeletonData* read(const std::string& json, Atlas* atlas, float scale,
                              const std::string& nameForLogs);
};

}  // namespace engine::spine
