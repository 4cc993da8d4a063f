#pragma once
// Where the app's packaged assets come from. A phone keeps them inside the
// app's package (a zip) and hands them out through its asset manager, never as
// files on disk, so nothing in the engine opens an asset by path: every read
// names the asset ("sound/x.mp3", relative to the asset tree's top) and gets
// its bytes from the one source in use, a folder (the asset tree on disk) or
// an archive holding the same tree (engine/assets/ArchiveSource.h).
//
// Bytes come back as AssetData: a view of memory the source keeps (an
// archive's stored entry, in place) or a buffer of their own, alive as long as
// any copy of the AssetData is. While one is alive, reading the same name again
// hands out the same bytes instead of reading or inflating them again (a font
// opened at six sizes is read once). Sources are used from the main thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

/// True when name can name a file at all: not empty, no NUL in it, shorter than the longest path.
bool usableFileName(const std::string& name);
/// True when path (checked as above) is a regular file.
bool isRegularFile(const std::string& path);

class AssetData {
public:
    AssetData() = default;
    /// Bytes of its own.
    static AssetData owning(std::vector<unsigned char> bytes);
    /// A view of size bytes at data, which stay valid while keeper lives.
    static AssetData view(const unsigned char* data, size_t size, std::shared_ptr<const void> keeper);

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    std::shared_ptr<const void> keeper_;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    friend class AssetSource;
};

class AssetSource {
public:
    virtual ~AssetSource() = default;
    /// What the source is, for log lines: "folder /x/assets" or "archive /x/game.zip".
    virtual std::string describe() const = 0;
    /// True when name is an asset of this source.
    virtual bool exists(const std::string& name) const = 0;
    /// True when assets lie under name/ ("sound" for "sound/x.mp3").
    virtual bool isFolder(const std::string& name) const = 0;
    /// Size in bytes of the asset, or -1 when there is none.
    virtual long long sizeOf(const std::string& name) const = 0;
    /// The file that holds the asset when the source keeps assets as files, else "". For tools that must
    /// name a file to someone else; never a way to read an asset.
    virtual std::string diskPath(const std::string& name) const { return ""; }
    /// The folders the source reads from (empty for an archive).
    virtual std::vector<std::string> folders() const { return {}; }

    /// The asset's bytes; empty, with one log line naming it, when it is missing or cannot be read.
    AssetData read(const std::string& name) const;

protected:
    /// Reads the asset afresh; empty (having logged why) when it cannot.
    virtual AssetData load(const std::string& name) const = 0;

private:
    struct Live {
        std::weak_ptr<const void> keeper;
        const unsigned char* data = nullptr;
        size_t size = 0;
    };
    mutable std::unordered_map<std::string, Live> live_;
};

/// The asset tree as folders on disk, looked up in order (the first holding a name wins). With no
/// folders, names are looked up from the working folder. Odd names (empty, NUL, too long, folders) are
/// not assets.
class FolderSource : public AssetSource {
public:
    explicit FolderSource(std::vector<std::string> roots);
    std::string describe() const override;
    bool exists(const std::string& name) const override { return !diskPath(name).empty(); }
    bool isFolder(const std::string& name) const override;
    long long sizeOf(const std::string& name) const override;
    std::string diskPath(const std::string& name) const override;
    std::vector<std::string> folders() const override { return roots_; }

    /// The whole of a file on disk by its path; empty with a log line when it cannot be read.
    static AssetData readFile(const std::string& path);

protected:
    AssetData load(const std::string& name) const override;

private:
    std::vector<std::string> roots_;
};

}  // namespace engine
