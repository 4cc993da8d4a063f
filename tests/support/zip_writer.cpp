/*
 * Builds zip archives for tests, including ones whose entries declare a size other than their real
 * one. Each entry's body is prepared here and handed to minizip as raw bytes, which leaves the
 * method and size in the headers to the caller. Archives with too many entries for a 16-bit count
 * are patched after closing, when the whole file is on disk. The in-memory form goes through a
 * temporary file and the same writer.
 */
#include "tests/support/zip_writer.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ziptest {
namespace {

// The high byte 3 names Unix as the host system, so readers take the upper half of the external
// attributes as a file mode; 20 stands for zip version 2.0.
constexpr unsigned long kMadeByUnix = (3u << 8) | 20u;

/// Raw deflate of data (no zlib header), as zip entries hold it.
std::string deflateRaw(const std::string& data, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the worst case, so a single Z_FINISH call completes the stream.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool addEntry(zipFile zip, const Entry& e, int level) {
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 12, 1, 0, 2024};
    info.external_fa = static_cast<uLong>((e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644))) << 16;
    // Empty entries are stored; everything else is deflated by us so the declared size can differ.
    const int method = e.method.value_or(e.data.empty() ? 0 : Z_DEFLATED);
    // A method other than deflate only sets the number in the header; the data goes in as it is.
    const std::string body = method == Z_DEFLATED ? deflateRaw(e.data, level) : e.data;
    const uint64_t declared = e.declaredSize.value_or(e.data.size());
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                /*raw=*/1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0,
                                declared >= 0xffffffffu) != ZIP_OK)
        return false;
    if (!body.empty() && zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())) != ZIP_OK)
        return false;
    // Raw mode leaves size and checksum to the caller. The checksum covers the real data even when
    // the declared size differs.
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    return zipCloseFileInZipRaw64(zip, declared, crc) == ZIP_OK;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void putLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

/// This minizip caps the end record's entry count at 0xFFFF; archives with more entries get the zip64 end
/// record and locator that state the real count, as other zip writers do.
bool addZip64End(const std::string& path, uint64_t count) {
    std::string bytes = readWhole(path);
    constexpr size_t kEndSize = 22;  // no archive comment
    if (bytes.size() < kEndSize) return false;
    const size_t end = bytes.size() - kEndSize;
    auto le = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const uint64_t dirSize = le(end + 12, 4), dirOffset = le(end + 16, 4);
    std::string record;
    putLE(record, 0x06064b50, 4);
    // Counts the bytes of the record after this field: 2 + 2 + 4 + 4 + 4 x 8 = 44.
    putLE(record, 44, 8);
    putLE(record, 45, 2);
    putLE(record, 45, 2);
    putLE(record, 0, 4);
    putLE(record, 0, 4);
    putLE(record, count, 8);
    putLE(record, count, 8);
    putLE(record, dirSize, 8);
    putLE(record, dirOffset, 8);
    putLE(record, 0x07064b50, 4);
    putLE(record, 0, 4);
    // The new record goes in where the old end record began, so that old offset is its position.
    putLE(record, end, 8);
    putLE(record, 1, 4);
    bytes.insert(end, record);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

}  // namespace

bool writeZip(const std::string& path, const std::vector<Entry>& entries, int level,
              const std::string& comment) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const Entry& e : entries) ok = ok && addEntry(zip, e, level);
    // zipClose comes first in the condition so that it runs, and frees the handle, even after a
    // failed entry.
    ok = zipClose(zip, comment.empty() ? nullptr : comment.c_str()) == ZIP_OK && ok;
    return ok && (entries.size() <= 0xFFFF || addZip64End(path, entries.size()));
}

std::string zipBytes(const std::vector<Entry>& entries, int level, const std::string& comment) {
    char path[] = "/tmp/zip_writer_XXXXXX";
    // mkstemp creates the file to claim a unique name; writeZip then opens it by path and
    // overwrites it.
    const int fd = ::mkstemp(path);
    if (fd < 0) return "";
    ::close(fd);
    std::string bytes;
    if (writeZip(path, entries, level, comment)) bytes = readWhole(path);
    std::remove(path);
    return bytes;
}

}  // namespace ziptest
