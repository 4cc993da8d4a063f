// Minimal bodies so the core links; the store/files work completes this file.
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {
namespace fs = std::filesystem;

FileUtils& FileUtils::getInstance() {
    static FileUtils f;
    return f;
}

void FileUtils::setSearchRoots(const std::vector<std::string>& roots) { roots_ = roots; }
void FileUtils::addSearchRoot(const std::string& root) { roots_.push_back(root); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    std::error_code ec;
    if (name.front() == '/') return fs::is_regular_file(name, ec) ? name : "";
    for (const std::string& root : roots_) {
        fs::path p = fs::path(root) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& path) const { return !fullPathForFilename(path).empty(); }

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    const std::string full = fullPathForFilename(name);
    std::ifstream in(full.empty() ? name : full, std::ios::binary);
    if (!in) {
        log("FileUtils: cannot read \"%s\"", name.c_str());
        return "";
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) const {
    const std::string s = getStringFromFile(name);
    return {s.begin(), s.end()};
}

std::string FileUtils::getWritablePath() const {
    if (writable_.empty()) {
        if (const char* d = std::getenv("TAMIRO_DATA_DIR"); d && *d) writable_ = d;
        else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) writable_ = std::string(x) + "/tamiro";
        else if (const char* h = std::getenv("HOME"); h && *h) writable_ = std::string(h) + "/.local/share/tamiro";
        else writable_ = "/tmp/tamiro";
        if (writable_.back() != '/') writable_ += '/';
        createDirectory(writable_);
    }
    return writable_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writable_ = path;
    if (!writable_.empty() && writable_.back() != '/') writable_ += '/';
    createDirectory(writable_);
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

}  // namespace engine
