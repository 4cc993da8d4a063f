#pragma once
// Names of files that one asset file gives for another (the picture of a
// sheet, the pages of an atlas). Those names come from the file, not from
// our code, so they are only followed where every other asset lies: inside
// the asset search roots or the app's writable folder.

#include <algorithm>
#include <string>
#include <string_view>

namespace engine {

/// True when one of name's '/'-separated segments is "..", which would climb out of the folder it is
/// read against. Inline, so that code built apart from the engine (the unpacker's thread test) has it too.
inline bool hasParentSegment(std::string_view name) {
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        if (name.substr(start, slash - start) == "..") return true;
        start = slash + 1;
    }
    return false;
}

/// The asset name for a file that a file in folder (ending in '/', or "" for a root) refers to by name.
/// False with the reason in why when name is empty, contains a backslash or a ".." segment, or, being
/// absolute (or folder being absolute), lies outside the search roots and the writable folder.
bool referencedAssetName(const std::string& folder, const std::string& name, std::string& out,
                         std::string& why);

}  // namespace engine
