#include "Classes/net/BundleInstall.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>

#include "Classes/core/DataFolder.h"
#include "engine/assets/AssetPath.h"

namespace {

constexpr std::string_view kJournalHeader = "bundle-install 1\n";
const std::string kJournalTemp = std::string(DataFolder::kInstallJournal) + ".tmp";

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

BundleInstall::Log orQuiet(BundleInstall::Log log) {
    return log ? log : [](const std::string&) {};
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void syncDirectory(const std::string& path, const BundleInstall::Log& log) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        log(formatted("can not write directory %s to the disk: %s", path.c_str(), std::strerror(errno)));
    if (fd >= 0) ::close(fd);
}

/// Opens a staging folder (never through a link) and takes its lock without waiting: -1 when it is not a
/// folder, or when a live install holds it (errno EWOULDBLOCK).
int lockStaging(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

struct Journal {
    std::string staging;             // a staging folder's name
    std::vector<std::string> names;  // folders end in '/'
};

std::string journalText(const Journal& journal) {
    std::string text(kJournalHeader);
    text += "staging " + journal.staging + "\n";
    // Each name with its length first: a name may hold any byte but NUL.
    for (const std::string& name : journal.names) text += std::to_string(name.size()) + " " + name + "\n";
    text += "end " + std::to_string(journal.names.size()) + "\n";
    return text;
}

/// The journal in text, or false when it is not one this app wrote whole.
bool parseJournal(std::string_view text, Journal& journal) {
    if (text.substr(0, kJournalHeader.size()) != kJournalHeader) return false;
    text.remove_prefix(kJournalHeader.size());
    const auto line = [&text](std::string_view& out) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        out = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    std::string_view staging;
    if (!line(staging) || staging.substr(0, 8) != "staging ") return false;
    journal.staging = std::string(staging.substr(8));
    if (!DataFolder::isStagingName(journal.staging)) return false;
    while (!text.empty()) {
        if (text.substr(0, 4) == "end ") {
            std::string_view count;
            line(count);
            return count.substr(4) == std::to_string(journal.names.size()) && text.empty();
        }
        size_t length = 0, digits = 0;
        while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9')
            length = length * 10 + size_t(text[digits++] - '0');
        if (digits == 0 || text.size() < digits + 1 + length + 1 || text[digits] != ' ' ||
            text[digits + 1 + length] != '\n')
            return false;
        std::string_view name = text.substr(digits + 1, length);
        if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
            engine::hasParentSegment(name))
            return false;
        journal.names.emplace_back(name);
        text.remove_prefix(digits + 1 + length + 1);
    }
    return false;  // cut short before its last line
}

/// Moves every entry of the journal from its staging folder into place. Safe to run again after a kill:
/// a file already moved is no longer in the staging folder and is in place.
bool applyJournal(const std::string& folder, const Journal& journal, const BundleInstall::Log& log) {
    const std::string staging = folder + journal.staging + "/";
    std::set<std::string> touched = {folder, folder + ".."};
    for (const std::string& name : journal.names) {
        const size_t lastSlash = name.rfind('/');
        if (lastSlash != std::string::npos) {
            if (!BundleInstall::makeDirectories(folder, name, lastSlash, log, true)) return false;
            touched.insert(folder + name.substr(0, lastSlash));
        }
        if (name.back() == '/') continue;
        const std::string from = staging + name, to = folder + name;
        struct stat st;
        if (::lstat(from.c_str(), &st) == 0) {
            if (std::rename(from.c_str(), to.c_str()) != 0) {
                log(formatted("can not move %s into place: %s", name.c_str(), std::strerror(errno)));
                return false;
            }
        } else if (errno != ENOENT || ::lstat(to.c_str(), &st) != 0) {
            log(formatted("can not move %s into place: it is neither staged nor in place", name.c_str()));
            return false;
        }
    }
    for (const std::string& dir : touched) syncDirectory(dir, log);
    return true;
}

/// Removes the journal, then the staging folder it named (the order a kill in between survives).
void finishJournal(const std::string& folder, const std::string& stagingName, const BundleInstall::Log& log) {
    const std::string journal = folder + DataFolder::kInstallJournal;
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        log(formatted("can not remove %s: %s", journal.c_str(), std::strerror(errno)));
    syncDirectory(folder, log);
    std::error_code ignored;
    if (!stagingName.empty()) std::filesystem::remove_all(folder + stagingName, ignored);
}

std::string readSmallFile(const std::string& path, bool& exists) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    exists = fd >= 0 || errno != ENOENT;
    std::string text;
    if (fd < 0) return text;
    constexpr size_t kMaxJournal = size_t(64) << 20;
    char chunk[8192];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0 && text.size() < kMaxJournal;)
        text.append(chunk, size_t(n));
    ::close(fd);
    return text;
}

/// A journal left by a kill: finished when it is whole and its staging folder is free, dropped when not.
void finishPendingInstall(const std::string& folder, const BundleInstall::Log& log) {
    const std::string path = folder + DataFolder::kInstallJournal;
    bool exists = false;
    const std::string text = readSmallFile(path, exists);
    if (!exists) return;
    Journal journal;
    if (!parseJournal(text, journal)) {
        log(formatted("dropped %s: it was not written whole; the installed bundle stays as it was", path.c_str()));
        finishJournal(folder, "", log);
        return;
    }
    const std::string staging = folder + journal.staging;
    const int lock = lockStaging(staging);
    if (lock < 0 && errno == EWOULDBLOCK) return;  // a live install of another process is at it
    if (applyJournal(folder, journal, log)) {
        log(formatted("finished the bundle install that was cut short (%zu entries)", journal.names.size()));
    } else {
        // Only a broken file system gets here; trying at every start would not mend it.
        log(formatted("can not finish the bundle install that was cut short; %s dropped", path.c_str()));
    }
    finishJournal(folder, journal.staging, log);
    if (lock >= 0) ::close(lock);
}

// An install holds a lock on its staging folder for as long as it runs, and the kernel lets go of it when
// the process dies. So a staging folder nobody holds was left by an install that was cut short and is
// removed; one still held belongs to a live install and stays.
void removeStaleStaging(const std::string& folder, const BundleInstall::Log& log) {
    std::error_code ec;
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (DataFolder::isStagingName(entry.path().filename().native())) stale.push_back(entry.path().native());
    for (const std::string& path : stale) {
        const int lock = lockStaging(path);  // only a folder of that name: never a link, never a file
        if (lock < 0) continue;
        std::filesystem::remove_all(path, ec);
        if (ec) {
            log(formatted("can not remove %s, left by an unpacking that was cut short: %s", path.c_str(),
                          ec.message().c_str()));
        } else {
            log(formatted("removed %s, left by an unpacking that was cut short", path.c_str()));
        }
        ::close(lock);
    }
}

}  // namespace

BundleInstall::BundleInstall(std::string folder, Log log)
    : folder_(std::move(folder)), log_(orQuiet(std::move(log))) {}

BundleInstall::~BundleInstall() {
    if (!staging_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(staging_, ignored);
    }
    if (stagingLock_ >= 0) ::close(stagingLock_);
}

bool BundleInstall::createStaging() {
    std::string path = folder_ + std::string(DataFolder::kStagingPrefix) + "XXXXXX";
    if (!::mkdtemp(path.data())) {
        log_(formatted("can not create directory %s", path.c_str()));
        return false;
    }
    staging_ = path + "/";
    stagingLock_ = lockStaging(path);
    if (stagingLock_ < 0) {
        log_(formatted("can not lock directory %s: %s", path.c_str(), std::strerror(errno)));
        return false;
    }
    return true;
}

bool BundleInstall::commit(const std::vector<std::string>& names) {
    Journal journal;
    journal.staging = std::filesystem::path(staging_.substr(0, staging_.size() - 1)).filename().native();
    journal.names = names;
    const std::string temp = folder_ + kJournalTemp, path = folder_ + DataFolder::kInstallJournal;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool written = fd >= 0 && writeAll(fd, journalText(journal)) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        log_(formatted("can not write %s: %s", path.c_str(), std::strerror(errno)));
        ::unlink(temp.c_str());
        return false;
    }
    syncDirectory(folder_, log_);  // from here on the install is decided: a kill is finished at next start
    if (!applyJournal(folder_, journal, log_)) {
        staging_.clear();  // the journal needs what is still staged: the next start tries again
        return false;
    }
    finishJournal(folder_, journal.staging, log_);
    staging_.clear();
    return true;
}

bool BundleInstall::makeDirectories(const std::string& base, const std::string& name, size_t lastSlash,
                                    const Log& log, bool announce) {
    for (size_t slash = name.find('/'); slash != std::string::npos && slash <= lastSlash;
         slash = name.find('/', slash + 1)) {
        const std::string dir = base + name.substr(0, slash);
        if (::mkdir(dir.c_str(), 0777) == 0) {
            if (announce) log(formatted("create directory %s", dir.c_str()));
            continue;
        }
        struct stat st;
        if (errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        log(formatted("can not create directory %s", dir.c_str()));
        return false;
    }
    return true;
}

void BundleInstall::recover(const std::string& folder, const Log& logTo) {
    const Log log = orQuiet(logTo);
    finishPendingInstall(folder, log);
    removeStaleStaging(folder, log);
}

void BundleInstall::tidyAtStart(const std::string& folder, const Log& logTo) {
    const Log log = orQuiet(logTo);
    recover(folder, log);
    std::error_code ec;
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().native();
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        if (DataFolder::isTemporaryName(name) || name == kJournalTemp || name == DataFolder::kBundleArchive)
            leftovers.push_back(name);
    }
    for (const std::string& name : leftovers) {
        if (::unlink((folder + name).c_str()) == 0) {
            log(formatted("removed %s%s, left by a run that was cut short", folder.c_str(), name.c_str()));
        } else {
            log(formatted("can not remove %s%s: %s", folder.c_str(), name.c_str(), std::strerror(errno)));
        }
    }
}
