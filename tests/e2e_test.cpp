// End-to-end plays: the real program in automation mode, driven by the
// scripts in tests/e2e/, checked through its trace.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tools/devserver/DevServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// A stretch of the trace in which the game must stand still: from the next line holding `from` to the
/// next line holding `to`, no line holds any of `absent`, and every node-tree dump in it is the same.
/// A play's stretches follow one another in the trace.
struct Held {
    std::string from, to;
    std::vector<std::string> absent;
};

struct Play {
    const char* script;
    /// Fragments that must appear in the trace, in this order (each on a later line than the one before).
    std::vector<std::string> inOrder;
    /// The dev server's scenario the program talks to (every menu asks it for its configuration).
    const char* scenario = "normal";
    /// Fragments that must appear nowhere in the trace.
    std::vector<std::string> absent = {};
    /// Fragments that must appear somewhere, in any order.
    std::vector<std::string> anywhere = {};
    /// Stretches of the trace in which the game must stand still.
    std::vector<Held> held = {};
    /// The pinned calendar clock the games seed their random numbers from: a play repeats exactly.
    const char* wallClock = "1766448000";
};

void PrintTo(const Play& play, std::ostream* os) {
    *os << play.script;
}

/// The path of a play's script.
fs::path scriptPath(const std::string& script) {
    return fs::path(TAMIRO_SOURCE_DIR) / "tests/e2e" / script;
}

/// Runs the program on a script (a path) in a fresh folder, its servers at serverUrl, the calendar clock
/// pinned at wallClock, with extra arguments after the usual ones; returns its exit status, fills the
/// trace lines.
int runScript(const fs::path& script, const fs::path& dir, std::vector<std::string>& trace,
              const std::string& serverUrl, const std::string& wallClock,
              const std::vector<std::string>& extra = {}) {
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string program = std::string(TAMIRO_BINARY_DIR) + "/tamiro";
    const std::string scriptPath = script.string();
    const std::string tracePath = (dir / "trace.jsonl").string();
    const std::string dataPath = (dir / "data").string();
    std::vector<std::string> args = {program, "--headless", "--script", scriptPath, "--trace", tracePath,
                                     "--assets", TAMIRO_ASSET_DIR, "--data", dataPath, "--server", serverUrl,
                                     "--wall-clock", wallClock};
    args.insert(args.end(), extra.begin(), extra.end());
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

/// The tree of a dump line (what follows its "tree" key), or "" for other lines.
std::string dumpedTree(const std::string& line) {
    if (line.find("\"type\":\"dump\"") == std::string::npos) return "";
    const size_t at = line.find("\"tree\":");
    return at == std::string::npos ? "" : line.substr(at);
}

/// Checks the stretch that begins at or after line; returns the line that ended it.
size_t checkHeld(const std::vector<std::string>& trace, const Held& held, size_t line) {
    while (line < trace.size() && trace[line].find(held.from) == std::string::npos) ++line;
    EXPECT_LT(line, trace.size()) << "hold never began: " << held.from;
    std::string firstTree;
    int dumps = 0;
    for (++line; line < trace.size() && trace[line].find(held.to) == std::string::npos; ++line) {
        for (const std::string& fragment : held.absent)
            EXPECT_EQ(trace[line].find(fragment), std::string::npos) << "while held: " << trace[line];
        const std::string tree = dumpedTree(trace[line]);
        if (tree.empty()) continue;
        if (dumps++ == 0)
            firstTree = tree;
        else
            EXPECT_EQ(tree, firstTree) << "the node tree changed while held";
    }
    EXPECT_LT(line, trace.size()) << "hold never ended: " << held.to;
    EXPECT_GE(dumps, 2) << "a hold is shown by two dumps in it";
    return line;
}

/// The value of a string field of a trace line ("" when it has none).
std::string field(const std::string& line, const std::string& key) {
    const std::string open = "\"" + key + "\":\"";
    const size_t at = line.find(open);
    if (at == std::string::npos) return "";
    const size_t from = at + open.size();
    return line.substr(from, line.find('"', from) - from);
}

/// Every screenshot of the play against its golden (tests/e2e/golden/SCRIPT/FILE), or, with
/// TAMIRO_GOLDENS=refresh, written as the new golden, the play's old goldens that it no longer takes
/// removed. Mismatches are written under golden-failures/RUN (RUN: the play, or a variant of it).
void checkScreenshots(const std::vector<std::string>& trace, const fs::path& dir, const std::string& play,
                      const std::string& run, bool mayRefresh) {
    const bool refresh = mayRefresh && golden::refreshing();
    const fs::path goldens = golden::goldenFolder(play);
    const std::string failures = golden::failureFolder(run);
    fs::remove_all(failures);
    std::vector<fs::path> taken;
    for (const std::string& line : trace) {
        if (line.find("\"type\":\"screenshot\"") == std::string::npos) continue;
        const std::string file = field(line, "file");
        EXPECT_NE(line.find("\"ok\":true"), std::string::npos) << "screenshot not taken: " << line;
        taken.push_back(goldens / file);
        const golden::Outcome outcome =
            golden::check((dir / file).string(), taken.back().string(), failures, refresh);
        EXPECT_TRUE(outcome.ok) << outcome.message;
    }
    if (!refresh || !fs::is_directory(goldens)) return;
    for (const auto& entry : fs::directory_iterator(goldens))
        if (std::find(taken.begin(), taken.end(), entry.path()) == taken.end()) fs::remove(entry.path());
}

/// The play's name: its script's without the extension.
std::string playName(const Play& play) {
    const std::string name = play.script;
    return name.substr(0, name.find('.'));
}

/// Runs the play's script (or another file given for it) against a dev server in the play's scenario;
/// fills the trace and returns the exit status.
int runPlay(const Play& play, const fs::path& script, const fs::path& dir, std::vector<std::string>& trace,
            const std::vector<std::string>& extra = {}) {
    devserver::Options options;
    EXPECT_TRUE(devserver::parseScenario(play.scenario, options.scenario)) << play.scenario;
    options.log = [](const std::string&) {};
    // Long enough for the slow play's loading screenshot to come first, even on a loaded machine.
    options.slowSeconds = 1;
    devserver::DevServer server(options);
    if (!server.start()) return -1;
    return runScript(script, dir, trace, server.url(), play.wallClock, extra);
}

/// The trace shows each step of the play: what must appear, in order and anywhere, what must not, and
/// the stretches in which the game stands still.
void checkTrace(const Play& play, const std::vector<std::string>& trace) {
    ASSERT_FALSE(trace.empty());
    for (const std::string& fragment : play.anywhere) {
        bool seen = false;
        for (const std::string& l : trace) seen |= l.find(fragment) != std::string::npos;
        EXPECT_TRUE(seen) << "not found: " << fragment;
    }
    for (const std::string& fragment : play.absent)
        for (const std::string& l : trace)
            EXPECT_EQ(l.find(fragment), std::string::npos) << fragment << " in " << l;
    size_t line = 0;
    for (const std::string& fragment : play.inOrder) {
        while (line < trace.size() && trace[line].find(fragment) == std::string::npos) ++line;
        ASSERT_LT(line, trace.size()) << "not found in order: " << fragment;
        ++line;
    }
    size_t heldFrom = 0;
    for (const Held& h : play.held) heldFrom = checkHeld(trace, h, heldFrom);
    EXPECT_NE(trace.back().find("\"type\":\"exit\""), std::string::npos);
}

class EndToEnd : public ::testing::TestWithParam<Play> {};

TEST_P(EndToEnd, PlaysThroughAndTheTraceShowsEachStep) {
    const Play& play = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("tamiro_e2e_" + std::to_string(getpid()) + "_" + play.script);
    std::vector<std::string> trace;
    ASSERT_EQ(runPlay(play, scriptPath(play.script), dir, trace), 0);
    checkTrace(play, trace);
    checkScreenshots(trace, dir, playName(play), playName(play), true);
    fs::remove_all(dir);
}

/// The trace of one configuration run against the normal scenario: the init request and its reply,
/// advertising through the host, each promotion picture fetched and marked in order, the menu's result.
std::vector<std::string> configurationRun() {
    const std::string init = "/rpc/mobile/other/main/init/v2\"";
    std::vector<std::string> t = {
        init + ",\"body\":\"package_name=com.tamiro.minigame&os=android&language=korean\"",
        init + ",\"status\":200,\"ok\":true", ">>>>> onHttpInitResultData , RPC_RESULT",
        "\"method\":\"initBannerJNI\",\"arg\":\"1\"", "\"method\":\"initInterstitialJNI\",\"arg\":\"1\""};
    for (const std::string path : {"/image/button_tv.png", "/image/button_more.png",
                                   "/image/popup/promo_puzzle.png", "/image/popup/promo_colors.png"}) {
        t.push_back(path + "\"}");  // the request's line ends with its URL
        t.push_back(path + "\",\"status\":200,\"ok\":true");
        t.push_back("\"key\":\"" + path.substr(path.rfind('/') + 1) + "\",\"kind\":\"bool\",\"value\":true");
    }
    t.push_back("\"type\":\"menu.configured\",\"ok\":true");
    return t;
}

/// The trace fragment of a sound of the audio player starting.
std::string played(const char* file) {
    return std::string("\"sound.play\",\"file\":\"") + file + "\"";
}

/// The trace fragment of a stage game's event ("game.stage", "game.stage.start", "game.endFormat").
std::string stageEvent(const char* type, const char* game, int stage) {
    return std::string("\"type\":\"") + type + "\",\"game\":\"" + game +
           "\",\"stage\":" + std::to_string(stage);
}

/// Each activity game in turn: started from the menu, paused, left through home (every sound stopped), and
/// the menu back, whose icon starts the next one.
std::vector<std::string> leavingEachGame() {
    std::vector<std::string> t;
    for (const char* game : {"GameTamiro03_03", "GameTamiro03_04", "GameTamiro03_07", "GameTamiro03_11"}) {
        t.push_back(std::string("\"layer\":\"") + game + "\"");
        t.push_back("sound/ui_base_10.mp3");  // the pause menu
        t.push_back("\"type\":\"tap.shown\",\"shows\":\"home.png\",\"found\":true");
        t.push_back("\"type\":\"sound.stopAll\"");
        t.push_back("\"layer\":\"MainScene\"");
    }
    return t;
}

const Play kPlays[] = {
    {"road_to_menu.script",
     {"\"key\":\"is_korean\"", "\"layer\":\"LogoScene\"", "\"method\":\"playSplashVideoJNI\"",
      "\"layer\":\"PrivacyPopupScene\"", "sound/ui_base_2.mp3", "\"key\":\"isCheckPrivacy\"",
      "\"store.flush\"", "sound/back.mp3", "\"layer\":\"MainScene\"", "\"dialog\":\"AdAppPopup\"",
      "\"type\":\"key\"", "\"type\":\"dump\"", "sound/ui_base_4.mp3", "\"type\":\"transition\"",
      "\"layer\":\"GameTamiro03_03\""}},
    {"flying.script",
     {"\"layer\":\"GameTamiro03_06\"", "sound/game_base_1.mp3", "game_Tamiro03_06/narr_1.mp3",
      "sound/game_base_2.mp3", "sound/game_base_9.mp3", "sound/game_base_4.mp3",
      "game_Tamiro03_06/narr_ed.mp3", "\"layer\":\"MainScene\""}},
    {"sticker_colouring.script",
     {stageEvent("game.stage", "GameTamiro03_03", 0), "\"layer\":\"GameTamiro03_03\"",
      "game_Tamiro03_03/narr_1.mp3", "sound/character/nilo_yaho.mp3", "sound/character/gadi_thanks.mp3",
      stageEvent("game.endFormat", "GameTamiro03_03", 0), stageEvent("game.stage", "GameTamiro03_03", 1),
      stageEvent("game.stage.start", "GameTamiro03_03", 1), "game_Tamiro03_03/narr_2.mp3",
      "sound/snd_paint.mp3", stageEvent("game.endFormat", "GameTamiro03_03", 1),
      "game_Tamiro03_03/narr_ed.mp3", "\"layer\":\"MainScene\""}},
    {"party_stickers_jigsaw.script",
     {"\"layer\":\"GameTamiro03_04\"", "game_Tamiro03_04/narr_op.mp3", "game_Tamiro03_04/narr_op_2.mp3",
      stageEvent("game.stage", "GameTamiro03_04", 0), "game_Tamiro03_04/narr_1.mp3",
      "sound/character/gadi_thanks.mp3", stageEvent("game.endFormat", "GameTamiro03_04", 0),
      stageEvent("game.stage", "GameTamiro03_04", 1), stageEvent("game.stage.start", "GameTamiro03_04", 1),
      "game_Tamiro03_04/narr_2.mp3", "sound/snd_click.mp3",
      stageEvent("game.endFormat", "GameTamiro03_04", 1), "game_Tamiro03_04/narr_ed.mp3",
      "\"layer\":\"MainScene\""}},
    {"hide_and_seek.script",
     {stageEvent("game.stage", "GameTamiro03_05", 0),
      // the narration's 2 s wait runs during the menu's 3 s fade
      played("game_Tamiro03_05/narr_1.mp3"), "\"layer\":\"GameTamiro03_05\"",
      // the first peek missed: the friend goes back in at the first place and the hero cries
      played("game_Tamiro03_05/snd_appear.mp3"), played("sound/character/tamiro_cry.mp3"),
      "\"type\":\"wait.shown\",\"shows\":\"hiding_1_a_3.png\",\"found\":true",
      // each catch, at the three other places: the friend seen peeking, tapped where he is, caught; the
      // hero smiles, then cheers
      played("game_Tamiro03_05/snd_appear.mp3"),
      "\"type\":\"wait.shown\",\"shows\":\"hiding_1_a_1.png\",\"found\":true",
      "\"type\":\"tap.shown\",\"shows\":\"hiding_1_a_1.png\",\"found\":true,\"x\":357",
      played("sound/character/tumbo_cry.mp3"), played("sound/character/tamiro_smile.mp3"),
      played("game_Tamiro03_05/snd_appear.mp3"), "\"type\":\"tap.shown\",\"shows\":\"hiding_1_a_1.png\",\"found\":true,\"x\":896",
      played("sound/character/tumbo_cry.mp3"), played("sound/character/tamiro_smile.mp3"),
      played("game_Tamiro03_05/snd_appear.mp3"), "\"type\":\"tap.shown\",\"shows\":\"hiding_1_a_1.png\",\"found\":true,\"x\":658",
      played("sound/character/tumbo_cry.mp3"), played("sound/character/tamiro_yaho.mp3"),
      stageEvent("game.stage", "GameTamiro03_05", 1), played("sound/game_base_7.mp3"),
      played("sound/snd_jump.mp3"), played("sound/snd_jump.mp3"), played("sound/snd_jump.mp3"),
      stageEvent("game.stage.start", "GameTamiro03_05", 1), played("minigame_assets/sound/narr/hidden.mp3"),
      stageEvent("game.endFormat", "GameTamiro03_05", 1), stageEvent("game.stage", "GameTamiro03_05", 2),
      stageEvent("game.stage.start", "GameTamiro03_05", 2), played("minigame_assets/sound/narr/sketch.mp3"),
      played("sound/snd_paint.mp3"), stageEvent("game.endFormat", "GameTamiro03_05", 2),
      played("game_Tamiro03_05/narr_ed.mp3"), "\"layer\":\"MainScene\""},
     "normal",
     {"\"found\":false"},
     {},
     {},
     // this calendar second sends the friend to all four places: out of the first he escapes
     "1766448005"},
    {"squeeze.script",
     {stageEvent("game.stage", "GameTamiro03_20", 0), played("game_Tamiro03_20/narr_1.mp3"),
      "\"layer\":\"GameTamiro03_20\"", played("sound/narr/sticker.mp3"),
      stageEvent("game.endFormat", "GameTamiro03_20", 0), stageEvent("game.stage", "GameTamiro03_20", 1),
      stageEvent("game.stage.start", "GameTamiro03_20", 1), played("game_Tamiro03_20/narr_2.mp3"),
      // a press and its release: the stretching sound is stopped by the release
      played("minige_assets/sound/game_base_8.mp3"),
      "\"sound.stop\",\"file\":\"minige_assets/sound/game_base_8.mp3\"", played("sound/game_base_10.mp3"),
      // the second form after three squeezes (the first above, two more), the third after four more,
      // which leaves
      played("sound/game_base_10.mp3"), played("sound/game_base_10.mp3"), played("game_Tamiro03_20/snd_wubo1.mp3"),
      played("sound/game_base_10.mp3"), played("sound/game_base_10.mp3"), played("sound/game_base_10.mp3"),
      played("sound/game_base_10.mp3"), played("game_Tamiro03_20/snd_wubo1.mp3"),
      played("sound/game_base_9.mp3"), stageEvent("game.stage", "GameTamiro03_20", 2),
      stageEvent("game.stage.start", "GameTamiro03_20", 2), played("game_Tamiro03_20/narr_3.mp3"),
      played("sound/narr/sketch.mp3"), played("sound/snd_paint.mp3"),
      stageEvent("game.endFormat", "GameTamiro03_20", 2), played("game_Tamiro03_20/narr_ed.mp3"),
      played("game_Tamiro03_20/narr_ed_2.mp3"), "\"layer\":\"MainScene\""}},
    {"zoo_four_activities.script",
     {stageEvent("game.stage", "GameTamiro03_07", 0), "\"layer\":\"GameTamiro03_07\"",
      "minigame_assets/sound/narr/jigsaw.mp3", stageEvent("game.endFormat", "GameTamiro03_07", 0),
      stageEvent("game.stage.start", "GameTamiro03_07", 1), "minigame_assets/sound/narr/sketch.mp3",
      stageEvent("game.endFormat", "GameTamiro03_07", 1),
      stageEvent("game.stage.start", "GameTamiro03_07", 2), "minigame_assets/sound/narr/hidden.mp3",
      stageEvent("game.endFormat", "GameTamiro03_07", 2),
      stageEvent("game.stage.start", "GameTamiro03_07", 3), "minigame_assets/sound/narr/sticker.mp3",
      stageEvent("game.endFormat", "GameTamiro03_07", 3), "game_Tamiro03_07/narr_ed.mp3",
      "\"layer\":\"MainScene\""}},
    {"forest_five_activities.script",
     {stageEvent("game.stage", "GameTamiro03_11", 0),
      "\"layer\":\"GameTamiro03_11\"",
      "game_Tamiro03_11/narr_1.mp3",
      "sound/narr/jigsaw.mp3",
      stageEvent("game.endFormat", "GameTamiro03_11", 0),
      stageEvent("game.stage.start", "GameTamiro03_11", 1),
      "game_Tamiro03_11/narr_2.mp3",
      "sound/narr/sketch.mp3",
      stageEvent("game.endFormat", "GameTamiro03_11", 1),
      stageEvent("game.stage.start", "GameTamiro03_11", 2),
      "game_Tamiro03_11/narr_3.mp3",
      "sound/narr/sticker.mp3",
      stageEvent("game.endFormat", "GameTamiro03_11", 2),
      stageEvent("game.stage.start", "GameTamiro03_11", 3),
      "game_Tamiro03_11/narr_4.mp3",
      "sound/narr/wrong.mp3",
      stageEvent("game.endFormat", "GameTamiro03_11", 3),
      stageEvent("game.stage.start", "GameTamiro03_11", 4),
      "game_Tamiro03_11/narr_5.mp3",
      "sound/narr/hidden.mp3",
      stageEvent("game.endFormat", "GameTamiro03_11", 4),
      "game_Tamiro03_11/narr_ed.mp3",
      "\"layer\":\"MainScene\""},
     "normal",
     // the layers' own spoken instructions are never asked for
     {"minigame_assets/sound/narr/"}},
    {"leave_mid_stage.script", leavingEachGame(), "normal", {"\"found\":false"}},
    {"menu_normal.script",
     {"\"type\":\"menu.loading\",\"shown\":true", "/rpc/mobile/other/main/init/v2",
      "\"type\":\"menu.configured\",\"ok\":true", "\"type\":\"menu.loading\",\"shown\":false",
      "\"type\":\"menu.header\",\"buttons\":3",
      "advertise/show\",\"body\":\"banner=0&country=korean&home=1&list=0&package=com.tamiro.minigame&popup=0"
      "&popup_package=com.tamiro.friends",
      // the promotion, with its own report; two store presses, one click report each; then closed
      "home=0&list=0&package=com.tamiro.minigame&popup=1&popup_package=com.tamiro.puzzle",
      "\"dialog\":\"AdAppPopup\",\"tag\":103,\"z\":180", "click_package=com.tamiro.puzzle",
      "click_package=com.tamiro.puzzle", "\"item\":\"ScaleMenuItem\",\"tag\":100",
      // the header: the promoted app, the video link, settings and its privacy entry
      "\"method\":\"moveAppStoreJNI\",\"arg\":\"com.tamiro.friends\"",
      "click_package=com.tamiro.friends&country=korean&home=1", "\"method\":\"moveYoutubeJni\"",
      "\"dialog\":\"OptionPopup\",\"tag\":100,\"z\":180", "/policy/kr/privacy/",
      // a game and back: the new menu asks again and builds its header again
      "\"layer\":\"GameTamiro03_06\"", "/rpc/mobile/other/main/init/v2", "\"type\":\"menu.header\"",
      "\"layer\":\"MainScene\""},
     "normal",
     {"\"menu.configured\",\"ok\":false", "\"dialog\":\"CommonPopup\""}},
    {"server_run.script", configurationRun(), "normal", {"\"ok\":false"}},
    // Pictures that are not pictures are dropped with a log line each; the run ends well, the header has
    // only the settings button and the second promotion is shown.
    {"menu_bad_pictures.script",
     {"button_tv.png\",\"status\":404", "is not a usable picture (neither PNG nor JPEG)",
      "is not a usable picture (4096x4096 pixels, more than 2048 a side)",
      "\"type\":\"menu.configured\",\"ok\":true", "\"type\":\"menu.header\",\"buttons\":1",
      "popup_package=com.tamiro.colors", "\"dialog\":\"AdAppPopup\",\"tag\":103,\"z\":180"},
     "bad-pictures",
     {"\"menu.configured\",\"ok\":false", "\"dialog\":\"CommonPopup\"", "popup_package=com.tamiro.puzzle",
      "popup_package=com.tamiro.friends"}},
    {"menu_update_back.script",
     {"\"dialog\":\"ToastBox\",\"tag\":102,\"z\":180", "\"type\":\"key\"", "\"layer\":\"GameTamiro03_03\""},
     "update",
     {"Send JNI Update", "forceUpdateAppJNI", "menu.header"}},
    {"menu_slow.script",
     {"\"type\":\"menu.loading\",\"shown\":true", "\"type\":\"touch\"", "\"layer\":\"GameTamiro03_03\""},
     "slow",
     {"menu.configured", "menu.header", "advertise/show"},
     // the answer did come, whether before or after the fade into the game had ended
     {"init/v2\",\"status\":200"}},
    // The network notice's button ends the app from inside a frame.
    // Without a network it shows at once: no loading indicator, nothing asked of the server.
    {"exit_network_notice.script",
     {"\"method\":\"isNetWorkConnectedJNI\"", "\"dialog\":\"CommonPopup\",\"tag\":190,\"z\":190",
      "\"layer\":\"MainScene\"", "\"item\":\"ScaleMenuItem\",\"tag\":100", "sound/ui_base_2.mp3",
      "\"type\":\"exit\",\"status\":0"},
     "normal",
     {"\"http.request\"", "menu.loading"}},
    // The server refuses: the loading indicator, then the network notice, whose button ends the app.
    {"menu_down.script",
     {"\"type\":\"menu.loading\",\"shown\":true", "\"type\":\"menu.configured\",\"ok\":false",
      "\"type\":\"menu.loading\",\"shown\":false", "\"dialog\":\"CommonPopup\",\"tag\":190,\"z\":190",
      "\"item\":\"ScaleMenuItem\",\"tag\":100", "sound/ui_base_2.mp3", "\"type\":\"exit\",\"status\":0"},
     "down",
     {"menu.header"}},
    // The service is closed: the maintenance notice (no tag, z 180), whose button ends the app.
    {"menu_maintenance.script",
     {"\"type\":\"menu.configured\",\"ok\":true", "\"dialog\":\"CommonPopup\",\"tag\":-1,\"z\":180",
      "\"item\":\"ScaleMenuItem\",\"tag\":100", "sound/ui_base_2.mp3", "\"type\":\"exit\",\"status\":0"},
     "maintenance",
     {"menu.header", "\"tag\":190"}},
    // The exit question: "아니요" closes it and the menu goes on; "종료" ends the app from inside a frame.
    {"menu_exit.script",
     {"\"dialog\":\"AdAppPopup\"", "\"key\":\"back\"", "\"dialog\":\"ToastBox\",\"tag\":105,\"z\":100",
      "\"item\":\"MenuItemSprite\",\"tag\":0", "\"type\":\"touch\",\"phase\":\"moved\"",
      "\"dialog\":\"ToastBox\",\"tag\":105,\"z\":100", "\"item\":\"MenuItemSprite\",\"tag\":1",
      "sound/ui_base_2.mp3", "\"type\":\"exit\",\"status\":0"}},
    // The update message's button leaves through Util's update path, from inside a frame.
    {"exit_update.script",
     {"\"dialog\":\"ToastBox\",\"tag\":102", "\"type\":\"menu.activate\"", "Send JNI Update",
      "\"method\":\"forceUpdateAppJNI\"", "\"type\":\"exit\",\"status\":0"},
     "update"},
    // The pause menu over the stickers: a drag under it places nothing; the end sequence waits for resume.
    {"pause_activity.script",
     {"\"type\":\"format.play\"", "sound/ui_base_10.mp3", "sound/ui_base_2.mp3", "sound/snd_click.mp3",
      "sound/ui_base_10.mp3", "sound/ui_base_2.mp3", "\"type\":\"format.end\"", "\"type\":\"format.report\""},
     "normal",
     {},
     {},
     {{"sound/ui_base_10.mp3",
       "sound/ui_base_2.mp3",
       {"sound/snd_click.mp3", "sound/ui_base_4.mp3", "\"type\":\"format."}},
      {"sound/ui_base_10.mp3",
       "sound/ui_base_2.mp3",
       {"\"type\":\"format.", "game_base_7.mp3", "sound/twinkle.mp3"}}}},
    // The pause menu opened in the opening: under it a tap and drags start nothing.
    {"pause_opening.script",
     {"game_Tamiro03_06/narr_op.mp3", "\"layer\":\"GameTamiro03_06\"", "\"key\":\"back\"",
      "sound/ui_base_10.mp3", "sound/ui_base_2.mp3", "sound/game_base_5.mp3", "sound/play0.mp3",
      "sound/game_base_1.mp3"},
     "normal",
     {},
     {},
     {{"sound/ui_base_10.mp3",
       "sound/ui_base_2.mp3",
       {"sound/game_base_5.mp3", "sound/play0.mp3", "\"type\":\"scene\"", "\"type\":\"transition\"",
        "sound.resume", "game_Tamiro03_06/narr_op.mp3"}}}},
    // The pause menu opened in the opening, with the whole flight tried under it, then again in the flight:
    // both hold; resumed, the narration comes on time and apples are caught.
    {"pause_flight.script",
     {"\"key\":\"back\"", "sound/ui_base_10.mp3", "sound/ui_base_2.mp3", "sound/play0.mp3",
      "\"key\":\"back\"", "sound/ui_base_10.mp3", "sound/ui_base_2.mp3", "game_Tamiro03_06/narr_1.mp3",
      "sound/game_base_2.mp3"},
     "normal",
     {},
     {},
     {{"sound/ui_base_10.mp3",
       "sound/ui_base_2.mp3",
       {"sound/game_base_5.mp3", "sound/play0.mp3", "game_Tamiro03_06/narr_1.mp3", "sound/game_base_2.mp3",
        "game_Tamiro03_06/game_fly_", "sound.resume"}},
      {"sound/ui_base_10.mp3",
       "sound/ui_base_2.mp3",
       {"game_Tamiro03_06/narr_1.mp3", "sound/game_base_2.mp3", "game_Tamiro03_06/game_fly_",
        "sound.resume"}}}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, EndToEnd, ::testing::ValuesIn(kPlays), [](const auto& info) {
    std::string name = info.param.script;
    return name.substr(0, name.find('.'));
});

// --- the same games, run as a phone runs them ----------------------------------------------------
//
// Every game's play three more ways: its assets read from the packed archive; the GL context lost after
// the middle screenshot and a new one made just before the next (every frame between runs without one);
// a memory warning right after the middle screenshot. Each must play as the plain run does, and take the
// same screenshots: those are held against the plain run's goldens.

/// One more way to run a play.
struct Variant {
    const char* name;
    std::vector<std::string> args;       // added to the program's arguments
    std::vector<std::string> afterMiddle;  // script lines right after the middle screenshot
    std::vector<std::string> beforeNext;   // script lines right before the screenshot after it
    std::vector<std::string> inTrace;      // fragments the run's trace must hold
    std::vector<std::string> notInTrace;   // fragments it must not
};

const Variant kVariants[] = {
    {"archive", {"--assets", TAMIRO_BINARY_DIR "/assets.zip"}, {}, {}, {}, {"ArchiveSource:", "cannot find"}},
    {"context_loss",
     {},
     {"host context-lost"},
     {"host context-restored"},
     {"\"type\":\"render.context\",\"state\":\"lost\"", "\"type\":\"render.context\",\"state\":\"restored\""},
     {"cannot be made again", "lost what was drawn on it", "\"failed\":1"}},
    {"memory_warning",
     {},
     {"host memory-warning"},
     {},
     {"\"type\":\"memory.warning\"", "memory warning: freed "},
     {"unknown sprite frame", "cannot be made again"}},
};

/// The script with the variant's lines put in around its middle (counting the screenshots at its top level,
/// outside repeat blocks).
std::string variantScript(const std::string& script, const Variant& v) {
    std::ifstream in(scriptPath(script));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<size_t> shots;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string verb;
        words >> verb;
        if (verb == "repeat") ++depth;
        if (verb == "end") --depth;
        if (verb == "screenshot" && depth == 0) shots.push_back(i);
    }
    EXPECT_GE(shots.size(), 2u) << script;
    const size_t middle = shots.size() / 2;
    const size_t next = middle + 1 < shots.size() ? shots[middle + 1] : lines.size();
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == next)
            for (const std::string& l : v.beforeNext) out += l + "\n";
        out += lines[i] + "\n";
        if (!shots.empty() && i == shots[middle])
            for (const std::string& l : v.afterMiddle) out += l + "\n";
    }
    if (next == lines.size())
        for (const std::string& l : v.beforeNext) out += l + "\n";
    return out;
}

/// The plays of the seven games.
std::vector<std::pair<Play, Variant>> gameVariants() {
    const std::string games[] = {"sticker_colouring.script", "party_stickers_jigsaw.script",
                                 "hide_and_seek.script",     "flying.script",
                                 "zoo_four_activities.script", "forest_five_activities.script",
                                 "squeeze.script"};
    std::vector<std::pair<Play, Variant>> out;
    for (const Variant& v : kVariants)
        for (const Play& play : kPlays)
            if (std::find(std::begin(games), std::end(games), play.script) != std::end(games))
                out.emplace_back(play, v);
    return out;
}

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

class EndToEndVariant : public ::testing::TestWithParam<std::pair<Play, Variant>> {};

TEST_P(EndToEndVariant, PlaysAndLooksAsThePlainRunDoes) {
    const auto& [play, variant] = GetParam();
    const std::string run = std::string(variant.name) + "_" + playName(play);
    const fs::path dir = fs::temp_directory_path() / ("tamiro_e2e_" + std::to_string(getpid()) + "_" + run);
    const fs::path script = fs::temp_directory_path() / ("tamiro_e2e_" + std::to_string(getpid()) + "_" + run +
                                                         ".script");
    std::ofstream(script) << variantScript(play.script, variant);
    std::vector<std::string> trace;
    ASSERT_EQ(runPlay(play, script, dir, trace, variant.args), 0);
    checkTrace(play, trace);
    for (const std::string& fragment : variant.inTrace) {
        bool seen = false;
        for (const std::string& l : trace) seen |= l.find(fragment) != std::string::npos;
        EXPECT_TRUE(seen) << "not found: " << fragment;
    }
    for (const std::string& fragment : variant.notInTrace)
        for (const std::string& l : trace) EXPECT_EQ(l.find(fragment), std::string::npos) << fragment << " in " << l;
    checkScreenshots(trace, dir, playName(play), run, false);
    fs::remove_all(dir);
    fs::remove(script);
}

INSTANTIATE_TEST_SUITE_P(Variants, EndToEndVariant, ::testing::ValuesIn(gameVariants()), [](const auto& info) {
    return std::string(info.param.second.name) + "_" + playName(info.param.first);
});

}  // namespace
