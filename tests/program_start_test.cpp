// Starting the program as a person might, rightly and wrongly: without a
// display it says so (and how to run it on a virtual one) before anything
// opens; a run talks to a server only when told to; the dev server keeps its
// port to itself, and `scripts/play` moves to a free port when its own is
// busy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tools/devserver/DevServer.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kServerVariables = {"TAMIRO_RPC_URL", "TAMIRO_REPORT_URL", "TAMIRO_FILE_URL",
                                                   "TAMIRO_POLICY_URL"};

// A returning user's start, up to the menu's configuration run and a little beyond.
constexpr const char* kStartScript = R"(store bool isCheckPrivacy true
wait 0.5
host splash-finished
wait 2
quit
)";

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(TAMIRO_BINARY_DIR) / "testdata" / "program_start" / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "start.script") << kStartScript;
    }

    std::string program() const { return std::string(TAMIRO_BINARY_DIR) + "/tamiro"; }

    /// The headless start script with these extra arguments; the program's run, its trace in trace_.
    ProgramRun start(const std::vector<std::string>& extra, const std::vector<std::string>* env = nullptr) {
        std::vector<std::string> args = {program(),       "--headless", "--script", (dir_ / "start.script").string(),
                                         "--trace",       (dir_ / "trace.jsonl").string(),
                                         "--assets",      TAMIRO_ASSET_DIR,
                                         "--data",        (dir_ / "data").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = runProgram(args, dir_, env);
        trace_ = readText(dir_ / "trace.jsonl");
        return run;
    }

    static std::unique_ptr<devserver::DevServer> server(int port = 0,
                                                         devserver::Scenario scenario = devserver::Scenario::kNormal) {
        devserver::Options options;
        options.port = port;
        options.scenario = scenario;
        options.log = [](const std::string&) {};
        return std::make_unique<devserver::DevServer>(options);
    }

    fs::path dir_;
    std::string trace_;
};

TEST_F(ProgramStartTest, WithoutADisplayTheWindowSaysSoAndHowToRunItBeforeAnythingStarts) {
    const std::vector<std::string> env =
        environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAMIRO_DATA_DIR"});
    const ProgramRun run = runProgram({program(), "--assets", TAMIRO_ASSET_DIR, "--data", (dir_ / "data").string()},
                                      dir_, &env);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("xvfb-run -a ./tamiro play"), std::string::npos) << run.err;
    // One line, the program's own: no library's complaint, no log line of a start that went on.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "nothing is written before the window would open";
}

TEST_F(ProgramStartTest, AHeadlessRunTalksToAServerOnlyWhenToldTo) {
    auto listening = server();
    ASSERT_TRUE(listening->start());
    std::vector<std::string> extra;
    for (const std::string& v : kServerVariables) extra.push_back(v + "=" + listening->url());
    const std::vector<std::string> env = environmentWithout(kServerVariables, extra);

    // The environment names a live server; a headless run still talks to none, so it repeats anywhere.
    ASSERT_EQ(start({}, &env).status, 0);
    EXPECT_TRUE(listening->received().empty());
    EXPECT_NE(trace_.find("no server given (--server URL)"), std::string::npos);
    EXPECT_NE(trace_.find("\"url\":\"http://127.0.0.1:0/"), std::string::npos) << "asked, and refused at once";

    // --server names it: the start-up exchange reaches it.
    ASSERT_EQ(start({"--server", listening->url()}, &env).status, 0);
    ASSERT_FALSE(listening->received().empty());
    EXPECT_EQ(listening->received().front().path, "/ssl_version.html");
    EXPECT_EQ(trace_.find("no server given"), std::string::npos);

    // Anything but a web address is refused as an argument.
    const ProgramRun bad = start({"--server", "127.0.0.1:8080"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad argument --server"), std::string::npos) << bad.err;
}

TEST_F(ProgramStartTest, ADevServerKeepsItsPortToItself) {
    auto first = server();
    ASSERT_TRUE(first->start());
    // Neither a second server nor a refusing one may take the port and part of its traffic.
    for (devserver::Scenario scenario : {devserver::Scenario::kNormal, devserver::Scenario::kDown}) {
        auto second = server(first->port(), scenario);
        EXPECT_FALSE(second->start()) << devserver::scenarioName(scenario);
        EXPECT_TRUE(second->portBusy()) << devserver::scenarioName(scenario);
    }
    // A refusing server's port is not taken by a listening one either.
    auto down = server(0, devserver::Scenario::kDown);
    ASSERT_TRUE(down->start());
    auto over = server(down->port());
    EXPECT_FALSE(over->start());
    EXPECT_TRUE(over->portBusy());
}

TEST_F(ProgramStartTest, PlayMovesToAFreePortWhenItsOwnIsBusy) {
    auto squatter = server();
    ASSERT_TRUE(squatter->start());
    const std::vector<std::string> env =
        environmentWithout({"TAMIRO_DEVSERVER_PORT"}, {"TAMIRO_DEVSERVER_PORT=" + std::to_string(squatter->port())});
    const ProgramRun run = runProgram(
        {std::string(TAMIRO_SOURCE_DIR) + "/scripts/play", TAMIRO_BINARY_DIR, "--headless", "--script",
         (dir_ / "start.script").string(), "--trace", (dir_ / "trace.jsonl").string(), "--data",
         (dir_ / "data").string()},
        dir_, &env);
    trace_ = readText(dir_ / "trace.jsonl");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("port " + std::to_string(squatter->port()) + " is busy"), std::string::npos) << run.err;
    EXPECT_TRUE(squatter->received().empty()) << "the busy port's server heard nothing";
    // The run's own server answered the start-up exchange.
    EXPECT_NE(trace_.find("\"type\":\"http.reply\""), std::string::npos);
    EXPECT_NE(trace_.find("\"ok\":true"), std::string::npos);
}

}  // namespace
