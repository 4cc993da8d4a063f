// A bundle of a few thousand files replaced by a newer one, with the process
// killed at many moments of the install: while it unpacks, while it moves the
// files into place by its journal, and again while the next start finishes
// what the kill left. After each restart the data folder must hold exactly
// the old set or exactly the new set, and nothing else: no staging folder,
// journal, archive or temporary file.
//
// The install runs in a child process (fork) killed with SIGKILL, as the
// system kills an app in the background; the restart is the start-up tidy the
// app runs before anything reads its data folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "Classes/core/DataFolder.h"
#include "Classes/net/BundleInstall.h"
#include "Classes/net/ZipUnpacker.h"
#include "tests/support/downloader_fixture.h"

namespace {

using downloadertest::readFile;
using downloadertest::Snapshot;
using downloadertest::snapshot;
using downloadertest::writeFile;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kFiles = 2000;
// 200 kills in all, in shards that run side by side as tests of their own.
constexpr int kShards = 4;
constexpr int kInstallKills = 50;  // per shard

/// The old bundle's files and the new one's: most names in both, some only in one of them.
std::vector<ziptest::Entry> bundle(const std::string& version) {
    std::vector<ziptest::Entry> entries;
    for (int i = 0; i < kFiles; ++i)
        entries.push_back({"certs/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".pem",
                           version + " certificate " + std::to_string(i)});
    entries.push_back({version + "-only/notes.txt", version});
    return entries;
}

/// Runs body in a child process; returns its pid.
template <typename Body>
pid_t spawn(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

/// Waits for the child and says whether it ended by itself (rather than by the kill).
bool reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status);
}

void killAfter(pid_t pid, Clock::duration delay) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
}

/// The first name whose entry differs between two trees, for the failure message.
std::string firstDifference(const Snapshot& a, const Snapshot& b) {
    for (const auto& [name, content] : a) {
        const auto it = b.find(name);
        if (it == b.end()) return name + " is extra";
        if (it->second != content) return name + " holds \"" + content.substr(0, 40) + "\"";
    }
    for (const auto& [name, content] : b)
        if (!a.count(name)) return name + " is missing";
    return "none";
}

class BundleKillTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* base = std::getenv("TAMIRO_DATA_DIR");
        root = fs::path(base ? base : ::testing::TempDir()) / ("BundleKillTest" + std::to_string(GetParam()));
        fs::remove_all(root);
        folder = (root / "data").string() + "/";
        oldTree = root / "old";
        archive = root / "new.zip";
        fs::create_directories(root);
        ASSERT_TRUE(ziptest::writeZip(archive.string(), bundle("new"), 1));
        // The old bundle, installed the way the app installs it.
        fs::create_directories(oldTree);
        const std::string oldArchive = (root / "old.zip").string();
        ASSERT_TRUE(ziptest::writeZip(oldArchive, bundle("old"), 1));
        ASSERT_EQ(ZipUnpacker(oldTree.string() + "/", nullptr).unpack(oldArchive), ZipUnpacker::Result::kDone);
        oldSet = snapshot(oldTree);
        // The new set: the new bundle over the old one (files only the old one named stay).
        prepare();
        ASSERT_EQ(install(), ZipUnpacker::Result::kDone);
        BundleInstall::tidyAtStart(folder, nullptr);
        newSet = snapshot(folder);
        ASSERT_NE(oldSet, newSet);
    }
    void TearDown() override { fs::remove_all(root); }

    /// The data folder as a start after the download finds it: the old bundle, the new archive, and the
    /// temporary file a download cut short left.
    void prepare() {
        fs::remove_all(folder);
        // Linked rather than copied, which is much faster: the install replaces names, never a file's bytes.
        fs::copy(oldTree, folder, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        fs::copy_file(archive, folder + DataFolder::kBundleArchive);
        writeFile(folder + "ssl.zip.part-0123456789abcdef", "half a download");
    }
    ZipUnpacker::Result install() const {
        return ZipUnpacker(folder, nullptr).unpack(folder + DataFolder::kBundleArchive);
    }
    bool journalPresent() const {
        struct stat st;
        return ::lstat((folder + DataFolder::kInstallJournal).c_str(), &st) == 0;
    }

    fs::path root, oldTree, archive;
    std::string folder;
    Snapshot oldSet, newSet;
};

/// How long to wait before a kill, within one phase of the install: a random share of an estimate that
/// shrinks when the phase ended before the kill and grows slowly when the kill landed, so the kills keep
/// landing inside the phase however fast or loaded the machine is.
class KillTiming {
public:
    explicit KillTiming(Clock::duration estimate) : estimate_(estimate) {}
    Clock::duration next(std::mt19937& random) const { return estimate_ * int(random() % 1000) / 1000; }
    void landed(bool killed) { estimate_ = killed ? estimate_ * 21 / 20 : estimate_ / 2; }

private:
    Clock::duration estimate_;
};

TEST_P(BundleKillTest, EveryKillLeavesTheOldSetOrTheNewOneAndNothingElse) {
    // How long the unpacking and the moves by the journal take here, for a first estimate.
    prepare();
    const Clock::time_point started = Clock::now();
    Clock::time_point journalSeen{};
    const pid_t calibration = spawn([this] { install(); });
    int status = 0;
    while (::waitpid(calibration, &status, WNOHANG) == 0)
        if (journalSeen == Clock::time_point{} && journalPresent()) journalSeen = Clock::now();
    const Clock::time_point ended = Clock::now();
    if (journalSeen == Clock::time_point{}) journalSeen = ended;
    BundleInstall::tidyAtStart(folder, nullptr);
    ASSERT_EQ(snapshot(folder), newSet);

    // Half the kills anywhere from the start of the install, half while the files move by the journal.
    KillTiming anywhere(ended - started), moving(std::max<Clock::duration>(ended - journalSeen, 1ms));
    std::mt19937 random(2027 + GetParam());
    int kills = 0, recoveryKills = 0, withJournal = 0, oldCount = 0, newCount = 0, mixed = 0, leftovers = 0;
    for (int k = 0; kills < kInstallKills && k < 4 * kInstallKills; ++k) {
        prepare();
        const bool duringMoves = k % 2 == 1;
        KillTiming& timing = duringMoves ? moving : anywhere;
        const pid_t child = spawn([this] { install(); });
        if (duringMoves)
            while (!journalPresent() && ::waitpid(child, &status, WNOHANG) == 0) {
            }
        killAfter(child, timing.next(random));
        const bool killed = !reap(child);
        timing.landed(killed);
        kills += killed;
        withJournal += journalPresent();
        // A start killed in turn while it finishes the install; the one after it finishes for good.
        if (k % 4 == 1 && journalPresent()) {
            const pid_t restart = spawn([this] { BundleInstall::tidyAtStart(folder, nullptr); });
            killAfter(restart, moving.next(random) / 4);  // what is left to move is less than the whole
            recoveryKills += !reap(restart);
        }
        BundleInstall::tidyAtStart(folder, nullptr);
        const Snapshot after = snapshot(folder);
        if (after == oldSet) {
            ++oldCount;
        } else if (after == newSet) {
            ++newCount;
        } else {
            bool extra = false;
            for (const auto& [name, content] : after) {
                const std::string top = name.substr(0, name.find('/'));
                if (DataFolder::isAppOwned(top)) extra = true;
            }
            ++(extra ? leftovers : mixed);
            ADD_FAILURE() << "kill " << k << " left " << (extra ? "leftovers" : "a mix of old and new") << ": "
                          << firstDifference(after, newSet);
        }
    }
    std::printf("install %.0f ms (moves %.0f ms): %d kills during the install (%d with the journal written), "
                "%d during the next start; old %d, new %d, mixed %d, leftovers %d\n",
                std::chrono::duration<double, std::milli>(ended - started).count(),
                std::chrono::duration<double, std::milli>(ended - journalSeen).count(), kills, withJournal,
                recoveryKills, oldCount, newCount, mixed, leftovers);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(leftovers, 0);
    EXPECT_EQ(kills, kInstallKills) << "the kills must land inside the install";
}

INSTANTIATE_TEST_SUITE_P(Shards, BundleKillTest, ::testing::Range(0, kShards));

}  // namespace
