#include "Classes/net/ZipUnpacker.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "engine/assets/AssetPath.h"

namespace {

// Staging folders are named this and six letters or digits (mkdtemp's template).
constexpr std::string_view kStagingPrefix = ".unpack-";
constexpr size_t kStagingRandom = 6;

bool isStagingName(std::string_view name) {
    return name.size() == kStagingPrefix.size() + kStagingRandom &&
           name.substr(0, kStagingPrefix.size()) == kStagingPrefix &&
           std::all_of(name.begin() + kStagingPrefix.size(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Host systems whose archives carry Unix file modes in the upper half of the external attributes.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostDarwin = 19;

/// Why an entry name may not be unpacked, or nullptr when it may.
const char* nameProblem(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name.find('\0') != std::string_view::npos) return "NUL byte in the name";
    if (name.front() == '/') return "absolute path";
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return "drive letter";
    if (name.find('\\') != std::string_view::npos) return "backslash in the name";
    if (engine::hasParentSegment(name)) return "\"..\" in the path";
    // The next unpacking would take it for a staging folder left behind and remove it.
    if (isStagingName(name.substr(0, name.find('/')))) return "the name of a staging folder";
    return nullptr;
}

bool isSymlink(const unz_file_info64& info) {
    const unsigned host = (info.version >> 8) & 0xff;
    const unsigned mode = (info.external_fa >> 16) & 0xffff;
    return (host == kHostUnix || host == kHostDarwin) && (mode & S_IFMT) == S_IFLNK;
}

/// An entry name fit for a log line: long names are cut, control bytes shown as '?'.
std::string shown(std::string_view name) {
    constexpr size_t kShown = 80;
    std::string out(name.substr(0, kShown));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    if (name.size() > kShown) out += "...";
    return out;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool isInside(const std::string& realPath, const std::string& realRoot) {
    return realPath == realRoot ||
           (realPath.size() > realRoot.size() && realPath.compare(0, realRoot.size(), realRoot) == 0 &&
            (realRoot.back() == '/' || realPath[realRoot.size()] == '/'));
}

std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out(real);
    std::free(real);
    return out;
}

/// Closes the archive however the reading ends.
struct OpenArchive {
    unzFile zip;
    explicit OpenArchive(const std::string& path) : zip(unzOpen64(path.c_str())) {}
    ~OpenArchive() {
        if (zip) unzClose(zip);
    }
};

}  // namespace

ZipUnpacker::ZipUnpacker(std::string folder, std::function<void(const std::string&)> log,
                         const std::atomic<bool>* stop)
    : folder_(std::move(folder)), log_(std::move(log)), stop_(stop) {}

void ZipUnpacker::log(const char* format, ...) {
    if (!log_) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log_(buffer);
}

ZipUnpacker::Result ZipUnpacker::unpack(const std::string& archivePath) {
    entries_.clear();
    removeStaleStaging();
    std::string staging;
    Result result = readArchive(archivePath, staging);
    ::unlink(archivePath.c_str());
    if (result == Result::kDone && stopRequested()) result = Result::kAbandoned;
    if (result == Result::kDone && !staging.empty() && !install(staging)) result = Result::kEntryFailed;
    if (!staging.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    }
    if (stagingLock_ >= 0) ::close(stagingLock_);
    stagingLock_ = -1;
    return result;
}

// An unpacking holds a lock on its staging folder for as long as it runs, and the kernel lets go of it when
// the process dies. So a staging folder nobody holds was left by an unpacking that was cut short (the app
// killed, the device off) and is removed; one still held belongs to a live unpacking and stays.
void ZipUnpacker::removeStaleStaging() {
    std::error_code ec;
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
        if (isStagingName(entry.path().filename().native())) stale.push_back(entry.path().native());
    for (const std::string& path : stale) {
        // Only a folder of that name: never a link to one, never anything else.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::filesystem::remove_all(path, ec);
            if (ec) {
                log("can not remove %s, left by an unpacking that was cut short: %s", path.c_str(),
                    ec.message().c_str());
            } else {
                log("removed %s, left by an unpacking that was cut short", path.c_str());
            }
        }
        ::close(fd);
    }
}

ZipUnpacker::Result ZipUnpacker::readArchive(const std::string& archivePath, std::string& staging) {
    OpenArchive archive(archivePath);
    if (!archive.zip) {
        log("can not open downloaded zip file %s", archivePath.c_str());
        return Result::kArchiveFailed;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive.zip, &global) != UNZ_OK) {
        log("can not read file global info of %s", archivePath.c_str());
        return Result::kArchiveFailed;
    }
    if (global.number_entry > kMaxEntries) {
        log("refused %s: %llu entries, more than %llu", archivePath.c_str(),
            static_cast<unsigned long long>(global.number_entry),
            static_cast<unsigned long long>(kMaxEntries));
        return Result::kArchiveFailed;
    }
    log("start uncompressing");
    const Result scanned = scan(archive.zip, global.number_entry, archivePath);
    if (scanned != Result::kDone) return scanned;
    return extract(archive.zip, staging);
}

/// Reads the whole directory and checks every entry before anything is written.
ZipUnpacker::Result ZipUnpacker::scan(void* zip, uint64_t count, const std::string& archivePath) {
    if (count == 0) return Result::kDone;
    if (unzGoToFirstFile(zip) != UNZ_OK) {
        log("can not read file info");
        return Result::kEntryFailed;
    }
    entries_.reserve(count);
    uint64_t unpackedBytes = 0;
    for (uint64_t i = 0; i < count; ++i) {
        unz_file_info64 info;
        char name[kMaxNameBytes + 1];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            log("can not read file info");
            return Result::kEntryFailed;
        }
        const std::string_view fullName(name, std::min<size_t>(info.size_filename, kMaxNameBytes));
        const char* problem = info.size_filename > kMaxNameBytes ? "name longer than 511 bytes"
                              : isSymlink(info)                  ? "symbolic link"
                                                                 : nameProblem(fullName);
        if (problem) {
            log("refused entry %s: %s", shown(fullName).c_str(), problem);
            return Result::kEntryFailed;
        }
        Entry entry{std::string(fullName), fullName.back() == '/', info.uncompressed_size};
        if (!entry.directory) {
            if (entry.size > kMaxUnpackedBytes - unpackedBytes) {
                log("refused %s: more than %llu bytes unpacked", archivePath.c_str(),
                    static_cast<unsigned long long>(kMaxUnpackedBytes));
                return Result::kArchiveFailed;
            }
            unpackedBytes += entry.size;
        }
        entries_.push_back(std::move(entry));
        if (i + 1 < count && unzGoToNextFile(zip) != UNZ_OK) {
            log("can not read next file");
            return Result::kEntryFailed;
        }
    }
    std::vector<const std::string*> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) names.push_back(&e.name);
    std::sort(names.begin(), names.end(), [](auto* a, auto* b) { return *a < *b; });
    const auto twice =
        std::adjacent_find(names.begin(), names.end(), [](auto* a, auto* b) { return *a == *b; });
    if (twice != names.end()) {
        log("refused entry %s: the name appears twice", shown(**twice).c_str());
        return Result::kEntryFailed;
    }
    return Result::kDone;
}

/// Unpacks every entry into a fresh staging folder (left in `staging` for the caller to remove).
ZipUnpacker::Result ZipUnpacker::extract(void* zip, std::string& staging) {
    if (entries_.empty()) return Result::kDone;
    std::string folder = folder_ + std::string(kStagingPrefix) + std::string(kStagingRandom, 'X');
    if (!::mkdtemp(folder.data())) {
        log("can not create directory %s", folder.c_str());
        return Result::kEntryFailed;
    }
    staging = folder + "/";
    stagingLock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (stagingLock_ < 0 || ::flock(stagingLock_, LOCK_EX | LOCK_NB) != 0) {
        log("can not lock directory %s: %s", folder.c_str(), std::strerror(errno));
        return Result::kEntryFailed;
    }
    if (unzGoToFirstFile(zip) != UNZ_OK) {
        log("can not read file info");
        return Result::kEntryFailed;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const bool ok = entry.directory ? makeDirectories(staging, entry.name, entry.name.size() - 1, false)
                                        : extractFile(zip, entry, staging);
        if (stopRequested()) return Result::kAbandoned;
        if (!ok) return Result::kEntryFailed;
        if (i + 1 < entries_.size() && unzGoToNextFile(zip) != UNZ_OK) {
            log("can not read next file");
            return Result::kEntryFailed;
        }
    }
    return Result::kDone;
}

bool ZipUnpacker::extractFile(void* zip, const Entry& entry, const std::string& staging) {
    const size_t slash = entry.name.rfind('/');
    if (slash != std::string::npos && !makeDirectories(staging, entry.name, slash, false)) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("can not open file %s", shown(entry.name).c_str());
        return false;
    }
    const std::string path = staging + entry.name;
    // A fresh file of our own: never through a link, never over something already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        log("can not open destination file %s", shown(entry.name).c_str());
        unzCloseCurrentFile(zip);
        return false;
    }
    bool ok = copyEntry(zip, entry, fd, path);
    if (::close(fd) != 0 && ok) {
        log("can not write %s: %s", path.c_str(), std::strerror(errno));
        ok = false;
    }
    const int closed = unzCloseCurrentFile(zip);
    if (ok && closed == UNZ_CRCERROR) {
        log("entry %s fails its CRC check", shown(entry.name).c_str());
        ok = false;
    }
    return ok;
}

bool ZipUnpacker::copyEntry(void* zip, const Entry& entry, int fd, const std::string& path) {
    char chunk[kChunkBytes];
    uint64_t copied = 0;
    for (;;) {
        if (stopRequested()) return false;
        const int n = unzReadCurrentFile(zip, chunk, sizeof chunk);
        if (n < 0) {
            log("can not read zip file %s, error code is %d", shown(entry.name).c_str(), n);
            return false;
        }
        if (n == 0) break;
        copied += static_cast<uint64_t>(n);
        if (copied > entry.size) {
            log("entry %s is longer than the %llu bytes its header declares", shown(entry.name).c_str(),
                static_cast<unsigned long long>(entry.size));
            return false;
        }
        if (!writeAll(fd, chunk, static_cast<size_t>(n))) {
            log("can not write %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (copied != entry.size) {
        log("entry %s holds %llu bytes, its header declares %llu", shown(entry.name).c_str(),
            static_cast<unsigned long long>(copied), static_cast<unsigned long long>(entry.size));
        return false;
    }
    return true;
}

/// Checks every target first, then creates the folders and moves the files in, in archive order.
bool ZipUnpacker::install(const std::string& staging) {
    const std::string realRoot = resolved(folder_);
    if (realRoot.empty()) {
        log("can not open directory %s: %s", folder_.c_str(), std::strerror(errno));
        return false;
    }
    std::unordered_set<std::string> checked;
    for (const Entry& entry : entries_) {
        const std::string& name = entry.name;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            std::string dir = name.substr(0, slash);
            if (checked.insert(dir).second && !checkExistingDirectory(folder_ + dir, realRoot)) return false;
        }
        struct stat st;
        if (!entry.directory && ::lstat((folder_ + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            log("can not open destination file %s%s", folder_.c_str(), shown(name).c_str());
            return false;
        }
    }
    // Every unpacked file is on the disk before a name in the folder points at it: a power cut after the
    // bundle counts as installed must not leave empty or cut files, and its version is stored by then, so it
    // would not come again. One flush of the file system rather than one per file: each costs a disk round
    // trip, which made a bundle of 2,000 files unpack many times slower. (The C library's wrapper for syncfs
    // is missing on older Android versions, hence the system call.)
    if (::syscall(SYS_syncfs, stagingLock_) != 0) {
        log("can not write %s to the disk: %s", staging.c_str(), std::strerror(errno));
        return false;
    }
    for (const Entry& entry : entries_) {
        const std::string& name = entry.name;
        const size_t lastSlash = name.rfind('/');
        if (lastSlash != std::string::npos && !makeDirectories(folder_, name, lastSlash, true)) return false;
        if (entry.directory) continue;
        if (std::rename((staging + name).c_str(), (folder_ + name).c_str()) != 0) {
            log("can not move %s into place: %s", shown(name).c_str(), std::strerror(errno));
            return false;
        }
    }
    // The moves and new folders last as well: every folder that got one, the storage folder and its parent.
    checked.insert("");
    checked.insert("..");
    for (const std::string& dir : checked) syncDirectory(folder_ + dir);
    return true;
}

void ZipUnpacker::syncDirectory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        log("can not write directory %s to the disk: %s", path.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
}

/// A folder on the way to a target: missing (it will be created), or a folder that resolves inside the root.
bool ZipUnpacker::checkExistingDirectory(const std::string& path, const std::string& realRoot) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    const std::string real = resolved(path);
    if (real.empty() || !isInside(real, realRoot)) {
        log("refused %s: it leads outside %s", path.c_str(), folder_.c_str());
        return false;
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        log("can not create directory %s", path.c_str());
        return false;
    }
    return true;
}

/// Creates base + name up to each '/' at or before lastSlash, with the file-creation mask as it is.
bool ZipUnpacker::makeDirectories(const std::string& base, const std::string& name, size_t lastSlash,
                                  bool announce) {
    for (size_t slash = name.find('/'); slash != std::string::npos && slash <= lastSlash;
         slash = name.find('/', slash + 1)) {
        const std::string dir = base + name.substr(0, slash);
        if (::mkdir(dir.c_str(), 0777) == 0) {
            if (announce) log("create directory %s", dir.c_str());
            continue;
        }
        struct stat st;
        if (errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        log("can not create directory %s", dir.c_str());
        return false;
    }
    return true;
}
