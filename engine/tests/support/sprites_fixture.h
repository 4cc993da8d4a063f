#pragma once
// Fixture for sprite, sheet, animation and progress-bar tests: asset names
// resolve under the test data folder, the caches start empty, and log lines
// are collected so tests can check that bad input was named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Quad.h"
#include "engine/scene/Director.h"

namespace engine::testing {

class SpritesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        FileUtils::getInstance().setSearchRoots({TAMIRO_TEST_DATA_DIR});
        clearCaches();
        setLogToStderr(getenv("SPRITES_TEST_LOGS") != nullptr);
        sink_ = addLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        removeLogSink(sink_);
        setLogToStderr(true);
        clearCaches();
        Director::getInstance()->reset();
    }
    static void clearCaches() {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        AnimationCache::getInstance().removeAllAnimations();
        TextureCache::getInstance().removeAllTextures();
    }
    /// Number of collected log lines that contain every one of the given pieces.
    int logsMentioning(std::initializer_list<const char*> pieces) const {
        int n = 0;
        for (const std::string& line : logs) {
            bool all = true;
            for (const char* p : pieces) all = all && line.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
    std::string allLogs() const {
        std::string out;
        for (const std::string& line : logs) out += line + "\n";
        return out;
    }

    std::vector<std::string> logs;

private:
    int sink_ = 0;
};

/// Compares a vertex's position and texture coordinate.
inline void expectVertex(const QuadVertex& v, float x, float y, float u, float tv, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
}

}  // namespace engine::testing
