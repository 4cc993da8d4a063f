#pragma once
// Helpers shared by the skeletal-animation tests: log capture and the
// hand-made test skeleton under data/spine.

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace spinetest {

/// Collects log lines for its lifetime (and keeps stderr quiet).
class LogCapture {
public:
    LogCapture() {
        engine::setLogToStderr(false);
        id_ = engine::addLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        engine::removeLogSink(id_);
        engine::setLogToStderr(true);
    }
    /// Number of lines containing text.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;

private:
    int id_ = 0;
};

/// Makes "spine/..." names resolve to the test data folder.
inline void useTestData(const char* dataDir) {
    auto& files = engine::FileUtils::getInstance();
    for (const auto& root : files.getSearchRoots())
        if (root == dataDir) return;
    files.addSearchRoot(dataDir);
}

}  // namespace spinetest
