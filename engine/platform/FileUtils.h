#pragma once
// Files: the asset search root, full-path lookup, whole-file reads, the
// writable folder and directory creation.

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& getInstance();

    /// Folder that relative asset names are looked up in (several may be added; first match wins).
    void setSearchRoots(const std::vector<std::string>& roots);
    void addSearchRoot(const std::string& root);
    const std::vector<std::string>& getSearchRoots() const { return roots_; }
    /// Absolute path of an asset name, or "" when no root holds it. Absolute names are returned if they exist.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    /// Whole file as text / bytes; empty when missing (with a log line).
    std::string getStringFromFile(const std::string& name) const;
    std::vector<unsigned char> getDataFromFile(const std::string& name) const;
    /// The app's writable folder, ending in '/': $TAMIRO_DATA_DIR, else $XDG_DATA_HOME/tamiro/, else
    /// ~/.local/share/tamiro/. Created on first use.
    std::string getWritablePath() const;
    /// Overrides the writable folder (tests).
    void setWritablePath(const std::string& path);
    /// Creates the folder and its parents with the process umask respected.
    bool createDirectory(const std::string& path) const;

private:
    FileUtils() = default;
    std::vector<std::string> roots_;
    mutable std::string writable_;
};

}  // namespace engine
