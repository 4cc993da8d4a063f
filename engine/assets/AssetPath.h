#pragma once
// Names of files that one asset file gives for another (the picture of a
// sheet, the pages of an atlas). Those names come from the file, not from
// our code, so they are only followed where every other asset lies: inside
// the asset search roots or the app's writable folder.

#include <string>

namespace engine {

/// The asset name for a file that a file in folder (ending in '/', or "" for a root) refers to by name.
/// False with the reason in why when name is empty, contains a backslash or a ".." segment, or, being
/// absolute (or folder being absolute), lies outside the search roots and the writable folder.
bool referencedAssetName(const std::string& folder, const std::string& name, std::string& out,
                         std::string& why);

}  // namespace engine
