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

#include "Classes/core/DataFolder.h"
#include "Classes/net/BundleInstall.h"
#include "engine/assets/AssetPath.h"

namespace {

// Host systems whose archives carry Unix file modes in the upper half of the external attributes.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostDarwin = 19;
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;
constexpr unsigned long kEncryptedFlag = 1;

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
    if (DataFolder::isStagingName(name.substr(0, name.find('/')))) return "the name of a staging folder";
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
    dataRanges_.clear();
    unpackedBytes_ = 0;
    // An install a kill cut short is finished (or dropped) before another one starts.
    BundleInstall::recover(folder_, [this](const std::string& line) { log("%s", line.c_str()); });
    Result result;
    {
        BundleInstall staged(folder_, [this](const std::string& line) { log("%s", line.c_str()); });
        result = readArchive(archivePath, staged);
        ::unlink(archivePath.c_str());
        if (result == Result::kDone && stopRequested()) result = Result::kAbandoned;
        if (result == Result::kDone && !staged.staging().empty() && !install(staged))
            result = Result::kEntryFailed;
    }
    return result;
}

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kZip64LocatorSize = 20;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

// The zip reader looks for the archive's end record only in the last 64 KiB, so an archive with a long
// comment (up to 65,535 bytes, which is valid) would not open; and it refuses an archive without
// entries. The comment means nothing to us, so it is cut off the downloaded file, and an archive without
// entries is recognised here.
ZipUnpacker::Tail ZipUnpacker::readTail(const std::string& archivePath) {
    const int fd = ::open(archivePath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Tail::kUnreadable;
    struct stat st;
    Tail tail = Tail::kUnreadable;
    if (::fstat(fd, &st) == 0 && uint64_t(st.st_size) >= kEndRecordSize) {
        const uint64_t size = uint64_t(st.st_size);
        const size_t window = size_t(std::min<uint64_t>(size, kEndRecordSize + 0xffff + kZip64LocatorSize));
        std::vector<unsigned char> bytes(window);
        if (::pread(fd, bytes.data(), window, off_t(size - window)) == ssize_t(window)) {
            // The last record that starts with the signature and whose comment runs exactly to the end.
            for (size_t at = window - kEndRecordSize + 1; at-- > 0;) {
                const unsigned char* record = bytes.data() + at;
                if (le32(record) != kEndSignature || at + kEndRecordSize + le16(record + 20) != window) continue;
                const bool zip64 = at >= kZip64LocatorSize &&
                                   le32(record - kZip64LocatorSize) == kZip64LocatorSignature;
                if (!zip64 && le16(record + 8) == 0 && le16(record + 10) == 0) {
                    tail = Tail::kEmpty;
                } else {
                    tail = Tail::kEntries;
                    const unsigned char none[2] = {0, 0};
                    const off_t recordAt = off_t(size - window + at);
                    if (le16(record + 20) != 0 && (::pwrite(fd, none, 2, recordAt + 20) != 2 ||
                                                   ::ftruncate(fd, recordAt + off_t(kEndRecordSize)) != 0))
                        tail = Tail::kUnreadable;
                }
                break;
            }
        }
    }
    ::close(fd);
    return tail;
}

ZipUnpacker::Result ZipUnpacker::readArchive(const std::string& archivePath, BundleInstall& install) {
    const Tail tail = readTail(archivePath);
    if (tail == Tail::kEmpty) {
        log("start uncompressing");
        log("%s holds no entries; nothing to install", archivePath.c_str());
        return Result::kDone;
    }
    OpenArchive archive(tail == Tail::kEntries ? archivePath : "");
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
    return extract(archive.zip, install);
}

/// Why an entry may not be unpacked into this folder, or nullptr when it may.
const char* ZipUnpacker::entryProblem(std::string_view name) const {
    if (const char* problem = nameProblem(name)) return problem;
    const std::string_view top = name.substr(0, name.find('/'));
    if (DataFolder::isAppOwned(top) || protected_.count(std::string(top)))
        return "the name of a file the app keeps for itself";
    return nullptr;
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
                                                                 : entryProblem(fullName);
        if (problem) {
            log("refused entry %s: %s", shown(fullName).c_str(), problem);
            return Result::kEntryFailed;
        }
        if (info.compression_method != kStored && info.compression_method != kDeflated) {
            log("refused entry %s: compression method %lu (only stored and deflated entries are read)",
                shown(fullName).c_str(), info.compression_method);
            return Result::kEntryFailed;
        }
        if (info.flag & kEncryptedFlag) {
            log("refused entry %s: it is encrypted", shown(fullName).c_str());
            return Result::kEntryFailed;
        }
        Entry entry{std::string(fullName), fullName.back() == '/', info.uncompressed_size, info.compressed_size};
        if (!entry.directory) {
            if (entry.size > kMaxUnpackedBytes - unpackedBytes) {
                log("refused %s: more than %llu bytes unpacked", archivePath.c_str(),
                    static_cast<unsigned long long>(kMaxUnpackedBytes));
                return Result::kArchiveFailed;
            }
            if (entry.size / kMaxExpansion > entry.compressedSize) {
                log("refused entry %s: %llu bytes from %llu compressed, more than %llu times as many",
                    shown(fullName).c_str(), static_cast<unsigned long long>(entry.size),
                    static_cast<unsigned long long>(entry.compressedSize),
                    static_cast<unsigned long long>(kMaxExpansion));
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

/// Unpacks every entry into a fresh staging folder.
ZipUnpacker::Result ZipUnpacker::extract(void* zip, BundleInstall& install) {
    if (entries_.empty()) return Result::kDone;
    if (!install.createStaging()) return Result::kEntryFailed;
    if (unzGoToFirstFile(zip) != UNZ_OK) {
        log("can not read file info");
        return Result::kEntryFailed;
    }
    const std::string& staging = install.staging();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const bool ok = entry.directory ? stageDirectories(staging, entry.name, entry.name.size() - 1)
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
    if (slash != std::string::npos && !stageDirectories(staging, entry.name, slash)) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("can not open file %s", shown(entry.name).c_str());
        return false;
    }
    if (!claimData(zip, entry)) {
        unzCloseCurrentFile(zip);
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

// Entries whose compressed data is shared (one small block named by many entries) multiply what a small
// archive unpacks to. Every entry's data must lie where no other entry's does.
bool ZipUnpacker::claimData(void* zip, const Entry& entry) {
    const uint64_t start = static_cast<uint64_t>(unzGetCurrentFileZStreamPos64(zip));
    const uint64_t end = start + std::max<uint64_t>(entry.compressedSize, 1);
    const auto next = dataRanges_.lower_bound(start);
    const bool overlapsNext = next != dataRanges_.end() && next->first < end;
    const bool overlapsPrevious = next != dataRanges_.begin() && std::prev(next)->second > start;
    if (overlapsNext || overlapsPrevious) {
        log("refused entry %s: its data overlaps another entry's", shown(entry.name).c_str());
        return false;
    }
    dataRanges_.emplace(start, end);
    return true;
}

bool ZipUnpacker::stageDirectories(const std::string& staging, const std::string& name, size_t lastSlash) {
    return BundleInstall::makeDirectories(staging, name, lastSlash,
                                          [this](const std::string& line) { log("%s", line.c_str()); }, false);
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
        unpackedBytes_ += static_cast<uint64_t>(n);
        // The bounds hold for what really comes out, whatever the headers said.
        if (copied > entry.size) {
            log("entry %s is longer than the %llu bytes its header declares", shown(entry.name).c_str(),
                static_cast<unsigned long long>(entry.size));
            return false;
        }
        if (unpackedBytes_ > kMaxUnpackedBytes) {
            log("refused entry %s: more than %llu bytes unpacked", shown(entry.name).c_str(),
                static_cast<unsigned long long>(kMaxUnpackedBytes));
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

/// Checks every target, flushes the staged files to the disk and moves them in through the journal.
bool ZipUnpacker::install(BundleInstall& staged) {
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
    if (::syscall(SYS_syncfs, staged.stagingDescriptor()) != 0) {
        log("can not write %s to the disk: %s", staged.staging().c_str(), std::strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) names.push_back(entry.name);
    return staged.commit(names);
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
