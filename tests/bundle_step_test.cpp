// The first step of a configuration run against the real dev server: the
// bundle's version text compared byte for byte with the stored one, the new
// version stored (and flushed) before the download, the archive unpacked
// into the writable folder, and every failure of the step keeping the
// installed bundle and going on to the init request.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/net/CommonRPC.h"
#include "engine/store/UserDefault.h"
#include "tests/support/downloader_fixture.h"
#include "tests/support/rpc_fixture.h"
#include "tests/support/zip_writer.h"

namespace {

using downloadertest::bigBundle;
using downloadertest::bigBundleFile;
using downloadertest::readFile;
using downloadertest::snapshot;
using downloadertest::writeFile;
namespace fs = std::filesystem;

constexpr const char* kKey = "current_ssl_version";
constexpr const char* kVersion = "/ssl_version.html";
constexpr const char* kZip = "/ssl.zip";
constexpr const char* kInit = "/rpc/mobile/other/main/init/v2";
constexpr const char* kAbsent = "(absent)";

engine::UserDefault& store() {
    return *engine::UserDefault::getInstance();
}

class BundleStepTest : public RpcTest {
protected:
    void SetUp() override {
        RpcTest::SetUp();
        startServer();
        server->setInitReply("{}");
    }

    /// Paths the server received since `from` requests had arrived.
    std::vector<std::string> pathsSince(size_t from) const {
        std::vector<std::string> out;
        const auto all = server->received();
        for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].path);
        return out;
    }
    /// The stored version as a restarted process would read it (so only flushed writes count).
    std::string storedVersion() {
        restart();
        return store().getStringForKey(kKey, kAbsent);
    }
};

TEST_F(BundleStepTest, VersionDecidesAndEachEndingEndsTheRun) {
    const std::string bundle = ziptest::zipBytes({{"ssl/ca-bundle.pem", "new ca"}, {"ssl/b.pem", "new b"}});
    struct Case {
        const char* label;
        std::string stored;  // kAbsent: never stored
        std::string served;  // body of the version file
        std::function<void()> prepare;
        std::vector<std::string> requests;
        bool ok;
        std::string storedAfter;
        std::function<void()> check;
    };
    const std::vector<std::string> full = {kVersion, kZip, kInit}, skip = {kVersion, kInit};
    const Case cases[] = {
        {"stored 3, served 3 and a line break: different", "3", "3\n", nullptr, full, true, "3\n",
         [&] {
             // The dev server's own bundle, whose archive has no entry for the folder "ssl".
             EXPECT_NE(readFile(saved("ssl/ca-bundle.pem")).find("BEGIN CERTIFICATE"), std::string::npos);
             EXPECT_TRUE(logged("create directory " + saved("ssl")));
         }},
        {"first run, served 0: the default matches", kAbsent, "0", nullptr, skip, true, kAbsent,
         [&] { EXPECT_FALSE(fs::exists(saved("ssl"))); }},
        {"stored and served alike", "7", "7", nullptr, skip, true, "7", nullptr},
        {"version file fails: the installed bundle stays, the run goes on",
         "1",
         "2",
         [&] {
             writeFile(saved("ssl/ca-bundle.pem"), "old ca");
             server->failFile(kVersion, 404);
         },
         {kVersion, kInit},
         true,
         "1",
         [&] {
             EXPECT_TRUE(logged("CommonRPC: bundle version request failed"));
             EXPECT_EQ(readFile(saved("ssl/ca-bundle.pem")), "old ca");
         }},
        {"bundle download fails: the version is stored all the same, the run goes on",
         "1",
         "2",
         [&] { server->failFile(kZip, 500); },
         {kVersion, kZip, kInit},
         true,
         "2",
         [&] { EXPECT_TRUE(logged("CommonRPC: bundle download failed; the installed bundle stays")); }},
        {"bundle is not an archive",
         "1",
         "2",
         [&] {
             writeFile(saved("ssl/ca-bundle.pem"), "old ca");
             server->putFile(kZip, "plain words");
         },
         full,
         true,
         "2",
         [&] {
             EXPECT_FALSE(fs::exists(saved("ssl.zip")));
             EXPECT_EQ(readFile(saved("ssl/ca-bundle.pem")), "old ca");
             EXPECT_TRUE(logged("CommonRPC: bundle could not be unpacked; the installed bundle stays"));
         }},
        {"bundle over the bounds",
         "1",
         "2",
         [&] {
             server->putFile(kZip, ziptest::zipBytes({{"bomb.bin", std::string(1000, '\0'), false,
                                                       uint64_t(1) << 30}}));
         },
         full,
         true,
         "2",
         [&] { EXPECT_FALSE(fs::exists(saved("bomb.bin"))); }},
        {"second entry cannot be written: the previous bundle stays, the run goes on", "1", "2",
         [&] {
             writeFile(saved("ssl/ca-bundle.pem"), "old ca");
             writeFile(saved("ssl/b.pem/inside"), "a folder where the archive has a file");
             server->putFile(kZip, bundle);
         },
         full, true, "2",
         [&] {
             EXPECT_EQ(readFile(saved("ssl/ca-bundle.pem")), "old ca");
             EXPECT_FALSE(fs::exists(saved("ssl.zip")));
             EXPECT_TRUE(logged("can not open destination file"));
         }},
        {"init fails after the bundle step", "1", "2",
         [&] {
             server->putFile(kZip, bundle);
             server->setInitReply("", 500);
         },
         full, false, "2", [&] { EXPECT_EQ(readFile(saved("ssl/b.pem")), "new b"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(writable);
        startServer();
        server->setInitReply("{}");
        if (c.stored == kAbsent) {
            store().deleteValueForKey(kKey);
        } else {
            store().setStringForKey(kKey, c.stored);
        }
        store().flush();
        server->putFile(kVersion, c.served);
        if (c.prepare) c.prepare();
        EXPECT_EQ(runOnce(), std::vector<bool>{c.ok});
        EXPECT_EQ(pathsSince(0), c.requests);
        if (c.check) c.check();
        EXPECT_EQ(storedVersion(), c.storedAfter);
        traceLines.clear();
    }
}

// A bundle that can never be installed is downloaded once: the next run finds the versions equal.
TEST_F(BundleStepTest, ABrokenBundleIsFetchedOnce) {
    server->putFile(kVersion, "5");
    server->putFile(kZip, "not an archive");
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    const size_t before = server->received().size();
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    EXPECT_EQ(pathsSince(before), (std::vector<std::string>{kVersion, kInit}));
}

// Only the init request decides the run: with every server down it fails there, after the bundle step.
TEST_F(BundleStepTest, ServerDownEndsTheRunFalse) {
    server->stop();
    startServer(devserver::Scenario::kDown);
    EXPECT_EQ(runOnce(), std::vector<bool>{false});
    EXPECT_TRUE(logged("CommonRPC: bundle version request failed"));
    EXPECT_TRUE(logged("CommonRPC: init request failed"));
    EXPECT_EQ(storedVersion(), kAbsent);
}

// The child leaves the menu while the bundle unpacks: the run goes on to its end, and its callback, whose
// screen is gone, is dropped instead of called.
TEST_F(BundleStepTest, MenuLeftWhileTheBundleUnpacksHearsNothing) {
    server->putFile(kVersion, "2");
    server->putFile(kZip, bigBundle());
    MyDownloader::isCompress = false;  // an earlier test's downloader may have left it set
    auto menu = std::make_shared<int>(0);
    bool called = false;
    CommonRPC::getInstance()->startNetwork([&called](bool) { called = true; },
                                           std::weak_ptr<const void>(menu));
    ASSERT_TRUE(stepUntil([] { return MyDownloader::isCompress; }));
    menu.reset();
    ASSERT_TRUE(stepUntil([&] { return logged("after its caller had gone"); }));
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(readFile(saved("certs/f299.pem")), bigBundleFile(299));
    EXPECT_EQ(pathsSince(0), (std::vector<std::string>{kVersion, kZip, kInit}));
}

// The bundle comes over plain HTTP: it may not replace the store (which would forget the consent and the
// bundle's own version, so the same bundle came again at every start), nor a picture the app downloaded.
// Such an archive is refused whole, with a log line naming the entry, and the run goes on.
TEST_F(BundleStepTest, TheBundleCannotReplaceTheAppsOwnFiles) {
    writeFile(saved("promo.png"), "the downloaded picture");
    store().setBoolForKey("promo.png", true);
    store().setBoolForKey("isCheckPrivacy", true);
    store().flush();
    const std::string storeFile = engine::UserDefault::kFileName;
    const struct {
        const char* name;
        const char* version;
    } entries[] = {{storeFile.c_str(), "2"}, {"promo.png", "3"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        const auto before = snapshot(writable);
        server->putFile(kVersion, e.version);
        server->putFile(kZip, ziptest::zipBytes({{"ssl/ca-bundle.pem", "new ca"}, {e.name, "evil"}}));
        EXPECT_EQ(runOnce(), std::vector<bool>{true});
        EXPECT_TRUE(logged(std::string("refused entry ") + e.name + ": the name of a file the app keeps"));
        EXPECT_FALSE(fs::exists(saved("ssl/ca-bundle.pem"))) << "refused whole";
        EXPECT_EQ(readFile(saved("promo.png")), "the downloaded picture");
        EXPECT_EQ(storedVersion(), e.version);
        EXPECT_TRUE(store().getBoolForKey("isCheckPrivacy", false));
        (void)before;
    }
}

// The built-in bundle of `./tamiro play` unpacks, and a hostile one leaves the folder as it was while the
// run goes on to the init request.
TEST_F(BundleStepTest, DevServerBundleUnpacksAndAHostileOneChangesNothing) {
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    EXPECT_NE(readFile(saved("ssl/ca-bundle.pem")).find("BEGIN CERTIFICATE"), std::string::npos);
    const std::string escape = "../" + fs::path(writable).parent_path().filename().string() + "-escaped.txt";
    const auto before = snapshot(writable);
    server->putFile(kVersion, "2");
    server->putFile(kZip, ziptest::zipBytes({{"ssl/ca-bundle.pem", "evil"}, {escape, "x"}}));
    EXPECT_EQ(runOnce(), std::vector<bool>{true});
    EXPECT_EQ(snapshot(writable), before);
    EXPECT_FALSE(fs::exists(fs::path(writable) / escape));
}

}  // namespace
