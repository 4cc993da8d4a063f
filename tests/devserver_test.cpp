// The dev server as the app meets it: each scenario answers a real
// configuration run as named, and the file, report and policy roles serve
// what the bundle step, the reports and the web view ask for.
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Classes/core/Util.h"
#include "Classes/net/CommonRPC.h"
#include "engine/net/HttpClient.h"
#include "engine/store/UserDefault.h"
#include "tests/support/rpc_fixture.h"

namespace {

using devserver::Scenario;
namespace reply = devserver::reply;

struct ScenarioCase {
    Scenario scenario;
    bool ok;
    std::function<void(const Util&)> check;
    bool imagesSaved;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) {
    *os << devserver::scenarioName(c.scenario);
}

/// What every scenario with the full reply stores.
void expectFullReply(const Util& u) {
    EXPECT_EQ(u.useBanner, 1);
    EXPECT_EQ(u.useInterstitial, 1);
    EXPECT_EQ(u.tvLink, reply::kTvLink);
    EXPECT_NE(u.tvImage.find(reply::kTvImage), std::string::npos);
    EXPECT_EQ(u.moreAppPackage, reply::kMorePackage);
    ASSERT_EQ(u.popupList.size(), 2u);
    EXPECT_EQ(u.popupList[0].package, reply::kPromotions[0].package);
    EXPECT_EQ(u.popupList[1].img, reply::kPromotions[1].image);
    EXPECT_EQ(u.popupList[0].imgText, reply::kPromotions[0].captionKorean);  // the app asked in Korean
    EXPECT_EQ(u.popupFixDate, float(reply::kFixDate));
    EXPECT_EQ(u.popupPeriodHours, reply::kPopupPeriodHours);
    EXPECT_GT(u.serverTimeMs, 1.7e12f);
}

void expectNothingStored(const Util& u) {
    EXPECT_EQ(u.serviceActive, 0);
    EXPECT_EQ(u.useBanner, 0);
    EXPECT_EQ(u.tvLink, "");
    EXPECT_TRUE(u.popupList.empty());
}

const ScenarioCase kScenarios[] = {
    {Scenario::kNormal, true,
     [](const Util& u) {
         expectFullReply(u);
         EXPECT_EQ(u.serviceActive, 1);
         EXPECT_EQ(u.latestVersionCode, reply::kVersionCode);
     },
     true},
    {Scenario::kMaintenance, true,
     [](const Util& u) {
         expectFullReply(u);
         EXPECT_EQ(u.serviceActive, 0);
     },
     true},
    {Scenario::kUpdate, true,
     [](const Util& u) {
         expectFullReply(u);
         EXPECT_EQ(u.serviceActive, 1);
         EXPECT_EQ(u.latestVersionCode, reply::kUpdateVersionCode);
     },
     true},
    {Scenario::kEmpty, true,
     [](const Util& u) {
         expectNothingStored(u);
         EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("popup_index", -1), 0);  // reconciled
     },
     false},
    {Scenario::kBroken, true,
     [](const Util& u) {
         expectNothingStored(u);
         EXPECT_FALSE(engine::UserDefault::getInstance()->isKeyPresent("popup_index"));
     },
     false},
    {Scenario::kSlow, true,
     [](const Util& u) {
         expectFullReply(u);
         EXPECT_EQ(u.serviceActive, 1);
     },
     true},
    {Scenario::kDown, false, expectNothingStored, false},
};

class ScenarioTest : public RpcTest, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ScenarioTest, AConfigurationRunReceivesWhatTheScenarioNames) {
    const ScenarioCase& c = GetParam();
    engine::UserDefault::getInstance()->setIntegerForKey("is_korean", 1);
    startServer(c.scenario);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runOnce(), std::vector<bool>{c.ok});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A request's log line is written after its reply has gone out: stopping the server waits for them all.
    server->stop();
    // Only the slow scenario keeps the client waiting for its reply: the server says when it holds one,
    // and the client then waits at least that long. How soon the others answer is the machine's business.
    const bool held = std::any_of(serverLog.begin(), serverLog.end(), [](const std::string& line) {
        return line.rfind("devserver: holding the configuration reply", 0) == 0;
    });
    EXPECT_EQ(held, c.scenario == Scenario::kSlow);
    if (c.scenario == Scenario::kSlow) {
        EXPECT_GE(seconds, slowSeconds) << seconds;
    }
    c.check(*Util::getInstance());
    for (const std::string name :
         {"button_tv.png", "button_more.png", "promo_puzzle.png", "promo_colors.png"})
        EXPECT_EQ(engine::UserDefault::getInstance()->getBoolForKey(name, false), c.imagesSaved) << name;
    if (c.scenario == Scenario::kDown) {
        EXPECT_TRUE(server->received().empty());
        bool refused = false;
        for (const std::string& line : traced("http.reply"))
            refused |= line.find("\"ok\":false") != std::string::npos &&
                       line.find("\"status\":0") != std::string::npos;
        EXPECT_TRUE(refused);
    } else {
        // One log line for each request the server received.
        size_t lines = 0;
        for (const std::string& line : serverLog)
            lines += line.rfind("devserver: POST ", 0) == 0 || line.rfind("devserver: GET ", 0) == 0;
        EXPECT_EQ(lines, server->received().size());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(kScenarios), [](const auto& info) {
    return std::string(devserver::scenarioName(info.param.scenario));
});

class DevServerRolesTest : public RpcTest {
protected:
    /// GET path on the server through the app's HTTP client.
    engine::HttpResponse get(const std::string& path) {
        engine::HttpRequest request;
        request.url = server->url(path);
        engine::HttpResponse reply;
        bool done = false;
        engine::HttpClient::getInstance()->send(request,
                                                [&](engine::HttpClient*, const engine::HttpResponse& r) {
                                                    reply = r;
                                                    done = true;
                                                });
        EXPECT_TRUE(stepUntil([&] { return done; }));
        return reply;
    }
};

/// Names of the entries of a zip archive; empty when it does not open as one.
std::vector<std::string> zipEntries(const std::string& bytes, const std::string& path) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<std::string> names;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return names;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // Each entry reads back whole: the archive is not only well-formed on the outside.
        std::string content(info.uncompressed_size, '\0');
        if (unzOpenCurrentFile(zip) != UNZ_OK) break;
        const int n = unzReadCurrentFile(zip, content.data(), unsigned(content.size()));
        unzCloseCurrentFile(zip);
        if (n != int(content.size())) break;
        names.push_back(name);
    }
    unzClose(zip);
    return names;
}

TEST_F(DevServerRolesTest, FileReportAndPolicyRolesServeWhatTheAppAsksFor) {
    startServer(Scenario::kMaintenance);  // the other roles do not depend on the RPC scenario
    const engine::HttpResponse version = get("/ssl_version.html");
    EXPECT_TRUE(version.succeeded);
    EXPECT_EQ(version.body, "1");
    const engine::HttpResponse archive = get("/ssl.zip");
    EXPECT_TRUE(archive.succeeded);
    EXPECT_EQ(zipEntries(archive.body, writable + "bundle.zip"),
              (std::vector<std::string>{"ssl/ca-bundle.pem", "ssl/README.txt"}));
    for (const char* path :
         {"/image/button_tv.png", "/image/button_more.png", "/image/popup/promo_puzzle.png"}) {
        const engine::HttpResponse picture = get(path);
        EXPECT_TRUE(picture.succeeded) << path;
        EXPECT_EQ(picture.body.substr(1, 3), "PNG") << path;
    }
    EXPECT_EQ(get("/image/none.png").statusCode, 404);
    for (const char* path : {"/policy/kr/privacy/", "/policy/en/service/"}) {
        const engine::HttpResponse page = get(path);
        EXPECT_TRUE(page.succeeded) << path;
        EXPECT_NE(page.body.find("<h1>"), std::string::npos) << path;
    }
    const size_t before = server->received().size();
    CommonRPC::getInstance()->setUserAction("click", "com.tamiro.test", "android", "korean", 1, 0, 0, 0, "p");
    ASSERT_TRUE(stepUntil([&] { return server->received().size() > before; }));
    EXPECT_EQ(server->received().back().path, "/rpc/mobile/advertise/click");
}

TEST_F(DevServerRolesTest, DownTakesAFixedPortAnEarlierServerJustLeft) {
    startServer(Scenario::kNormal);
    EXPECT_TRUE(get("/health").succeeded);  // leaves connections waiting out TIME_WAIT on the port
    const int port = server->port();
    server->stop();
    devserver::Options options;
    options.scenario = Scenario::kDown;
    options.port = port;
    options.log = [](const std::string&) {};
    server = std::make_unique<devserver::DevServer>(options);
    ASSERT_TRUE(server->start());
    const engine::HttpResponse refused = get("/health");
    EXPECT_EQ(refused.failure, engine::HttpResponse::Failure::kTransport);
    EXPECT_EQ(refused.statusCode, 0);
}

TEST_F(DevServerRolesTest, TheBundleCanComeFromAFolder) {
    const std::string folder = writable + "bundle-src/";
    std::filesystem::create_directories(folder + "certs");
    std::ofstream(folder + "certs/a.pem") << "A";
    std::ofstream(folder + "b.txt") << "B";
    devserver::Options options;
    options.bundleVersion = "7\n";
    options.bundleFolder = folder;
    options.log = [](const std::string&) {};
    devserver::DevServer own(options);
    ASSERT_TRUE(own.start());
    engine::HttpRequest request;
    // The two requests run side by side, so their replies may come back in either order.
    std::map<std::string, engine::HttpResponse> replies;
    for (const std::string path : {"/ssl_version.html", "/ssl.zip"}) {
        request.url = own.url(path);
        engine::HttpClient::getInstance()->send(
            request, [&replies, path](engine::HttpClient*, const engine::HttpResponse& r) { replies[path] = r; });
    }
    ASSERT_TRUE(stepUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies["/ssl_version.html"].body, "7\n");  // byte for byte, the line break too
    auto names = zipEntries(replies["/ssl.zip"].body, writable + "folder.zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "certs/a.pem"}));
}

}  // namespace
