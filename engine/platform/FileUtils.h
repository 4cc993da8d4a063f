#pragma once
// Files: the app's assets, read through one source (the asset tree as
// folders on disk, or packed into an archive: engine/assets/AssetSource.h),
// the writable folder, directory creation and safe (temporary file + rename)
// writes. A relative name is an asset name, looked up in the source; an
// absolute one is a file on disk (the writable folder's downloads, a tool's
// input). Odd names (empty, embedded NUL, too long, pointing at folders) are
// answered with "not found", never with a crash.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetSource.h"

namespace engine {

class FileUtils {
public:
    /// The process-wide file access.
    static FileUtils& getInstance();

    // --- assets ------------------------------------------------------------------------------
    /// Assets come from folders on disk, looked in in order; the first match wins.
    void setSearchRoots(const std::vector<std::string>& roots);
    /// Appends a folder to the search roots (looked in last); with an archive in use, folders replace it.
    void addSearchRoot(const std::string& root);
    /// The folders assets come from (empty while an archive is the source).
    std::vector<std::string> getSearchRoots() const { return source_->folders(); }
    /// Assets come from the zip at path from now on. False, with the reason in why and the source as it
    /// was, when it is not a readable archive.
    bool useAssetArchive(const std::string& path, std::string& why);
    /// Assets come from source from now on.
    void setAssetSource(std::shared_ptr<AssetSource> source);
    const AssetSource& getAssetSource() const { return *source_; }

    /// The bytes of an asset (or of a file, for an absolute name) without copying what the source keeps;
    /// empty when missing or unreadable (with a log line). Every read of an asset comes through here.
    AssetData getAssetData(const std::string& name) const;
    /// Whole asset (or file) as text; "" when missing or unreadable (with a log line).
    std::string getStringFromFile(const std::string& name) const;
    /// Whole asset (or file) as bytes; empty when missing or unreadable (with a log line).
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    /// True when name is an asset, or, absolute, a regular file.
    bool isFileExist(const std::string& name) const;
    /// True when path (absolute, or a folder of the asset tree) is a folder.
    bool isDirectoryExist(const std::string& path) const;
    /// Size in bytes of the asset (or file), or -1 when there is none.
    long long getFileSize(const std::string& name) const;
    /// The file on disk that holds an asset (or the absolute name when that file exists), "" when there is
    /// none, and always "" for assets while an archive is the source. For handing a file's name to a tool;
    /// never a way to read an asset.
    std::string fullPathForFilename(const std::string& name) const;

    /// The app's writable folder, ending in '/': $TAMIRO_DATA_DIR, else $XDG_DATA_HOME/tamiro/, else
    /// ~/.local/share/tamiro/. Created on first use.
    std::string getWritablePath() const;
    /// Overrides the writable folder (tests); "" goes back to the environment's choice.
    void setWritablePath(const std::string& path);
    /// Creates the folder and its parents with the process umask respected. True when it exists after.
    bool createDirectory(const std::string& path) const;

    /// Writes data to path through a temporary file in the same folder that is renamed into place only
    /// when complete, so readers never see a half-written file. False (with a log line) on failure, and
    /// then the old file, if any, is untouched.
    bool writeStringToFile(const std::string& data, const std::string& path) const;
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& path) const;
    bool writeBytesToFile(const void* data, size_t size, const std::string& path) const;
    /// Removes a file (not a folder). True when it is gone afterwards.
    bool removeFile(const std::string& path) const;
    /// Renames a file, replacing the target. False with a log line on failure.
    bool renameFile(const std::string& from, const std::string& to) const;
    /// Names (not paths) of the entries of a folder, sorted; empty when it cannot be read.
    std::vector<std::string> listFiles(const std::string& dir) const;

private:
    /// path made absolute (from the working folder), ending in '/'.
    static std::string absoluteFolder(const std::string& path);
    FileUtils();
    std::shared_ptr<AssetSource> source_;
    mutable std::string writable_;
};

}  // namespace engine
