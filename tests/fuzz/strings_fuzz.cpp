// libFuzzer harness for a game's data file, "strings.json", read as a game
// reads it when it opens: every input must give a game with its captions or
// with none and a log line, never a crash, whatever the nesting or the bytes.
//
//   ./tamiro fuzz strings SECONDS      (README: "Fuzzing")

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/game/GameScene.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

fs::path g_assets;

/// A game of no pictures of its own whose folder holds the fuzzed file.
class FuzzGame : public GameScene {
public:
    bool init() override {
        gamePath = "game_fuzz/";
        return GameScene::init();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    g_assets = fs::temp_directory_path() / ("tamiro-strings-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(g_assets / "game_fuzz");
    FileUtils::getInstance().setSearchRoots({g_assets.string()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_assets / "game_fuzz" / "strings.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto* game = new FuzzGame();
    game->init();
    game->release();
    AutoreleasePool::current().drain();
    return 0;
}
