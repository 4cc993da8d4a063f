#pragma once
// Unpacks one zip archive from the network into a folder, all or nothing.
//
// The archive's directory is read first: an archive with too many entries or
// too many bytes in all is refused before anything is written, and so is an
// entry whose name could leave the folder (absolute, "..", backslash, drive
// letter, NUL, over 511 bytes) or names one of the app's own files, a
// symbolic link, a name given twice, an entry compressed other than stored or
// deflated, an encrypted one, or one that claims to grow more than
// kMaxExpansion times. The entries are then unpacked in 8192-byte chunks, one
// at a time, into a locked staging folder inside the target folder, each
// checked as its bytes come against its declared size and the bounds, and
// against its CRC at its end; an entry whose data overlaps another's is
// refused. Only when every entry succeeded are the files flushed to the disk
// and moved into place through BundleInstall's journal, after checking that no
// existing folder on their way resolves outside the target. So a bad archive
// leaves the previous contents as they were, and a kill or power cut at any
// moment leaves the old bundle or the new one, whole.
// An archive without entries (valid) installs nothing; an archive comment of
// any length is accepted.
// Folders are created with the process's file-creation mask as it is.
//
// Runs on any thread; it touches only the file system and reports its log
// lines through the callback it is given.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class BundleInstall;

class ZipUnpacker {
public:
    enum class Result {
        kDone,           // every entry is in place (an archive without entries changes nothing)
        kEntryFailed,    // an entry was refused or could not be unpacked: the folder is as it was
        kArchiveFailed,  // not a readable archive, or over a bound: nothing was written
        kAbandoned,      // stopped on request: the folder is as it was
    };

    static constexpr uint64_t kMaxEntries = 10'000;
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t(64) << 20;
    /// How many times its compressed size an entry may grow: far beyond what real files reach, far below
    /// what a zip bomb needs.
    static constexpr uint64_t kMaxExpansion = 1'000;
    static constexpr size_t kMaxNameBytes = 511;
    static constexpr size_t kChunkBytes = 8192;

    /// folder: where the entries go, ending in '/'. log hears each log line. stop, when given, is polled
    /// between chunks; once it reads true the unpacking ends as kAbandoned.
    ZipUnpacker(std::string folder, std::function<void(const std::string&)> log,
                const std::atomic<bool>* stop = nullptr);

    /// Names at the top of the folder that the archive may not create or replace, beyond the app's own
    /// files (DataFolder::isAppOwned): the pictures the app downloaded there, say.
    void setProtectedNames(std::unordered_set<std::string> names) { protected_ = std::move(names); }

    /// Unpacks the archive at archivePath into the folder. The archive file is removed once it has been
    /// read, whatever the result.
    Result unpack(const std::string& archivePath);

    struct Entry {
        std::string name;
        bool directory = false;
        uint64_t size = 0;  // as the archive's directory declares it
        uint64_t compressedSize = 0;
    };

private:
    enum class Tail { kUnreadable, kEmpty, kEntries };
    static Tail readTail(const std::string& archivePath);
    Result readArchive(const std::string& archivePath, BundleInstall& install);
    const char* entryProblem(std::string_view name) const;
    Result scan(void* zip, uint64_t count, const std::string& archivePath);
    Result extract(void* zip, BundleInstall& install);
    bool extractFile(void* zip, const Entry& entry, const std::string& staging);
    bool claimData(void* zip, const Entry& entry);
    bool stageDirectories(const std::string& staging, const std::string& name, size_t lastSlash);
    bool copyEntry(void* zip, const Entry& entry, int fd, const std::string& path);
    bool install(BundleInstall& install);
    bool checkExistingDirectory(const std::string& path, const std::string& realRoot);
    bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::string folder_;
    std::function<void(const std::string&)> log_;
    const std::atomic<bool>* stop_;
    std::unordered_set<std::string> protected_;
    std::vector<Entry> entries_;
    std::map<uint64_t, uint64_t> dataRanges_;  // where each unpacked entry's data lies: start -> end
    uint64_t unpackedBytes_ = 0;                // written so far, counted as the bytes come
};
