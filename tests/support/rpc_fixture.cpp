#include "tests/support/rpc_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Classes/net/CommonRPC.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Net.h"
#include "engine/platform/FileUtils.h"

namespace {
constexpr const char* kServerSettings[] = {"TAMIRO_RPC_URL", "TAMIRO_REPORT_URL", "TAMIRO_FILE_URL",
                                           "TAMIRO_POLICY_URL"};
std::mutex g_logMutex;
}  // namespace

void RpcTest::SetUp() {
    AppTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    writable =
        (std::filesystem::temp_directory_path() / ("rpctest_" + std::to_string(::getpid()) + "_" + name))
            .string() +
        "/";
    std::filesystem::remove_all(writable);
    engine::FileUtils::getInstance().setWritablePath(writable);
}

void RpcTest::TearDown() {
    settle();
    // A fresh client for the next test: empty image queue, no callback.
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    if (server) server->stop();
    server.reset();
    for (const char* s : kServerSettings) unsetenv(s);
    engine::FileUtils::getInstance().setWritablePath("");
    std::filesystem::remove_all(writable);
    AppTest::TearDown();
}

void RpcTest::startServer(devserver::Scenario scenario) {
    devserver::Options options;
    options.scenario = scenario;
    options.slowSeconds = slowSeconds;
    options.log = [this](const std::string& line) {
        std::lock_guard lock(g_logMutex);
        serverLog.push_back(line);
    };
    server = std::make_unique<devserver::DevServer>(options);
    ASSERT_TRUE(server->start());
    for (const char* s : kServerSettings) setenv(s, server->url().c_str(), 1);
}

bool RpcTest::stepUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        run.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RpcTest::settle() {
    // The virtual clock waits while a request is out, as automation runs do, so what a test sees
    // after settling does not depend on how fast loopback answers on a loaded machine. A reply
    // handled in one frame may send the next request a frame later, so the network counts as
    // settled only once it has stayed idle for a few frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int idleFrames = 0;
    while (idleFrames < 3 && std::chrono::steady_clock::now() < deadline) {
        while (engine::net::inFlightCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.step();
        const bool idle =
            engine::net::inFlightCount() == 0 && engine::HttpClient::getInstance()->pendingCount() == 0;
        idleFrames = idle ? idleFrames + 1 : 0;
    }
}

std::vector<bool> RpcTest::runOnce(std::optional<std::weak_ptr<const void>> alive) {
    std::vector<bool> results;
    CommonRPC::getInstance()->startNetwork([&results](bool ok) { results.push_back(ok); }, alive);
    stepUntil([&] { return !results.empty(); });
    settle();
    // The callback captured a local: a later run must not reach it.
    CommonRPC::getInstance()->setCallback(nullptr);
    return results;
}

std::vector<std::string> RpcTest::imageRequests() const {
    std::vector<std::string> paths;
    for (const devserver::Received& r : server->received())
        if (r.method == "GET" && r.path.rfind("/image/", 0) == 0) paths.push_back(r.path);
    return paths;
}

bool RpcTest::logged(const std::string& fragment) const {
    for (const std::string& line : traced("log"))
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}
