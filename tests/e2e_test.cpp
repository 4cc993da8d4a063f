// End-to-end plays: the real program in automation mode, driven by the
// scripts in tests/e2e/, checked through its trace.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Play {
    const char* script;
    /// Fragments that must appear in the trace, in this order (each on a later line than the one before).
    std::vector<std::string> inOrder;
};

void PrintTo(const Play& play, std::ostream* os) {
    *os << play.script;
}

/// Runs the program on a script in a fresh folder; returns its exit status, fills the trace lines.
int runScript(const std::string& script, const fs::path& dir, std::vector<std::string>& trace) {
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string program = std::string(TAMIRO_BINARY_DIR) + "/tamiro";
    const std::string scriptPath = std::string(TAMIRO_SOURCE_DIR) + "/tests/e2e/" + script;
    const std::string tracePath = (dir / "trace.jsonl").string();
    const std::string dataPath = (dir / "data").string();
    std::vector<std::string> args = {program, "--headless", "--script", scriptPath, "--trace", tracePath,
                                     "--assets", TAMIRO_ASSET_DIR, "--data", dataPath,
                                     // Seeded play repeats exactly: the same random numbers on every run.
                                     "--wall-clock", "1766448000"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) trace.push_back(line);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EndToEnd : public ::testing::TestWithParam<Play> {};

TEST_P(EndToEnd, PlaysThroughAndTheTraceShowsEachStep) {
    const Play& play = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("tamiro_e2e_" + std::to_string(getpid()) + "_" + play.script);
    std::vector<std::string> trace;
    ASSERT_EQ(runScript(play.script, dir, trace), 0);
    ASSERT_FALSE(trace.empty());
    size_t line = 0;
    for (const std::string& fragment : play.inOrder) {
        while (line < trace.size() && trace[line].find(fragment) == std::string::npos) ++line;
        ASSERT_LT(line, trace.size()) << "not found in order: " << fragment;
        ++line;
    }
    EXPECT_NE(trace.back().find("\"type\":\"exit\""), std::string::npos);
    fs::remove_all(dir);
}

const Play kPlays[] = {
    {"road_to_menu.script",
     {"\"key\":\"is_korean\"", "\"layer\":\"LogoScene\"", "\"method\":\"playSplashVideoJNI\"",
      "\"layer\":\"PrivacyPopupScene\"", "sound/ui_base_2.mp3", "\"key\":\"isCheckPrivacy\"",
      "\"store.flush\"", "sound/back.mp3", "\"layer\":\"MainScene\"", "\"type\":\"dump\"",
      "sound/ui_base_4.mp3", "\"type\":\"transition\"", "\"layer\":\"PlaceholderGame\""}},
    {"flying.script",
     {"\"layer\":\"GameTamiro03_06\"", "sound/game_base_1.mp3", "game_Tamiro03_06/narr_1.mp3",
      "sound/game_base_2.mp3", "sound/game_base_9.mp3", "sound/game_base_4.mp3",
      "game_Tamiro03_06/narr_ed.mp3", "\"layer\":\"MainScene\""}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, EndToEnd, ::testing::ValuesIn(kPlays), [](const auto& info) {
    std::string name = info.param.script;
    return name.substr(0, name.find('.'));
});

}  // namespace
