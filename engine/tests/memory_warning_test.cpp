// The host's memory warning: every cache drops what the running scene does
// not use (textures, sprite frames, sheets, skeleton data, decoded sounds),
// one log line says how much was freed, and the running scene is the same to
// the pixel. What was dropped comes back from the assets when it is next
// asked for; animations, made in code, stay.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MemoryWarning.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonDataCache.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::Picture;

namespace {

const char* kPairSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>left.png</key><dict><key>frame</key><string>{{0,0},{32,64}}</string>
      <key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{32,64}</string></dict>
    <key>right.png</key><dict><key>frame</key><string>{{32,0},{32,64}}</string>
      <key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{32,64}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer>
    <key>textureFileName</key><string>pair.png</string></dict>
</dict></plist>)";

class MemoryWarning : public rendertest::GLTest {
protected:
    void SetUp() override {
        rendertest::GLTest::SetUp();
        if (IsSkipped()) return;
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::useDeviceBackend();  // the device backend is the one that keeps sounds decoded
        saved_ = FileUtils::getInstance().getSearchRoots();
        // A sheet of two frames of its own, beside the test data.
        scratch_ = FileUtils::getInstance().getWritablePath() + "memory-" + std::to_string(::getpid());
        FileUtils::getInstance().createDirectory(scratch_ + "/pair");
        FileUtils::getInstance().writeStringToFile(kPairSheet, scratch_ + "/pair/pair.plist");
        std::filesystem::copy_file(TAMIRO_TEST_DATA_DIR "/sprites/sheet_f0.png", scratch_ + "/pair/pair.png",
                                   std::filesystem::copy_options::overwrite_existing);
        FileUtils::getInstance().setSearchRoots({TAMIRO_TEST_DATA_DIR, scratch_});
        clearCaches();
        setLogToStderr(false);
        sink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
        trace::setListener([this](const std::string& line) { trace_.push_back(line); });
    }
    void TearDown() override {
        if (!IsSkipped()) {
            trace::setListener(nullptr);
            removeLogSink(sink_);
            setLogToStderr(true);
            audio::shutdown();
            audio::useVirtualBackend();
            clearCaches();
            FileUtils::getInstance().setSearchRoots(saved_);
            std::error_code ignored;
            std::filesystem::remove_all(scratch_, ignored);
        }
        rendertest::GLTest::TearDown();
    }
    static void clearCaches() {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        spine::SkeletonDataCache::getInstance().removeAll();
    }
    static size_t holding(const memory::Counters& c, const std::string& what) {
        for (const memory::Holding& h : c.caches)
            if (h.what == what) return h.entries;
        return size_t(-1);
    }
    Picture frame() {
        gl().renderScene(Director::getInstance()->getRunningScene());
        return {gl().getWidth(), gl().getHeight(), gl().readPixels()};
    }

    std::vector<std::string> saved_, logs_, trace_;
    std::string scratch_;
    int sink_ = 0;
};

TEST_F(MemoryWarning, TheCachesDropWhatTheRunningSceneDoesNotUseAndTheSceneStaysAsItWas) {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    const size_t sheetFrames = frames.getSpriteFrameCount();
    ASSERT_EQ(sheetFrames, 2u);
    Scene* scene = Scene::create();
    Sprite* framed = Sprite::createWithSpriteFrameName("hero.png");
    ASSERT_NE(framed, nullptr);
    framed->setPosition(300, 300);
    scene->addChild(framed);
    Sprite* picture = Sprite::create("spine/hero.png");
    picture->setPosition(600, 300);
    scene->addChild(picture);
    auto* skeleton = SkeletonAnimation::create("spine/hero.json", "spine/hero.atlas", 1);
    ASSERT_NE(skeleton, nullptr);
    skeleton->setPosition(800, 200);
    scene->addChild(skeleton);
    // Cached but used by nothing on screen: another sheet and its picture (drawn once, so it is on the
    // GPU), the same skeleton at another scale, a sound.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("pair/pair.plist"));
    draw(Sprite::createWithSpriteFrameName("left.png"));
    ASSERT_NE(spine::SkeletonDataCache::getInstance().get("spine/hero.json", "spine/hero.atlas", 0.5f), nullptr);
    AudioPlayer::preload("audio/one_second.mp3");
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60);
    frame();
    const std::string tree = dumpNodeTree(scene);
    const Picture before = frame();

    const memory::Counters was = memory::counters();
    EXPECT_EQ(holding(was, "decoded sounds"), 1u);
    EXPECT_EQ(holding(was, "skeletons"), 2u);
    logs_.clear();
    memory::handleWarning();
    const memory::Counters now = memory::counters();

    // Only what nothing holds went: the sheet a sprite shows a frame of stays whole, the other goes.
    EXPECT_EQ(holding(now, "sprite frames"), sheetFrames);
    EXPECT_EQ(holding(now, "sheets"), 1u);
    EXPECT_EQ(holding(now, "skeletons"), 1u);
    EXPECT_EQ(holding(now, "decoded sounds"), 0u);
    EXPECT_EQ(TextureCache::getInstance().getTextureForKey("pair/pair.png"), nullptr);
    EXPECT_NE(TextureCache::getInstance().getTextureForKey("spine/hero.png"), nullptr);
    EXPECT_LT(now.gpuTextureBytes, was.gpuTextureBytes);  // the unused picture's GPU copy went with it
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("memory warning: freed "), std::string::npos) << logs_[0];
    for (const char* part : {"2 sprite frames", "1 sheets", "1 skeletons", "1 decoded sounds", "1 textures"})
        EXPECT_NE(logs_[0].find(part), std::string::npos) << part << " in " << logs_[0];
    bool traced = false;
    for (const std::string& l : trace_) traced |= l.find("\"type\":\"memory.warning\"") != std::string::npos;
    EXPECT_TRUE(traced);

    // The running scene is unchanged, to the node and to the pixel.
    EXPECT_EQ(dumpNodeTree(scene), tree);
    EXPECT_TRUE(frame().rgba == before.rgba);

    // What went comes back when it is asked for: a frame of the dropped sheet reads the sheet again.
    SpriteFrame* again = frames.getSpriteFrameByName("right.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(frames.getSpriteFrameCount(), sheetFrames + 2);
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("pair/pair.plist"));
    EXPECT_NE(TextureCache::getInstance().getTextureForKey("pair/pair.png"), nullptr);
    EXPECT_NE(AudioPlayer::play2d("audio/one_second.mp3"), AudioPlayer::INVALID_AUDIO_ID);

    // A second warning at once has nothing more to drop and says so.
    logs_.clear();
    AudioPlayer::stopAll();
    Director::getInstance()->step(1.f / 60);
    memory::handleWarning();
    memory::handleWarning();
    ASSERT_EQ(logs_.size(), 2u);
    EXPECT_NE(logs_[1].find("): nothing the running scene does not use was cached"),
              std::string::npos)
        << logs_[1];
}

}  // namespace
