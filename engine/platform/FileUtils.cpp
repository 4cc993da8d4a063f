/*
 * Routes lookups by the first character of a name: a leading '/' means the disk, anything else the
 * current asset source. Switching between folders and an archive swaps one shared source object,
 * which the text, byte and size queries then reach. Writing, removing, renaming and listing bypass
 * that source and use the path as given, so a relative one resolves against the working folder.
 * Saving goes through a temporary file, and the writable folder is worked out once and cached.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/assets/ArchiveSource.h"
#include "engine/base/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

bool isAbsolute(const std::string& name) {
    return !name.empty() && name.front() == '/';
}

}  // namespace

FileUtils& FileUtils::getInstance() {
    static FileUtils f;
    return f;
}

// Starts with a source that has no folders rather than a null one; the setters keep it non-null
// too, so the methods use it unchecked.
FileUtils::FileUtils() : source_(std::make_shared<FolderSource>(std::vector<std::string>{})) {}

void FileUtils::setSearchRoots(const std::vector<std::string>& roots) {
    source_ = std::make_shared<FolderSource>(roots);
}

void FileUtils::addSearchRoot(const std::string& root) {
    std::vector<std::string> roots = source_->folders();
    roots.push_back(root);
    setSearchRoots(roots);
}

bool FileUtils::useAssetArchive(const std::string& path, std::string& why) {
    // The archive is opened into a local first, so a failure leaves the current source in use.
    std::unique_ptr<ArchiveSource> archive = ArchiveSource::open(path, why);
    if (!archive) return false;
    source_ = std::move(archive);
    return true;
}

void FileUtils::setAssetSource(std::shared_ptr<AssetSource> source) {
    if (source) source_ = std::move(source);
}

// Absolute names are files on disk (the writable folder's downloads, a tool's input): a phone has those
// too. Everything else is an asset of the source.

AssetData FileUtils::getAssetData(const std::string& name) const {
    if (!isAbsolute(name)) return source_->read(name);
    if (!isRegularFile(name)) {
        log("FileUtils: cannot find \"%s\"", name.c_str());
        return {};
    }
    return FolderSource::readFile(name);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    const AssetData data = getAssetData(name);
    return std::string(data.text());
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    const AssetData data = getAssetData(name);
    return std::vector<unsigned char>(data.data(), data.data() + data.size());
}

bool FileUtils::isFileExist(const std::string& name) const {
    return isAbsolute(name) ? isRegularFile(name) : usableFileName(name) && source_->exists(name);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (!usableFileName(path)) return false;
    std::error_code ec;
    return isAbsolute(path) ? fs::is_directory(path, ec) : source_->isFolder(path);
}

long long FileUtils::getFileSize(const std::string& name) const {
    if (isAbsolute(name)) {
        struct stat st;
        return isRegularFile(name) && ::stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    }
    return usableFileName(name) ? source_->sizeOf(name) : -1;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (isAbsolute(name)) return isRegularFile(name) ? name : "";
    return source_->diskPath(name);
}

// An empty writable_ means not chosen yet; the result is cached, so later changes to the
// environment have no effect until setWritablePath("") clears it. A variable that is set but empty
// counts as unset. With TAMIRO_DATA_DIR unset and XDG_DATA_HOME=/data the answer is /data/tamiro/.
// If the folder cannot be created, its path is still returned.
std::string FileUtils::getWritablePath() const {
    if (writable_.empty()) {
        if (const char* d = std::getenv("TAMIRO_DATA_DIR"); d && *d)
            writable_ = d;
        else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
            writable_ = std::string(x) + "/tamiro";
        else if (const char* h = std::getenv("HOME"); h && *h)
            writable_ = std::string(h) + "/.local/share/tamiro";
        else
            writable_ = "/tmp/tamiro";
        writable_ = absoluteFolder(writable_);
        if (!createDirectory(writable_))
            log("FileUtils: cannot create the writable folder \"%s\"", writable_.c_str());
    }
    return writable_;
}

// path must not be empty, because back() is called on the result; both callers see to that. From
// the working folder /work, "out" becomes "/work/out/".
std::string FileUtils::absoluteFolder(const std::string& path) {
    // Relative names would be looked up among the asset roots, not in the folder the program was started in.
    std::error_code error;
    std::string folder = std::filesystem::absolute(path, error).string();
    if (error) folder = path;
    if (folder.back() != '/') folder += '/';
    return folder;
}

void FileUtils::setWritablePath(const std::string& path) {
    writable_ = path;
    if (writable_.empty()) return;
    writable_ = absoluteFolder(writable_);
    if (!createDirectory(writable_))
        log("FileUtils: cannot create the writable folder \"%s\"", writable_.c_str());
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (!usableFileName(path)) return false;
    // std::filesystem creates folders with mode 0777 filtered by the umask, never wider.
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& path) const {
    return writeBytesToFile(data.data(), data.size(), path);
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& path) const {
    return writeBytesToFile(data.data(), data.size(), path);
}

bool FileUtils::writeBytesToFile(const void* data, size_t size, const std::string& path) const {
    if (!usableFileName(path) || path.back() == '/') {
        log("FileUtils: refusing to write to \"%s\"", path.c_str());
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep names apart between processes and between calls: process 812's
    // first write, to save.json, uses save.json.tmp.812.0. Staying in the target's folder keeps
    // the rename within one file system, and O_EXCL makes open fail rather than reuse a file of
    // that name.
    const std::string temp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        log("FileUtils: cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    int err = 0;
    // write() may take fewer bytes than asked: if it takes 4 of 10, p moves on 4 and the loop asks
    // for the other 6. An interrupted call is retried with nothing advanced; another error ends
    // the loop.
    while (left > 0 && err == 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it visible under the real name.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // The descriptor is closed after a failure too, but the first error is the one kept for the
    // log.
    if (::close(fd) != 0 && err == 0) err = errno;
    // Only completed data reaches the rename, which replaces the target in one step; after an
    // earlier error the old file is left as it was.
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        log("FileUtils: cannot write \"%s\": %s", path.c_str(), std::strerror(err));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeFile(const std::string& path) const {
    if (!usableFileName(path)) return false;
    // A file that was not there counts as removed, so a repeated call still succeeds.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    log("FileUtils: cannot remove \"%s\": %s", path.c_str(), std::strerror(errno));
    return false;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    if (!usableFileName(from) || !usableFileName(to)) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    log("FileUtils: cannot rename \"%s\" to \"%s\": %s", from.c_str(), to.c_str(), std::strerror(errno));
    return false;
}

std::vector<std::string> FileUtils::listFiles(const std::string& dir) const {
    std::vector<std::string> names;
    if (!usableFileName(dir)) return names;
    std::error_code ec;
    // An error ends the walk instead of throwing. Subfolders are listed along with files.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to give a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
