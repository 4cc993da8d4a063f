#pragma once
// The asset tree packed into one zip, as a phone's package holds it: the
// archive is mapped into memory once and indexed once; an entry stored
// without compression (pictures, sounds) is handed out in place, with no
// copy, and a deflated one (texts, fonts) is inflated once into memory and
// shared while it is in use. Read with minizip.
//
// Entries are checked as they are indexed: names that are absolute, contain
// a backslash, a NUL or a ".." segment, encrypted entries, methods other than
// stored and deflate, and entries larger than kMaxEntryBytes are left out
// with a log line each; of two entries with one name the first counts. A
// stored entry's CRC is checked on its first read, a deflated one's as it is
// inflated: a damaged entry reads as missing, with a log line.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetSource.h"

namespace engine {

class ArchiveSource : public AssetSource {
public:
    /// Entries larger than this are refused (no asset is near it; a forged size could ask for anything).
    static constexpr uint64_t kMaxEntryBytes = 256ull << 20;

    /// Maps and indexes the archive at path; null with the reason in why when it is not a readable zip.
    static std::unique_ptr<ArchiveSource> open(const std::string& path, std::string& why);
    /// The same over bytes already in memory; name stands for the archive in log lines.
    static std::unique_ptr<ArchiveSource> fromBytes(std::vector<unsigned char> bytes, const std::string& name,
                                                    std::string& why);
    ~ArchiveSource() override;

    std::string describe() const override { return "archive " + name_; }
    bool exists(const std::string& name) const override { return entries_.count(name) != 0; }
    bool isFolder(const std::string& name) const override;
    long long sizeOf(const std::string& name) const override;

    /// Number of entries that can be read.
    size_t getEntryCount() const { return entries_.size(); }
    /// True when the bytes lie inside the archive itself: a stored entry handed out in place.
    bool holds(const AssetData& data) const;

protected:
    AssetData load(const std::string& name) const override;

private:
    struct Mapping;
    struct Entry {
        uint64_t posInDirectory = 0, fileNumber = 0;  // minizip's position of the entry
        uint64_t packedSize = 0, size = 0;
        unsigned long crc = 0;
        bool stored = false;
        mutable bool checked = false;  // a stored entry's CRC was found right
    };

    ArchiveSource() = default;
    bool index(std::string& why);
    AssetData loadStored(const std::string& name, const Entry& e) const;
    AssetData loadDeflated(const std::string& name, const Entry& e) const;
    /// Makes e the current entry of the archive; false with a log line when minizip cannot.
    bool seek(const std::string& name, const Entry& e) const;

    std::string name_;
    std::shared_ptr<Mapping> mapping_;
    void* zip_ = nullptr;  // minizip's unzFile over the mapping
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> folders_;
};

}  // namespace engine
