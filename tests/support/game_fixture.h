#pragma once
// Fixture for tests of the game scene framework: a fresh director on the
// virtual clock, the virtual audio backend, a store of its own, the asset
// tree with stand-ins for whatever it lacks, and a record of the sounds,
// music and log lines the run produced (read from the trace).

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/core/Util.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserDefault.h"
#include "tests/support/game_assets.h"
#include "tests/support/game_test_scene.h"

namespace gametest {

/// One sound of the audio player as the trace told it.
struct SoundRecord {
    int id = -1;
    std::string file;
    double startedAt = 0;
    bool playing = true;
    bool paused = false;
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::audio::useVirtualBackend();
        engine::Director::getInstance()->reset();
        // Parameterised tests have '/' in their names; the scratch folder must still be one folder, so
        // that removing it leaves nothing behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        scratch_ =
            std::filesystem::temp_directory_path() / ("game_test_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(scratch_);
        std::filesystem::create_directories(scratch_);
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setFilePath((scratch_ / "store.sqlite").string());
        Util::getInstance()->init();
        clearCaches();

        roots_ = engine::FileUtils::getInstance().getSearchRoots();
        std::vector<std::string> roots;
        if (std::filesystem::is_directory(TAMIRO_ASSET_DIR)) roots.push_back(TAMIRO_ASSET_DIR);
        roots.push_back((scratch_ / "assets").string());
        engine::FileUtils::getInstance().setSearchRoots(roots);
        assets = std::make_unique<GameAssets>((scratch_ / "assets").string(),
                                              TAMIRO_SOURCE_DIR "/engine/tests/data/audio");
        assets->writeStandIns();

        engine::setLogToStderr(std::getenv("GAME_TEST_LOGS") != nullptr);
        sink_ = engine::addLogSink([this](const std::string& line) { logs.push_back(line); });
        engine::trace::setListener([this](const std::string& line) { record(line); });
        run = std::make_unique<engine::HeadlessRunner>();
    }

    void TearDown() override {
        run.reset();
        engine::Director::getInstance()->reset();
        engine::audio::shutdown();
        engine::trace::setListener(nullptr);
        engine::removeLogSink(sink_);
        engine::setLogToStderr(true);
        clearCaches();
        engine::FileUtils::getInstance().setSearchRoots(roots_);
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setFilePath("");
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }

    static void clearCaches() {
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::AnimationCache::getInstance().removeAllAnimations();
        engine::TextureCache::getInstance().removeAllTextures();
    }

    /// Puts game in a new scene and makes that the running scene (one frame is stepped); null stays null.
    template <class G>
    G* startInScene(G* game) {
        if (!game) return nullptr;
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(game);
        run->start(scene);
        return game;
    }
    /// Creates the test game in a scene and makes it the running scene (one frame is stepped).
    TestGameScene* startGame(const TestGameOptions& options = {}) {
        return startInScene(TestGameScene::create(options));
    }

    /// The virtual clock's time.
    static double now() { return engine::Director::getInstance()->getClockTime(); }

    /// The type name of the running scene's first child (the scene's layer), or "" when there is none.
    static std::string runningLayerType() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return "";
        return scene->getChildren().front()->getTypeName();
    }

    // --- the pause menu -----------------------------------------------------------------------
    /// The dim layer of game's open pause menu (its child at z-order 101), or null.
    static engine::Node* pauseDim(engine::Node* game) {
        auto* scene = dynamic_cast<GameScene*>(game);
        return scene ? scene->getPauseMenu() : nullptr;
    }
    /// Button i (0 home, 1 sound, 2 resume) of game's open pause menu, or null.
    static MyMenuItem* pauseButton(engine::Node* game, int i) {
        engine::Node* dim = pauseDim(game);
        if (!dim || dim->getChildren().empty()) return nullptr;
        engine::Node* box = dim->getChildren()[0];
        if (box->getChildren().empty()) return nullptr;
        engine::Node* menu = box->getChildren()[0];
        return size_t(i) < menu->getChildrenCount()
                   ? dynamic_cast<MyMenuItem*>(menu->getChildren()[size_t(i)])
                   : nullptr;
    }
    /// Taps button i of game's open pause menu.
    void pressPauseButton(engine::Node* game, int i) {
        MyMenuItem* item = pauseButton(game, i);
        ASSERT_NE(item, nullptr) << "pause menu button " << i;
        run->tap(item->getParent()->convertToWorldSpace(item->getPosition()));
    }

    // --- what was heard -----------------------------------------------------------------------
    /// Sounds of the audio player started with file (in start order).
    std::vector<SoundRecord> soundsOf(const std::string& file) const {
        std::vector<SoundRecord> out;
        for (const auto& [id, s] : sounds_)
            if (s.file == file) out.push_back(s);
        return out;
    }
    /// Sounds still playing or paused.
    std::vector<SoundRecord> liveSounds() const {
        std::vector<SoundRecord> out;
        for (const auto& [id, s] : sounds_)
            if (s.playing) out.push_back(s);
        return out;
    }
    /// Files of every sound started, in order.
    std::vector<std::string> soundFiles() const {
        std::vector<std::string> out;
        for (const auto& [id, s] : sounds_) out.push_back(s.file);
        return out;
    }
    /// Every music file started, in order.
    std::vector<std::string> musicFiles;
    /// Trace lines of one type.
    std::vector<std::string> traced(const std::string& type) const {
        std::vector<std::string> out;
        for (const auto& [t, line] : lines_)
            if (t == type) out.push_back(line);
        return out;
    }
    int logsWith(const std::string& piece) const {
        int n = 0;
        for (const auto& line : logs) n += line.find(piece) != std::string::npos;
        return n;
    }

    std::unique_ptr<engine::HeadlessRunner> run;
    std::unique_ptr<GameAssets> assets;
    std::vector<std::string> logs;

private:
    void record(const std::string& line) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        if (d.HasParseError() || !d.IsObject() || !d.HasMember("type")) return;
        const std::string type = d["type"].GetString();
        lines_.emplace_back(type, line);
        const int id = d.HasMember("id") && d["id"].IsInt() ? d["id"].GetInt() : -1;
        if (type == "sound.play" && id != -1) {
            sounds_[id] = SoundRecord{id, d["file"].GetString(), now()};
        } else if (type == "sound.stop" || type == "sound.finish") {
            if (sounds_.count(id)) sounds_[id].playing = false;
        } else if (type == "sound.pause" || type == "sound.resume") {
            if (sounds_.count(id)) sounds_[id].paused = type == "sound.pause";
        } else if (type == "music.play") {
            musicFiles.push_back(d["file"].GetString());
        }
    }

    std::filesystem::path scratch_;
    std::vector<std::string> roots_;
    std::map<int, SoundRecord> sounds_;  // ids grow, so this is start order
    std::vector<std::pair<std::string, std::string>> lines_;
    int sink_ = 0;
};

}  // namespace gametest
