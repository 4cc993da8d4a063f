#pragma once
// Unpacks one zip archive from the network into a folder, all or nothing.
//
// The archive's directory is read first: an archive with too many entries or
// too many bytes in all is refused before anything is written, and so is an
// entry whose name could leave the folder (absolute, "..", backslash, drive
// letter, NUL, over 511 bytes), a symbolic link or a name given twice. The
// entries are then unpacked in 8192-byte chunks, one at a time, into a hidden
// staging folder inside the target folder, each checked against its declared
// size and CRC. Only when every entry succeeded are the files moved into
// place, after checking that no existing folder on their way resolves outside
// the target, and after flushing them to the disk. So a bad archive leaves the
// previous contents as they were, and a power cut after the report leaves no
// empty files.
// Staging folders that an earlier, cut-short unpacking left behind are removed
// first.
// Folders are created with the process's file-creation mask as it is.
//
// Runs on any thread; it touches only the file system and reports its log
// lines through the callback it is given.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZipUnpacker {
public:
    enum class Result {
        kDone,           // every entry is in place (an archive without entries changes nothing)
        kEntryFailed,    // an entry was refused or could not be unpacked: the folder is as it was
        kArchiveFailed,  // not a readable archive, or over a bound: nothing was written
        kAbandoned,      // stopped on request: the folder is as it was
    };

    static constexpr uint64_t kMaxEntries = 10'000;
    static constexpr uint64_t kMaxUnpackedBytes = uint64_t(256) << 20;
    static constexpr size_t kMaxNameBytes = 511;
    static constexpr size_t kChunkBytes = 8192;

    /// folder: where the entries go, ending in '/'. log hears each log line. stop, when given, is polled
    /// between chunks; once it reads true the unpacking ends as kAbandoned.
    ZipUnpacker(std::string folder, std::function<void(const std::string&)> log,
                const std::atomic<bool>* stop = nullptr);

    /// Unpacks the archive at archivePath into the folder. The archive file is removed once it has been
    /// read, whatever the result.
    Result unpack(const std::string& archivePath);

    struct Entry {
        std::string name;
        bool directory = false;
        uint64_t size = 0;  // as the archive's directory declares it
    };

private:
    void removeStaleStaging();
    Result readArchive(const std::string& archivePath, std::string& staging);
    Result scan(void* zip, uint64_t count, const std::string& archivePath);
    Result extract(void* zip, std::string& staging);
    bool extractFile(void* zip, const Entry& entry, const std::string& staging);
    bool copyEntry(void* zip, const Entry& entry, int fd, const std::string& path);
    bool install(const std::string& staging);
    void syncDirectory(const std::string& path);
    bool checkExistingDirectory(const std::string& path, const std::string& realRoot);
    bool makeDirectories(const std::string& base, const std::string& name, size_t lastSlash, bool announce);
    bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::string folder_;
    std::function<void(const std::string&)> log_;
    const std::atomic<bool>* stop_;
    std::vector<Entry> entries_;
    int stagingLock_ = -1;  // an open descriptor of the staging folder, locked while it is in use
};
