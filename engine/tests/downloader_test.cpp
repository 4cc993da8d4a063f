// File downloads against a loopback server: progress then a rename into
// place, failures and limits that leave no file behind (and an older file
// untouched), cancellation, and a downloader destroyed mid-transfer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/net/Downloader.h"
#include "engine/net/Net.h"
#include "engine/tests/support/net_loopback.h"

using namespace engine;
using nettest::LoopbackServer;
using nettest::pumpUntil;
namespace fs = std::filesystem;

namespace {

// Downloads files from a server on the same machine and checks both what the downloader reports
// and what it leaves on disk. Each test works in a folder of its own, so a full listing shows any
// stray temporary file. Events collects the callbacks, which arrive only while the test pumps or
// steps the main loop; between those calls a test can cancel a task or destroy the downloader with
// a report still waiting. The fixture lets the transfers drain before it deletes the folder.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sorted, because a directory iterator promises no order and the results are compared as whole
// lists. It does not go into subfolders, and it throws if the folder is missing.
std::vector<std::string> listDir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Records what a downloader reports.
struct Events {
    // One progress report: the bytes new since the report before, the bytes so far and the full
    // size. The deltas of a finished download add up to its last total.
    struct Progress {
        int64_t delta, total, expected;
    };
    std::vector<Progress> progress;
    std::vector<std::string> successes;  // identifiers
    struct Error {
        DownloadError code;
        int internal;
        std::string text;
    };
    std::vector<Error> errors;

    // The handlers keep a pointer to this object, so it must neither move nor go away while
    // reports can still arrive. They replace any set before, and a test may in turn replace one of
    // them afterwards.
    void attach(Downloader& d) {
        d.onTaskProgress = [this](const DownloadTask&, int64_t delta, int64_t total, int64_t expected) {
            progress.push_back({delta, total, expected});
        };
        d.onFileTaskSuccess = [this](const DownloadTask& t) { successes.push_back(t.identifier); };
        d.onTaskError = [this](const DownloadTask&, DownloadError code, int internal,
                               const std::string& text) {
            errors.push_back({code, internal, text});
        };
    }
    // True once a task has ended either way; progress alone does not count.
    bool reported() const { return !successes.empty() || !errors.empty(); }
};

class DownloaderTest : public ::testing::Test {
protected:
    // The folder is named after the running test and emptied first, so files left by an
    // interrupted run cannot change a listing. The environment variable, when set, takes the place
    // of the temporary directory.
    void SetUp() override {
        Director::getInstance()->reset();
        const char* base = std::getenv("TAMIRO_DATA_DIR");
        dir = fs::path(base ? base : ::testing::TempDir()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = (dir / "ssl.zip").string();
    }
    void TearDown() override {
        server.release();
        // A transfer still running could write into the folder while it is being removed. A
        // timeout is recorded without returning, so the removal below still happens.
        EXPECT_TRUE(pumpUntil([] { return net::inFlightCount() == 0; }));
        fs::remove_all(dir);
    }

    // The stream is a temporary, closed at the end of the statement, so the three bytes are on
    // disk before the test goes on.
    void writeOld() { std::ofstream(target, std::ios::binary) << "old"; }

    LoopbackServer server;
    fs::path dir;
    std::string target;
};

TEST_F(DownloaderTest, SuccessRenamesIntoPlaceAfterProgress) {
    std::vector<std::string> trace;
    trace::setListener([&](const std::string& line) { trace.push_back(line); });
    writeOld();  // a finished download replaces an older file
    Downloader d;
    Events ev;
    auto task = d.createDownloadFileTask(server.url("/file"), target, "bundle");
    ev.attach(d);  // handlers installed after the task was created still hear everything
    EXPECT_EQ(task->identifier, "bundle");
    EXPECT_EQ(task->storagePath, target);
    ASSERT_TRUE(pumpUntil([&] { return ev.reported(); }));
    trace::setListener(nullptr);

    ASSERT_EQ(ev.successes, std::vector<std::string>{"bundle"});
    EXPECT_TRUE(ev.errors.empty());
    EXPECT_EQ(readFile(target), nettest::patternBytes(LoopbackServer::kFileSize));
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"ssl.zip"}) << "no temporary file is left";
    EXPECT_EQ(d.activeTaskCount(), 0u);

    ASSERT_FALSE(ev.progress.empty());
    EXPECT_LE(ev.progress.size(), 11u) << "progress is throttled";
    int64_t sum = 0, last = 0;
    for (const auto& p : ev.progress) {
        // Totals must grow strictly, so a repeated report or one without new bytes fails.
        EXPECT_GT(p.total, last);
        EXPECT_EQ(p.expected, int64_t(LoopbackServer::kFileSize));
        sum += p.delta;
        last = p.total;
    }
    EXPECT_EQ(last, int64_t(LoopbackServer::kFileSize));
    // With the check above, this shows that throttling merges bytes into later deltas and loses
    // none.
    EXPECT_EQ(sum, last);

    int progressLines = 0, doneLines = 0, startLines = 0;
    for (const auto& l : trace) {
        startLines += l.find("\"download.start\"") != std::string::npos;
        progressLines += l.find("\"download.progress\"") != std::string::npos;
        // Both parts must be in the same line, so a done line with a wrong size is not counted.
        doneLines += l.find("\"download.done\"") != std::string::npos &&
                     l.find("\"bytes\":" + std::to_string(LoopbackServer::kFileSize)) != std::string::npos;
    }
    EXPECT_EQ(startLines, 1);
    EXPECT_EQ(progressLines, 4) << "one line per quarter";
    EXPECT_EQ(doneLines, 1);
}

// The temporary file is created under an unpredictable name and exclusively: links planted at every name
// a counter-and-pid scheme would pick are never written through, and the target ends up a plain file.
TEST_F(DownloaderTest, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep";
    // The links cover ids 1 to 2000 with this process's own id, in the form target.part1-pid.
    // Writing through any one of them would change the victim file.
    for (int id = 1; id <= 2000; ++id)
        fs::create_symlink(victim, target + ".part" + std::to_string(id) + "-" + std::to_string(::getpid()));
    Downloader d;
    Events ev;
    ev.attach(d);
    d.createDownloadFileTask(server.url("/file"), target, "bundle");
    ASSERT_TRUE(pumpUntil([&] { return ev.reported(); }));
    ASSERT_EQ(ev.successes.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents; for the downloaded
    // file below that would be the whole pattern.
    EXPECT_TRUE(readFile(victim.string()) == "keep") << "the file a link points at is untouched";
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(readFile(target) == nettest::patternBytes(LoopbackServer::kFileSize));
    // 2000 links, the victim and the target make 2002. One temporary file left behind would make
    // it 2003.
    EXPECT_EQ(listDir(dir).size(), 2002u) << "the links, the victim and the target; no temporary file";
}

// Runs each failure twice, with and without an older file at the target. An HTTP failure carries
// its status as the internal code; for the broken and refused connections only the error kind is
// compared. A redirect is not followed, so it ends as an error with status 302.
TEST_F(DownloaderTest, FailuresLeaveNoFileAndKeepAnExistingOne) {
    setLogToStderr(false);
    struct Case {
        std::string url;
        DownloadError code;
        int internal;  // 0: not checked
    };
    // Declared outside the loop so that it lasts through every case that uses its address.
    const nettest::RefusedPort refusing;
    const Case cases[] = {
        {server.url("/status/404"), DownloadError::kHttpStatus, 404},
        {server.url("/status/500"), DownloadError::kHttpStatus, 500},
        {server.url("/short"), DownloadError::kNetwork, 0},
        {refusing.url("/f"), DownloadError::kNetwork, 0},
        {server.url("/redirect"), DownloadError::kHttpStatus, 302},
    };
    for (const Case& c : cases) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(c.url + (existing ? " over an existing file" : ""));
            // Clears what the round before left, so the case without an older file really starts
            // with an empty folder.
            fs::remove(target);
            if (existing) writeOld();
            Downloader d;
            Events ev;
            ev.attach(d);
            d.createDownloadFileTask(c.url, target);
            ASSERT_TRUE(pumpUntil([&] { return ev.reported(); }));
            EXPECT_TRUE(ev.successes.empty());
            ASSERT_EQ(ev.errors.size(), 1u);
            EXPECT_EQ(ev.errors[0].code, c.code) << ev.errors[0].text;
            if (c.internal) {
                EXPECT_EQ(ev.errors[0].internal, c.internal);
            }
            EXPECT_FALSE(ev.errors[0].text.empty());
            if (existing) {
                // The listing rules out a leftover temporary file, and the content check after it
                // rules out a partly overwritten target.
                EXPECT_EQ(listDir(dir), std::vector<std::string>{"ssl.zip"});
                EXPECT_EQ(readFile(target), "old");
            } else {
                EXPECT_TRUE(listDir(dir).empty());
            }
        }
    }
    setLogToStderr(true);
}

TEST_F(DownloaderTest, LimitsAndBadTargetsFailCleanly) {
    setLogToStderr(false);
    TransferOptions small = Downloader::defaultOptions();
    // The cap of 1000 bytes is below the size of the served file, so the transfer has to fail on
    // size and not on the network.
    small.maxBytes = 1000;
    struct Case {
        const char* what;
        TransferOptions options;
        std::string target;
        DownloadError code;
    };
    const Case cases[] = {
        {"body over the cap", small, target, DownloadError::kTooLarge},
        {"missing folder", Downloader::defaultOptions(), (dir / "no/such/ssl.zip").string(),
         DownloadError::kCreateFile},
        {"folder as target", Downloader::defaultOptions(), dir.string() + "/", DownloadError::kCreateFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Downloader d(c.options);
        Events ev;
        ev.attach(d);
        d.createDownloadFileTask(server.url("/file"), c.target);
        // The caller gets its task back before any handler runs, even when the temporary file
        // cannot be created at all.
        EXPECT_FALSE(ev.reported()) << "even an immediate failure is reported later";
        ASSERT_TRUE(pumpUntil([&] { return ev.reported(); }));
        ASSERT_EQ(ev.errors.size(), 1u);
        EXPECT_EQ(ev.errors[0].code, c.code) << ev.errors[0].text;
        // Also shows that the missing folders of the second case are not created, as the first of
        // them would be listed here.
        EXPECT_TRUE(listDir(dir).empty());
    }
    setLogToStderr(true);
}

TEST_F(DownloaderTest, CancelledTaskLeavesNoFileAndNoReport) {
    writeOld();
    Downloader d;
    Events ev;
    ev.attach(d);
    auto task = d.createDownloadFileTask(server.url("/partial-stall"), target);
    ASSERT_TRUE(pumpUntil([&] { return !ev.progress.empty(); }));  // half the body is in the temp file
    // The older target and one temporary file beside it: new bytes do not touch the target while
    // the transfer runs.
    EXPECT_EQ(listDir(dir).size(), 2u);
    d.cancelTask(task->id);
    // The task leaves the count at once, without waiting for the network side to wind down.
    EXPECT_EQ(d.activeTaskCount(), 0u);
    // The server has not been released yet, so the count can fall only if the cancel itself ends
    // the stalled transfer.
    ASSERT_TRUE(pumpUntil([] { return net::inFlightCount() == 0; }, 2.0));
    // A few more frames give a report that was wrongly left in the queue the chance to run and be
    // noticed.
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    EXPECT_FALSE(ev.reported());
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"ssl.zip"});
    EXPECT_EQ(readFile(target), "old");
}

// The transfer has already ended on the network thread, its report queued, when the task is cancelled
// from inside the last progress report: the cancel still wins.
TEST_F(DownloaderTest, CancelAfterTheTransferEndedLeavesNoFileAndNoReport) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "no file before");
        fs::remove(target);
        if (existing) writeOld();
        // The expected end state, taken before the download: an empty list or just the older file.
        const std::vector<std::string> before = listDir(dir);
        Downloader d;
        Events ev;
        ev.attach(d);
        auto task = d.createDownloadFileTask(server.url("/file"), target);
        bool cancelled = false;
        // Replaces the handler that attach installed, so the collected progress stays empty here;
        // success and error are still recorded.
        d.onTaskProgress = [&](const DownloadTask& t, int64_t, int64_t total, int64_t expected) {
            // Earlier reports are let through; only the one that reaches the full size leads to
            // the cancel.
            if (total < expected) return;
            // Holds the main thread inside the handler until the network side has queued its
            // report, so the cancel surely comes second. A failed assertion leaves only this
            // lambda; the flag then stays false and the wait below fails too.
            ASSERT_TRUE(nettest::waitQueued());
            d.cancelTask(t.id);
            cancelled = true;
            // The file may move into place only when the success is delivered. This check can tell
            // only when there was no older file; with one, the content check at the end decides.
            EXPECT_EQ(fs::exists(target), existing) << "the download was in place before it was reported";
        };
        ASSERT_TRUE(pumpUntil([&] { return cancelled; }));
        for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
        EXPECT_FALSE(ev.reported());
        EXPECT_EQ(d.activeTaskCount(), 0u);
        EXPECT_EQ(listDir(dir), before) << "no target, no temporary file";
        if (existing) {
            EXPECT_TRUE(readFile(target) == "old") << "the older file is untouched";
        }
    }
}

TEST_F(DownloaderTest, DestroyingTheDownloaderMidTransferIsSafe) {
    // Destroyed from inside its own progress handler, with another task running and a report queued.
    auto d = std::make_unique<Downloader>();
    int progressCalls = 0, otherCalls = 0;
    d->onTaskProgress = [&](const DownloadTask&, int64_t, int64_t, int64_t) {
        ++progressCalls;
        // Resetting is the last thing the handler does, because the downloader that owns this
        // handler is gone afterwards and nothing captured should be used again.
        d.reset();
    };
    d->onFileTaskSuccess = [&](const DownloadTask&) { ++otherCalls; };
    d->onTaskError = [&](const DownloadTask&, DownloadError, int, const std::string&) { ++otherCalls; };
    d->createDownloadFileTask(server.url("/partial-stall"), target);
    // A second transfer with a target of its own, so the destructor has to deal with a task other
    // than the one now reporting.
    d->createDownloadFileTask(server.url("/partial-stall"), (dir / "second.zip").string());
    ASSERT_TRUE(pumpUntil([&] { return progressCalls > 0; }));
    EXPECT_FALSE(d);
    ASSERT_TRUE(pumpUntil([] { return net::inFlightCount() == 0; }, 2.0));
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    // Exactly one call, although both transfers deliver bytes: the second task's progress must not
    // reach a handler after the reset.
    EXPECT_EQ(progressCalls, 1);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_TRUE(listDir(dir).empty()) << "temporary files are removed";

    // A finished task whose report is still queued when the downloader goes.
    auto quick = std::make_unique<Downloader>();
    quick->onFileTaskSuccess = [&](const DownloadTask&) { ++otherCalls; };
    quick->createDownloadFileTask(server.url("/ok"), target);
    // Waits without running the main loop, so the report stays in the queue and the downloader is
    // destroyed before it can be delivered.
    ASSERT_TRUE(nettest::waitQueued());
    quick.reset();
    for (int i = 0; i < 5; ++i) Director::getInstance()->step(1.f / 60);
    // The counter is shared with the first half of the test, so zero here covers both downloaders.
    EXPECT_EQ(otherCalls, 0);
    EXPECT_TRUE(listDir(dir).empty()) << "the finished file is not moved into place either";
}

}  // namespace
