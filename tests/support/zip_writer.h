#pragma once
// Writes zip archives for tests and benchmarks with minizip, including the
// lies a hostile server could tell: sizes the headers declare but the data
// does not have, symbolic-link entries, any name at all.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ziptest {

struct Entry {
    Entry(std::string name, std::string data, bool symlink = false, std::optional<uint64_t> declaredSize = {})
        : name(std::move(name)), data(std::move(data)), symlink(symlink), declaredSize(declaredSize) {}

    std::string name;
    std::string data;
    /// A Unix symbolic link whose target is data.
    bool symlink = false;
    /// The uncompressed size the headers declare; the real size of data when unset.
    std::optional<uint64_t> declaredSize;
    /// The compression method the headers name: unset deflates (stores an empty entry); 0 stores; any
    /// other method writes data as it is, as if it were compressed that way.
    std::optional<int> method;
};

/// e with its compression method set.
inline Entry withMethod(Entry e, int method) {
    e.method = method;
    return e;
}

/// Writes the entries, in order, as a deflated zip archive at path (an empty list gives an archive without
/// entries). False when minizip fails.
bool writeZip(const std::string& path, const std::vector<Entry>& entries, int level = 6,
              const std::string& comment = "");

/// The same archive as bytes.
std::string zipBytes(const std::vector<Entry>& entries, int level = 6, const std::string& comment = "");

}  // namespace ziptest
