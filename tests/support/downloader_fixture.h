#pragma once
// A fixture for tests of MyDownloader: a loopback file server, a test folder
// holding a storage folder with a previous bundle in it and a file beside it,
// a delegate that records what it hears (and on which thread), the engine log
// collected, and a pump that runs main-thread tasks. It needs nothing of the
// engine beyond its network layer, so the threaded tests also build with
// ThreadSanitizer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/net/MyDownloader.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/net/Net.h"
#include "tests/support/file_server.h"
#include "tests/support/zip_writer.h"

namespace downloadertest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

/// What file i of bigBundle holds.
inline std::string bigBundleFile(int i) {
    return std::string(64 * 1024, char('a' + i % 26));
}

/// A bundle big enough that unpacking takes a while: 300 files of 64 KiB, "certs/f0.pem" to "certs/f299.pem".
inline std::string bigBundle() {
    std::vector<ziptest::Entry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({"certs/f" + std::to_string(i) + ".pem", bigBundleFile(i)});
    return ziptest::zipBytes(entries, 1);
}

/// Every path under root with what it is: "dir", "link:<target>" or the file's content.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const fs::path& root) {
    Snapshot out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) {
            out[rel] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "dir";
        } else {
            out[rel] = readFile(it->path());
        }
    }
    return out;
}

/// Records what a downloader reports, as "progress:N", "success" or "error:N".
class RecordingDelegate : public MyDownloaderDelegate {
public:
    std::vector<std::string> events;
    std::vector<int> progress;
    bool offMainThread = false;

    void onError(MyDownloader::ErrorCode code) override {
        check();
        events.push_back("error:" + std::to_string(code));
    }
    void onProgress(int percent) override {
        check();
        progress.push_back(percent);
    }
    void onSuccess() override {
        check();
        events.push_back("success");
    }

private:
    void check() {
        if (std::this_thread::get_id() != mainThread_ || !engine::MainThread::isMainThread())
            offMainThread = true;
    }
    std::thread::id mainThread_ = std::this_thread::get_id();
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::markMainThread();
        const char* base = std::getenv("TAMIRO_DATA_DIR");
        root = fs::path(base ? base : ::testing::TempDir()) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        storage = root / "storage";
        storagePath = storage.string() + "/";
        writeFile(root / "outside.txt", "beside the storage folder");
        writePreviousBundle();
        logSink = engine::addLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        server.release();
        EXPECT_TRUE(pumpUntil([] { return engine::net::inFlightCount() == 0; }));
        engine::removeLogSink(logSink);
        engine::setLogToStderr(true);
        fs::remove_all(root);
    }

    /// The storage folder as an earlier run left it.
    void writePreviousBundle() {
        fs::remove_all(storage);
        writeFile(storage / "ca.pem", "old ca");
        writeFile(storage / "certs" / "a.pem", "old a");
        writeFile(storage / "certs" / "old.pem", "old cert");
    }

    /// Runs main-thread tasks until done() holds; false after `seconds`.
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::MainThread::runPending();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    /// Serves archive at url path and runs one download of it to its report.
    void runDownload(const std::string& path, const std::string& archive, RecordingDelegate& delegate) {
        server.put(path, archive);
        MyDownloader downloader(server.url(path), storagePath);
        downloader.setDelegate(&delegate);
        downloader.download();
        ASSERT_TRUE(pumpUntil([&] { return !delegate.events.empty(); })) << path;
        pumpUntil([] { return false; }, 0.02);  // nothing more arrives
    }

    bool logged(const std::string& fragment) {
        std::lock_guard lock(logMutex);
        for (const std::string& line : logLines)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::string allLog() {
        std::lock_guard lock(logMutex);
        std::string out;
        for (const std::string& line : logLines) out += line + "\n";
        return out;
    }
    void clearLog() {
        std::lock_guard lock(logMutex);
        logLines.clear();
    }

    nettest::FileServer server;
    fs::path root, storage;
    std::string storagePath;
    int logSink = 0;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

}  // namespace downloadertest
