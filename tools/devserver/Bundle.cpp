/*
 * Builds the version text and zip archive that the development server hands out. makeBundle()
 * gathers name and content pairs, from a folder or from the built-in list, and zipEntries() packs
 * them through a temporary file and reads the result back into memory. A failure is told by
 * filling error and leaving the archive empty; the version is set in either case.
 */
#include "tools/devserver/Bundle.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace devserver {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;  // name, content

// A stand-in bundle: the app stores it and never reads it, so the contents only need to look the part.
Entries builtInEntries() {
    return {
        {"ssl/ca-bundle.pem",
         "-----BEGIN CERTIFICATE-----\n"
         "ZGV2ZWxvcG1lbnQgc3RhbmQtaW4sIG5vdCBhIHJlYWwgY2VydGlmaWNhdGU=\n"
         "-----END CERTIFICATE-----\n"},
        {"ssl/README.txt", "Local development bundle served by tamiro_devserver.\n"},
    };
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, without an
// error.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool readFolder(const fs::path& folder, Entries& entries, std::string& error) {
    std::error_code ec;
    // Construction and increment report through ec instead of throwing. The first error ends the
    // walk and is turned into the message below.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        entries.emplace_back(fs::relative(it->path(), folder).generic_string(), readWhole(it->path()));
    }
    if (ec) error = "cannot read " + folder.string() + ": " + ec.message();
    return !ec;
}

/// Zips entries through a temporary file (the zip writer works on files).
std::string zipEntries(const Entries& entries, std::string& error) {
    std::string path = (fs::temp_directory_path() / "tamiro_devserver_XXXXXX").string();
    // mkstemp() writes the final name into path in place and creates the file, so the name is
    // taken before the zip writer opens it.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        error = "cannot create a temporary file";
        return "";
    }
    close(fd);
    bool ok = false;
    if (zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE)) {
        ok = true;
        for (const auto& [name, content] : entries) {
            zip_fileinfo info{};
            // After a first failure ok stays false and the remaining steps are skipped.
            ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
            ok = ok && zipWriteInFileInZip(zip, content.data(), unsigned(content.size())) == ZIP_OK;
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        }
        // zipClose() stands first so that it runs, and frees the handle, even when ok is already
        // false.
        ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    }
    std::string bytes;
    if (ok) {
        bytes = readWhole(path);
    } else {
        error = "cannot write the archive";
    }
    fs::remove(path);
    return bytes;
}

}  // namespace

Bundle makeBundle(const std::string& version, const std::string& folder, std::string& error) {
    Bundle bundle{version, ""};
    Entries entries;
    if (folder.empty())
        entries = builtInEntries();
    else if (!readFolder(folder, entries, error))
        return bundle;
    bundle.zip = zipEntries(entries, error);
    return bundle;
}

}  // namespace devserver
