#pragma once
// Files: the asset search roots, full-path lookup, whole-file reads, the
// writable folder, directory creation and safe (temporary file + rename)
// writes. Odd names (empty, embedded NUL, too long, pointing at folders) are
// answered with "not found", never with a crash.

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    /// The process-wide file access.
    static FileUtils& getInstance();

    /// Folders that relative asset names are looked up in, in order; the first match wins.
    void setSearchRoots(const std::vector<std::string>& roots);
    /// Appends a folder to the search roots (looked in last).
    void addSearchRoot(const std::string& root);
    const std::vector<std::string>& getSearchRoots() const { return roots_; }
    /// Path of the regular file an asset name stands for (root + name), or "" when no root holds it.
    /// Absolute names are returned as they are when the file exists; with no roots, relative names are
    /// looked up in the working folder.
    std::string fullPathForFilename(const std::string& name) const;
    /// True when name resolves to a regular file (see fullPathForFilename).
    bool isFileExist(const std::string& name) const;
    /// True when path (absolute, or relative to a search root) is a folder.
    bool isDirectoryExist(const std::string& path) const;
    /// Whole file as text; "" when missing or unreadable (with a log line).
    std::string getStringFromFile(const std::string& name) const;
    /// Whole file as bytes; empty when missing or unreadable (with a log line).
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    /// Size in bytes of the file name resolves to, or -1 when there is none.
    long long getFileSize(const std::string& name) const;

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
    FileUtils() = default;
    std::vector<std::string> roots_;
    mutable std::string writable_;
};

}  // namespace engine
