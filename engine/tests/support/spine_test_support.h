#pragma once
// Helpers shared by the skeletal-animation tests: log capture and the
// hand-made test skeleton under data/spine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonData.h"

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

#ifdef TAMIRO_TEST_DATA_DIR
/// Fixture: the test data folder, its hand-made atlas (regions "body" and "hand") and skeleton JSON parsed
/// against it; the autorelease pool is drained after each test.
class AtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        useTestData(TAMIRO_TEST_DATA_DIR);
        atlas_ = engine::spine::Atlas::createFromFile("spine/hero.atlas");
        ASSERT_TRUE(atlas_);
    }
    void TearDown() override { engine::AutoreleasePool::current().drain(); }

    /// The skeleton data of JSON text, or null (and a log line).
    engine::RefPtr<engine::spine::SkeletonData> parse(const std::string& json,
                                                      const std::string& name = "inline.json") {
        return engine::spine::SkeletonData::createFromJson(json, atlas_.get(), 1, name);
    }

    engine::RefPtr<engine::spine::Atlas> atlas_;
};
#endif

}  // namespace spinetest
