#pragma once
// The bundle file role: a version text and a small zip archive, built once
// at start-up, either from a folder's files or from a built-in set of files.

#include <string>

namespace devserver {

struct Bundle {
    std::string version;  // the body of "/ssl_version.html", byte for byte
    std::string zip;      // the body of "/ssl.zip"; empty when it could not be built
};

/// The archive of every regular file under folder (names relative to it, '/'-separated), or of the
/// built-in files when folder is empty. error says why the archive is empty.
Bundle makeBundle(const std::string& version, const std::string& folder, std::string& error);

}  // namespace devserver
