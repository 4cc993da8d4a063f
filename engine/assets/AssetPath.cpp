/*
 * Decides whether a file name written inside an asset file may be followed. A name passes text
 * checks first, is then joined to its folder unless it is absolute, and only an absolute result is
 * resolved on disk and compared with the search roots and the writable folder.
 */
#include "engine/assets/AssetPath.h"

#include <filesystem>
#include <string_view>

#include "engine/platform/FileUtils.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

/// True when path, with links followed, lies in folder (also with links followed).
bool liesIn(const fs::path& path, const std::string& folder) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    // The closing slash makes the match end at a folder boundary: with root "/app/img",
    // "/app/img/a.png" matches but "/app/img2/a.png" does not.
    const std::string prefix = root.string() + (root.string().back() == '/' ? "" : "/");
    return path.string().compare(0, prefix.size(), prefix) == 0;
}

bool insideAssetFolders(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return false;
    FileUtils& files = FileUtils::getInstance();
    for (const std::string& root : files.getSearchRoots())
        if (liesIn(real, root)) return true;
    return liesIn(real, files.getWritablePath());
}

}  // namespace

bool referencedAssetName(const std::string& folder, const std::string& name, std::string& out,
                         std::string& why) {
    out.clear();
    if (name.empty()) {
        why = "is empty";
    } else if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) {
        why = "contains a backslash or a NUL";
    } else if (hasParentSegment(name)) {
        why = "climbs out of its folder with \"..\"";
    } else {
        const std::string path = name.front() == '/' ? name : folder + name;
        // Only absolute paths are tested against the disk; folder "ui/" with name "a.png" gives
        // "ui/a.png", which is accepted as it stands.
        if (path.front() != '/' || insideAssetFolders(path)) {
            out = path;
            return true;
        }
        why = "lies outside the asset folders and the app's folder";
    }
    return false;
}

}  // namespace engine
