#pragma once
// Reads skeleton JSON as written by the editor's versions 3.7 and 3.8 (and
// the compatible older 3.x files): both skin layouts, both curve syntaxes,
// every bone transform mode, region attachments, bone and slot timelines,
// draw order and events. Meshes, constraints, deform, paths and clipping are
// skipped, with one log line per file that says what was left out.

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
