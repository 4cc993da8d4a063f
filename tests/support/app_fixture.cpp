/*
 * Gives each screen test its own app state and reads results back out of the trace. SetUp puts the
 * process-wide singletons on test settings in a fixed order, store path before Util, and TearDown
 * undoes them. In between, every trace line lands in traceLines, which traced() filters by type
 * and soundsPlayed() reduces to file names.
 */
#include "tests/support/app_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Classes/core/Util.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserDefault.h"

void AppTest::SetUp() {
    engine::audio::useVirtualBackend();
    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setSearchRoots({TAMIRO_ASSET_DIR});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have '/' in their names; the store file must still be one file in the folder.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id and test name keep test processes running at the same time off each other's
    // store file.
    storePath = (std::filesystem::temp_directory_path() /
                 (std::string("apptest_") + std::to_string(::getpid()) + "_" + name + ".sqlite"))
                    .string();
    std::filesystem::remove(storePath);
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setFilePath(storePath);
    Util::getInstance()->init();
    auto bridge = std::make_unique<RecordingHostBridge>();
    // The bridge holds a plain pointer into this fixture, set before ownership moves to
    // HostBridge; TearDown uninstalls the bridge while hostCalls still exists.
    bridge->calls = &hostCalls;
    HostBridge::install(std::move(bridge));
    engine::trace::setListener([this](const std::string& line) { traceLines.push_back(line); });
    engine::setLogToStderr(false);
}

void AppTest::TearDown() {
    engine::Director::getInstance()->reset();
    engine::audio::shutdown();
    // The listener captured this fixture, so it must be gone before the fixture is destroyed.
    engine::trace::setListener(nullptr);
    HostBridge::install(nullptr);
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setFilePath("");
    std::filesystem::remove(storePath);
    engine::setLogToStderr(true);
}

// The store path, host bridge and trace listener stay installed, so hostCalls and traceLines keep
// growing across the restart.
void AppTest::restart() {
    engine::Director::getInstance()->reset();
    engine::audio::shutdown();
    engine::UserDefault::destroyInstance();
    Util::getInstance()->init();
}

std::string AppTest::screen() const {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return "";
    const auto& children = scene->getChildren();
    if (children.empty()) return scene->getTypeName();
    return children.front()->getTypeName();
}

std::vector<std::string> AppTest::traced(const std::string& type) const {
    std::vector<std::string> out;
    // Matches raw text, so the closing quote matters: "sound.play" does not also match a type that
    // merely begins with it.
    const std::string needle = "\"type\":\"" + type + "\"";
    for (const std::string& line : traceLines)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

std::vector<std::string> AppTest::soundsPlayed() const {
    std::vector<std::string> out;
    for (const std::string& line : traced("sound.play")) {
        const size_t at = line.find("\"file\":\"");
        if (at == std::string::npos) continue;
        // 8 is the length of "file":" with its quotes. Found at 20, a value a.mp3 starts at 28 and
        // its closing quote is at 33, giving 5 characters.
        const size_t start = at + 8, end = line.find('"', start);
        out.push_back(line.substr(start, end - start));
    }
    return out;
}
