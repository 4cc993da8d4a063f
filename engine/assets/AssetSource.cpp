/*
 * Supplies asset bytes with shared ownership, and finds assets in folders on disk.
 * AssetSource::read first looks in live_, which remembers weakly what earlier reads returned, and
 * calls the source's load() only when those bytes are no longer held. FolderSource's load()
 * resolves a name through diskPath and reads the file whole. A missing or unreadable file ends as
 * empty data with a log line.
 */
#include "engine/assets/AssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// Longer names cannot name a file on Linux; refusing them early keeps odd input cheap.
constexpr size_t kMaxPath = 4096;

std::string joinPath(const std::string& root, const std::string& name) {
    if (root.empty()) return name;
    if (root.back() == '/') return root + name;
    return root + '/' + name;
}

/// Reads the whole of an open descriptor into out; false on a read error.
bool readAll(int fd, std::vector<unsigned char>& out) {
    struct stat st;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // reports 0 or grows is still read whole.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    unsigned char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

}  // namespace

// A NUL would cut the name short in c_str(), so that a different file could be opened than the one
// named.
bool usableFileName(const std::string& name) {
    return !name.empty() && name.size() < kMaxPath && name.find('\0') == std::string::npos;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return usableFileName(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

AssetData AssetData::owning(std::vector<unsigned char> bytes) {
    auto held = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
    AssetData d;
    d.data_ = held->data();
    d.size_ = held->size();
    // Moving held hands over ownership without moving the vector itself, so data_ stays valid for
    // as long as the keeper is held.
    d.keeper_ = std::move(held);
    return d;
}

AssetData AssetData::view(const unsigned char* data, size_t size, std::shared_ptr<const void> keeper) {
    AssetData d;
    d.data_ = data;
    d.size_ = size;
    d.keeper_ = std::move(keeper);
    return d;
}

AssetData AssetSource::read(const std::string& name) const {
    if (auto it = live_.find(name); it != live_.end()) {
        // Locking gives a strong reference in the same step as the check, so the bytes cannot be
        // freed before the view is returned.
        if (std::shared_ptr<const void> keeper = it->second.keeper.lock())
            return AssetData::view(it->second.data, it->second.size, std::move(keeper));
        live_.erase(it);
    }
    AssetData data = load(name);
    // Empty results are not remembered, so the next read asks load() again, for instance after the
    // file has appeared.
    if (data.empty() || !data.keeper_) return data;
    // Names of assets no longer held are dropped now and then, so the table stays the size of what lives.
    if (live_.size() >= 256 && live_.size() % 256 == 0)
        std::erase_if(live_, [](const auto& entry) { return entry.second.keeper.expired(); });
    live_[name] = Live{data.keeper_, data.data_, data.size_};
    return data;
}

FolderSource::FolderSource(std::vector<std::string> roots) : roots_(std::move(roots)) {}

std::string FolderSource::describe() const {
    std::string text = "folder";
    for (const std::string& root : roots_) text += " " + root;
    return roots_.empty() ? "the working folder" : text;
}

std::string FolderSource::diskPath(const std::string& name) const {
    if (!usableFileName(name)) return "";
    // Absolute names bypass the roots. Relative ones go to the first root that has the file: with
    // roots "a" and "b", a file in both comes from "a".
    if (name.front() == '/' || roots_.empty()) return isRegularFile(name) ? name : "";
    for (const std::string& root : roots_) {
        std::string path = joinPath(root, name);
        if (path.size() < kMaxPath && isRegularFile(path)) return path;
    }
    return "";
}

bool FolderSource::isFolder(const std::string& name) const {
    if (!usableFileName(name)) return false;
    std::error_code ec;
    if (name.front() == '/' || roots_.empty()) return fs::is_directory(name, ec);
    return std::any_of(roots_.begin(), roots_.end(),
                       [&](const std::string& root) { return fs::is_directory(joinPath(root, name), ec); });
}

long long FolderSource::sizeOf(const std::string& name) const {
    const std::string path = diskPath(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

AssetData FolderSource::readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !readAll(fd, bytes)) {
        log("FileUtils: cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
        // Whatever was read before the error is dropped, so a caller gets the whole file or
        // nothing.
        bytes.clear();
    }
    if (fd >= 0) ::close(fd);
    return AssetData::owning(std::move(bytes));
}

AssetData FolderSource::load(const std::string& name) const {
    const std::string path = diskPath(name);
    if (path.empty()) {
        log("FileUtils: cannot find \"%s\"", name.c_str());
        return {};
    }
    return readFile(path);
}

}  // namespace engine
