// The worker thread of MyDownloader: results reach the delegate on the main
// thread only, pause() while unpacking changes nothing, and a run abandoned
// mid-unpack (its downloader or its delegate destroyed) neither crashes nor
// calls a dead object and leaves the folder whole. Also built and run with
// ThreadSanitizer.

#include <memory>

#include "tests/support/downloader_fixture.h"

using namespace downloadertest;

namespace {

bool stagingExists(const fs::path& storage) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(storage, ec))
        if (e.path().filename().string().rfind(".unpack", 0) == 0) return true;
    return false;
}

/// Waits without running main-thread tasks.
bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

}  // namespace

TEST_F(DownloaderTest, ResultReachesTheDelegateOnTheMainThread) {
    RecordingDelegate delegate;
    runDownload("/ssl.zip", bigBundle(), delegate);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"success"});
    EXPECT_FALSE(delegate.offMainThread);
    EXPECT_EQ(readFile(storage / "certs" / "f299.pem"), bigBundleFile(299));
    EXPECT_FALSE(stagingExists(storage));
}

TEST_F(DownloaderTest, PauseDuringUnpackingChangesNothing) {
    server.put("/ssl.zip", bigBundle());
    RecordingDelegate delegate;
    MyDownloader downloader(server.url("/ssl.zip"), storagePath);
    downloader.setDelegate(&delegate);
    downloader.download();
    ASSERT_TRUE(pumpUntil([] { return MyDownloader::isCompress; }));
    EXPECT_FALSE(downloader.pause()) << "returns isPause as it was";
    EXPECT_FALSE(MyDownloader::isPause);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.events.empty(); }));
    EXPECT_EQ(delegate.events, std::vector<std::string>{"success"});
    EXPECT_TRUE(fs::exists(storage / "certs" / "f299.pem"));
}

// The menu is left while the bundle unpacks: whoever goes away first, nothing calls it afterwards, and the
// storage folder holds either the whole previous bundle or the whole new one.
TEST_F(DownloaderTest, RunAbandonedMidUnpackStaysQuietAndWhole) {
    const std::string archive = bigBundle();
    for (const bool dropDownloader : {true, false}) {
        SCOPED_TRACE(dropDownloader ? "downloader destroyed" : "delegate destroyed");
        writePreviousBundle();
        const Snapshot before = snapshot(root);
        server.put("/ssl.zip", archive);
        auto delegate = std::make_unique<RecordingDelegate>();
        auto downloader = std::make_unique<MyDownloader>(server.url("/ssl.zip"), storagePath);
        downloader->setDelegate(delegate.get());
        downloader->download();
        ASSERT_TRUE(pumpUntil([] { return MyDownloader::isCompress; }));
        // The worker runs; no main-thread task runs from here until one of them is gone.
        ASSERT_TRUE(waitFor([&] { return stagingExists(storage); }));
        if (dropDownloader) {
            downloader.reset();
            EXPECT_FALSE(stagingExists(storage)) << "the worker has stopped and cleaned up";
        } else {
            delegate.reset();
        }
        ASSERT_TRUE(waitFor([&] { return !stagingExists(storage); }));
        pumpUntil([] { return false; }, 0.05);
        if (delegate) {
            EXPECT_TRUE(delegate->events.empty());
        }
        EXPECT_FALSE(fs::exists(storage / "ssl.zip"));
        const Snapshot after = snapshot(root);
        if (after != before) {
            EXPECT_EQ(after.size(), before.size() + 300) << "only the whole new bundle may differ";
            EXPECT_TRUE(fs::exists(storage / "certs" / "f299.pem"));
        }
        downloader.reset();
        clearLog();
    }
}
