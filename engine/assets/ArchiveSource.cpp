/*
 * Serves assets from one zip held in memory, either mapped from disk or given as a buffer. Both
 * factories fill a Mapping and call index(), which opens minizip over it and records a position,
 * sizes and CRC for each accepted entry. load() looks the name up in that table and takes one of
 * two paths: stored entries become views into the archive, deflated ones new buffers. Both paths
 * move minizip's single current entry, so two loads on one source must not overlap.
 */
#include "engine/assets/ArchiveSource.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "engine/assets/AssetPath.h"
#include "engine/base/Log.h"

namespace engine {

/// The archive's bytes: a read-only mapping of the file, or a buffer handed in.
struct ArchiveSource::Mapping {
    const unsigned char* data = nullptr;
    size_t size = 0;
    void* mapped = nullptr;
    std::vector<unsigned char> owned;
    // What minizip's reading functions are handed: they read through it as long as the archive is open.
    std::pair<const unsigned char*, size_t> range;

    ~Mapping() {
        if (mapped) ::munmap(mapped, size);
    }
};

namespace {

constexpr int kStored = 0;

// minizip reads the archive through these, from the mapping: no second handle on the file, and the
// bytes it indexes are the bytes handed out.
struct Cursor {
    const unsigned char* data;
    size_t size;
    size_t pos = 0;
};

voidpf ZCALLBACK openCursor(voidpf opaque, const void*, int) {
    const auto* m = static_cast<const std::pair<const unsigned char*, size_t>*>(opaque);
    return new Cursor{m->first, m->second};
}

uLong ZCALLBACK readCursor(voidpf, voidpf stream, void* buf, uLong size) {
    auto* c = static_cast<Cursor*>(stream);
    // A read past the end is cut short: with 100 bytes and pos 90, asking for 20 yields 10.
    // seekCursor keeps pos at or below size, so the subtraction cannot wrap.
    const size_t n = std::min<size_t>(size, c->size - c->pos);
    std::memcpy(buf, c->data + c->pos, n);
    c->pos += n;
    return uLong(n);
}

uLong ZCALLBACK writeCursor(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellCursor(voidpf, voidpf stream) {
    return static_cast<Cursor*>(stream)->pos;
}

long ZCALLBACK seekCursor(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* c = static_cast<Cursor*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = c->pos;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = c->size;
    // Compared by subtraction, since base + offset could wrap for a huge offset. With size 100 and
    // pos 90, an offset of 10 lands on the end, while 11 fails and leaves pos unchanged.
    if (offset > c->size - base) return -1;
    c->pos = size_t(base + offset);
    return 0;
}

int ZCALLBACK closeCursor(voidpf, voidpf stream) {
    delete static_cast<Cursor*>(stream);
    return 0;
}

int ZCALLBACK cursorError(voidpf, voidpf) {
    return 0;
}

/// Why an entry name cannot be an asset name, or null when it can.
const char* badName(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.front() == '/') return "is absolute";
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return "contains a backslash or a NUL";
    if (hasParentSegment(name)) return "has a \"..\" segment";
    return nullptr;
}

}  // namespace

std::unique_ptr<ArchiveSource> ArchiveSource::open(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    auto mapping = std::make_shared<Mapping>();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        why = "not a regular file with something in it";
    } else {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            why = std::string("cannot map: ") + std::strerror(errno);
        } else {
            mapping->mapped = p;
            mapping->data = static_cast<const unsigned char*>(p);
            mapping->size = size_t(st.st_size);
        }
    }
    ::close(fd);  // the mapping stays
    // data is still null exactly when one of the steps above failed and filled why.
    if (!mapping->data) return nullptr;
    std::unique_ptr<ArchiveSource> source(new ArchiveSource());
    source->name_ = path;
    source->mapping_ = std::move(mapping);
    if (!source->index(why)) return nullptr;
    return source;
}

std::unique_ptr<ArchiveSource> ArchiveSource::fromBytes(std::vector<unsigned char> bytes,
                                                        const std::string& name, std::string& why) {
    auto mapping = std::make_shared<Mapping>();
    mapping->owned = std::move(bytes);
    // Taken after the move, so that the pointer refers to the vector the mapping now owns.
    mapping->data = mapping->owned.data();
    mapping->size = mapping->owned.size();
    std::unique_ptr<ArchiveSource> source(new ArchiveSource());
    source->name_ = name;
    source->mapping_ = std::move(mapping);
    if (!source->index(why)) return nullptr;
    return source;
}

ArchiveSource::~ArchiveSource() {
    // Runs before the members are destroyed, so minizip's stream is closed while this source still
    // holds the mapping it reads from.
    if (zip_) unzClose(static_cast<unzFile>(zip_));
}

bool ArchiveSource::index(std::string& why) {
    // The range lives in the heap-allocated Mapping, so the address given to minizip below stays
    // valid for as long as the archive is open.
    mapping_->range = {mapping_->data, mapping_->size};
    zlib_filefunc64_def io{};
    io.zopen64_file = openCursor;
    io.zread_file = readCursor;
    io.zwrite_file = writeCursor;
    io.ztell64_file = tellCursor;
    io.zseek64_file = seekCursor;
    io.zclose_file = closeCursor;
    io.zerror_file = cursorError;
    io.opaque = &mapping_->range;
    unzFile zip = unzOpen2_64(name_.c_str(), &io);
    if (!zip) {
        why = "not a zip archive (no readable central directory)";
        return false;
    }
    // Stored before the scan, so that the destructor closes the archive when one of the returns
    // below reports failure and the factory drops the source.
    zip_ = zip;

    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char nameBuffer[1024];
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            why = "its directory cannot be read";
            return false;
        }
        // Built from the recorded length rather than up to the first NUL, so badName can see a NUL
        // inside the name. The cap of 1023 leaves out the buffer's last byte.
        const std::string name(nameBuffer, std::min<size_t>(info.size_filename, sizeof nameBuffer - 1));
        const bool isDir = !name.empty() && name.back() == '/';
        const std::string bare = isDir ? name.substr(0, name.size() - 1) : name;
        // A name of 1024 bytes or more does not fit the buffer with its terminator and would be
        // cut, so two long names could look alike; 1023 is the longest accepted.
        const char* reason = info.size_filename >= sizeof nameBuffer ? "is too long" : badName(bare);
        if (!reason && (info.flag & 1)) reason = "is encrypted";
        if (!reason && !isDir && info.compression_method != kStored && info.compression_method != Z_DEFLATED)
            reason = "uses a compression method other than stored or deflate";
        // A stored entry is its own content, so its two sizes must agree: loadStored hands out
        // size bytes straight from the archive.
        if (!reason && (info.uncompressed_size > kMaxEntryBytes ||
                        (info.compression_method == kStored && info.compressed_size != info.uncompressed_size)))
            reason = "has an impossible or too large size";
        if (!reason && !isDir && entries_.count(bare)) reason = "comes twice (the first one counts)";
        if (reason) {
            log("ArchiveSource: %s: entry \"%s\" %s; left out", name_.c_str(), bare.c_str(), reason);
        } else {
            // Parents are derived from the path, because a zip need not list its folders:
            // "a/b/c.png" adds "a" and "a/b".
            for (size_t slash = bare.find('/'); slash != std::string::npos; slash = bare.find('/', slash + 1))
                folders_.insert(bare.substr(0, slash));
            if (isDir) {
                folders_.insert(bare);
            } else {
                unz64_file_pos pos{};
                unzGetFilePos64(zip, &pos);
                Entry& e = entries_[bare];
                e.posInDirectory = pos.pos_in_zip_directory;
                e.fileNumber = pos.num_of_file;
                e.packedSize = info.compressed_size;
                e.size = info.uncompressed_size;
                e.crc = info.crc;
                e.stored = info.compression_method == kStored;
            }
        }
        rc = unzGoToNextFile(zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        why = "its directory is damaged";
        return false;
    }
    return true;
}

bool ArchiveSource::isFolder(const std::string& name) const {
    // The final slash is dropped when a folder is indexed, so it is dropped here too: "ui/" finds
    // "ui".
    std::string bare = name;
    while (!bare.empty() && bare.back() == '/') bare.pop_back();
    return folders_.count(bare) != 0;
}

long long ArchiveSource::sizeOf(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? -1 : static_cast<long long>(it->second.size);
}

bool ArchiveSource::holds(const AssetData& data) const {
    const unsigned char* begin = mapping_->data;
    return data.data() >= begin && data.data() + data.size() <= begin + mapping_->size;
}

bool ArchiveSource::seek(const std::string& name, const Entry& e) const {
    unz64_file_pos pos{e.posInDirectory, e.fileNumber};
    if (unzGoToFilePos64(static_cast<unzFile>(zip_), &pos) == UNZ_OK) return true;
    log("ArchiveSource: %s: entry \"%s\" cannot be found again", name_.c_str(), name.c_str());
    return false;
}

AssetData ArchiveSource::load(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        log("ArchiveSource: %s has no \"%s\"", name_.c_str(), name.c_str());
        return {};
    }
    return it->second.stored ? loadStored(name, it->second) : loadDeflated(name, it->second);
}

AssetData ArchiveSource::loadStored(const std::string& name, const Entry& e) const {
    unzFile zip = static_cast<unzFile>(zip_);
    if (!seek(name, e)) return {};
    int method = 0, level = 0;
    // Opened in raw mode (the last argument) just to have minizip parse the local header, after
    // which the stream position is where the entry's bytes begin. That position must be asked for
    // before the entry is closed.
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
        log("ArchiveSource: %s: entry \"%s\" cannot be opened", name_.c_str(), name.c_str());
        return {};
    }
    const uint64_t offset = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    // The first test keeps the subtraction from wrapping, and subtracting avoids a sum of offset
    // and size that could overflow. In an archive of 1000 bytes, offset 900 admits a size of up to
    // 100.
    if (offset > mapping_->size || e.size > mapping_->size - offset) {
        log("ArchiveSource: %s: entry \"%s\" reaches past the end of the archive", name_.c_str(), name.c_str());
        return {};
    }
    const unsigned char* data = mapping_->data + offset;
    // Marked as checked only on success, so a damaged entry is computed and refused again on each
    // load.
    if (!e.checked) {
        // In pieces: zlib's length argument is 32 bits.
        unsigned long crc = crc32(0, nullptr, 0);
        // An empty entry skips the loop and keeps the starting value of 0, which is the CRC-32 of
        // no bytes.
        for (uint64_t done = 0; done < e.size;) {
            const uInt n = uInt(std::min<uint64_t>(e.size - done, 1u << 30));
            crc = crc32(crc, data + done, n);
            done += n;
        }
        if (crc != e.crc) {
            log("ArchiveSource: %s: entry \"%s\" is damaged (its CRC does not match)", name_.c_str(),
                name.c_str());
            return {};
        }
        e.checked = true;
    }
    // The view shares ownership of the mapping, so the bytes outlive this source if the data is
    // still held.
    return AssetData::view(data, size_t(e.size), mapping_);
}

AssetData ArchiveSource::loadDeflated(const std::string& name, const Entry& e) const {
    unzFile zip = static_cast<unzFile>(zip_);
    if (!seek(name, e)) return {};
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("ArchiveSource: %s: entry \"%s\" cannot be opened", name_.c_str(), name.c_str());
        return {};
    }
    std::vector<unsigned char> bytes(size_t(e.size));
    size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk = unsigned(std::min<size_t>(bytes.size() - done, 1u << 30));
        const int n = unzReadCurrentFile(zip, bytes.data() + done, chunk);
        // Zero is an early end and a negative value an error; both leave done short, so the entry
        // is refused below.
        if (n <= 0) break;
        done += size_t(n);
    }
    // Reading one byte more finds the end; closing checks the CRC of what was read.
    unsigned char extra = 0;
    const bool whole = done == bytes.size() && unzReadCurrentFile(zip, &extra, 1) == 0;
    // Closed on success and failure alike, since the loads share one current entry. minizip
    // reports a wrong CRC here, and only once the entry has been read to its end, so short data
    // has to be caught by whole.
    const int closed = unzCloseCurrentFile(zip);
    if (!whole || closed != UNZ_OK) {
        log("ArchiveSource: %s: entry \"%s\" is damaged (%s)", name_.c_str(), name.c_str(),
            closed == UNZ_CRCERROR ? "its CRC does not match" : "it does not inflate to its size");
        return {};
    }
    return AssetData::owning(std::move(bytes));
}

}  // namespace engine
