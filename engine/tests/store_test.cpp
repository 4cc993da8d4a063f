// The persistent store against a real SQLite file, with real second processes:
// the test binary re-runs itself as a writer when TAMIRO_STORE_WRITER is set.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/store/UserDefault.h"

// Checks the key-value store against a real file in a new temporary folder per test, and uses
// child processes to tell what was written to the file from what was only held in memory. A child
// is this same binary: the parent spawns it with a mode in its environment, the child writes
// values and exits before main, and the parent then opens the same file and compares. The store is
// one shared instance per process, so it must be destroyed before its path changes or its file is
// replaced; the next getInstance call opens it afresh.
extern char** environ;

using namespace engine;

namespace {

// Non-ASCII bytes, both kinds of quote and an SQL statement come back unchanged only if the store
// never treats a value as part of a query. Keep this above kWriterHook: constants here initialise
// in order of definition, and the hook already reads this string.
const std::string kText = "\xec\x95\x88\xeb\x85\x95 'it''s' \"quoted\"; DROP TABLE kv; --";

/// Writer modes, run in a child process before main(): each ends with _exit, so nothing is closed
/// or flushed behind the store's back.
void writeTypedValues() {
    // Leaves every value unflushed; runWriter decides whether they are kept.
    UserDefault* s = UserDefault::getInstance();
    s->setBoolForKey("b", true);
    s->setIntegerForKey("i", -123456);
    s->setFloatForKey("f", 2.75f);
    // The sum is 0.30000000000000004, not 0.3, so a store that rounded to 15 digits would fail the
    // exact comparison in the parent.
    s->setDoubleForKey("d", 0.1 + 0.2);
    s->setStringForKey("s", kText);
}

// A status no ordinary test run ends with, so a child that did not act as the writer is noticed.
constexpr int kWriterDone = 42;

// The result becomes the child's exit status: 2 for an unknown mode, 3 for a failed flush,
// kWriterDone when the mode ran through.
int runWriter(const std::string& mode) {
    setLogToStderr(false);
    writeTypedValues();
    if (mode == "flush-then-more") {
        if (!UserDefault::getInstance()->flush()) return 3;
        // Overwrites a flushed key, adds a new one and deletes a third, all left pending, so the
        // parent can check that none of the three reaches the file.
        UserDefault::getInstance()->setIntegerForKey("i", 7);
        UserDefault::getInstance()->setStringForKey("late", "never flushed");
        UserDefault::getInstance()->deleteValueForKey("b");
    } else if (mode != "no-flush") {
        return 2;
    }
    return kWriterDone;
}

// The initialiser runs during static initialisation, so in a child no test ever starts. In an
// ordinary run the variable is unset and the constant is just 0.
[[maybe_unused]] const int kWriterHook = [] {
    if (const char* mode = std::getenv("TAMIRO_STORE_WRITER")) _exit(runWriter(mode));
    return 0;
}();

// An empty TAMIRO_DATA_DIR counts as unset. mkdtemp replaces the X's in place, so templ holds the
// real folder name afterwards; an empty result means failure, which SetUp asserts on.
std::string makeTempDir() {
    const char* base = std::getenv("TAMIRO_DATA_DIR");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string templ = root + "/store-XXXXXX";
    if (!mkdtemp(templ.data())) return "";
    return templ;
}

/// Runs this test binary as a writer child with its writable folder at dir; returns its exit status.
int runWriterProcess(const std::string& mode, const std::string& dir) {
    // The two variables set here replace inherited ones, since with duplicates the child might
    // read the wrong value. 16 and 20 are the prefix lengths including the equals sign.
    std::vector<std::string> env = {"TAMIRO_STORE_WRITER=" + mode, "TAMIRO_DATA_DIR=" + dir};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TAMIRO_DATA_DIR=", 16) != 0 &&
            std::strncmp(*e, "TAMIRO_STORE_WRITER=", 20) != 0)
            env.emplace_back(*e);
    }
    // These pointers refer into env's strings, so env must not change from here until the spawn.
    // The null entry ends the list.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    // A child killed by a signal gives -1, as a failed spawn or wait does; real exit statuses are
    // 0 to 255, so the two can't be confused.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        ASSERT_FALSE(dir_.empty());
        UserDefault::destroyInstance();
        FileUtils::getInstance().setWritablePath(dir_);
        UserDefault::setFilePath("");
        // The sink captures this, so TearDown must remove it before the fixture goes away.
        logSink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
        setLogToStderr(false);
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        UserDefault::setFilePath("");
        removeLogSink(logSink_);
        setLogToStderr(true);
        // A listener left set by a test refers to locals of its body, which no longer exist by
        // now.
        trace::setListener(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    /// Reopens the store from its file, as a new process would see it.
    UserDefault* reopen() {
        // Unflushed changes are lost here and earlier pointers to the store become invalid, so
        // callers must take the returned one.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    bool logged(const std::string& part) const {
        for (auto& line : logs_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string storePath() const { return dir_ + "/UserDefault.sqlite"; }

    std::string dir_;
    std::vector<std::string> logs_;
    int logSink_ = 0;
};

TEST_F(Store, AbsentKeysGiveTheirDefaults) {
    UserDefault* s = UserDefault::getInstance();
    EXPECT_TRUE(s->isPersistent());
    EXPECT_FALSE(s->isKeyPresent("isCheckPrivacy"));
    EXPECT_FALSE(s->getBoolForKey("isCheckPrivacy"));
    EXPECT_TRUE(s->getBoolForKey("isBackSound", true));
    EXPECT_EQ(s->getIntegerForKey("popup_index", -1), -1);
    EXPECT_EQ(s->getIntegerForKey("is_korean"), 0);
    EXPECT_FLOAT_EQ(s->getFloatForKey("popup_setting_time", -1.f), -1.f);
    EXPECT_DOUBLE_EQ(s->getDoubleForKey("x", 2.5), 2.5);
    EXPECT_EQ(s->getStringForKey("current_ssl_version", "0"), "0");
    EXPECT_EQ(s->getStringForKey("gameKey"), "");
    EXPECT_TRUE(logs_.empty());
}

TEST_F(Store, ValuesSurviveAnotherProcessOnlyOnceFlushed) {
    struct Case {
        const char* mode;
        bool flushed;
    };
    for (const Case& c : {Case{"flush-then-more", true}, Case{"no-flush", false}}) {
        SCOPED_TRACE(c.mode);
        // Each mode starts without a file; otherwise the values flushed in the first round would
        // still be there when the second expects none.
        UserDefault::destroyInstance();
        std::filesystem::remove(storePath());
        ASSERT_EQ(runWriterProcess(c.mode, dir_), kWriterDone);

        UserDefault* s = UserDefault::getInstance();
        if (c.flushed) {
            EXPECT_TRUE(s->getBoolForKey("b", false));
            EXPECT_EQ(s->getIntegerForKey("i"), -123456);  // the unflushed 7 is lost
            // Compared exactly, not approximately: 2.75 has an exact binary form and must come
            // back bit for bit.
            EXPECT_EQ(s->getFloatForKey("f"), 2.75f);
            EXPECT_EQ(s->getDoubleForKey("d"), 0.1 + 0.2);
            EXPECT_EQ(s->getStringForKey("s"), kText);
        } else {
            for (const char* key : {"b", "i", "f", "d", "s"}) EXPECT_FALSE(s->isKeyPresent(key)) << key;
        }
        EXPECT_FALSE(s->isKeyPresent("late"));
    }
}

TEST_F(Store, ChangesAreSeenAtOnceAndKeptOrDroppedByFlush) {
    UserDefault* s = UserDefault::getInstance();
    s->setIntegerForKey("is_korean", 1);
    s->setBoolForKey("isCheckPrivacy", true);
    EXPECT_EQ(s->getIntegerForKey("is_korean"), 1);
    ASSERT_TRUE(s->flush());

    // A deletion and an overwrite are both pending when the store is reopened, so both old values
    // must return.
    s->deleteValueForKey("isCheckPrivacy");
    s->setIntegerForKey("is_korean", 0);
    EXPECT_FALSE(s->isKeyPresent("isCheckPrivacy"));
    s = reopen();  // dropped: never flushed
    EXPECT_EQ(s->getIntegerForKey("is_korean"), 1);
    EXPECT_TRUE(s->getBoolForKey("isCheckPrivacy"));

    // A deletion needs a flush like any other change; this time it gets one and stays.
    s->deleteValueForKey("isCheckPrivacy");
    ASSERT_TRUE(s->flush());
    s = reopen();
    EXPECT_FALSE(s->isKeyPresent("isCheckPrivacy"));
    EXPECT_EQ(s->getIntegerForKey("is_korean"), 1);
}

TEST_F(Store, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    // Covers plain text, a valid 16-byte SQLite header followed by junk, an empty file and a
    // single byte. The explicit length 16 keeps the header's closing zero byte in the string.
    const std::vector<std::string> contents = {
        "this is a settings file, but not a database at all, and it is long enough to look like one. "
        "padding padding padding padding padding padding padding",
        std::string("SQLite format 3\0", 16) + std::string(600, '\x7f'),
        // SQLite would take these for a new database and write over them without a word.
        "",
        "x",
    };
    for (const std::string& content : contents) {
        UserDefault::destroyInstance();
        logs_.clear();
        ASSERT_TRUE(FileUtils::getInstance().writeStringToFile(content, storePath()));

        UserDefault* s = UserDefault::getInstance();
        EXPECT_TRUE(logged("unreadable")) << content.substr(0, 16);
        EXPECT_TRUE(s->isPersistent());
        EXPECT_EQ(s->getIntegerForKey("popup_index", -1), -1);
        // The old bytes must survive unchanged under the new name. Each round uses the same name,
        // so a later file has to replace the one set aside before it.
        EXPECT_EQ(FileUtils::getInstance().getStringFromFile(storePath() + ".corrupt"), content);

        // The fresh store must also be usable: a value flushed now is read back from the file.
        s->setStringForKey("current_ssl_version", "3");
        ASSERT_TRUE(s->flush());
        EXPECT_EQ(reopen()->getStringForKey("current_ssl_version"), "3");
    }
}

TEST_F(Store, UnreachableFileFallsBackToMemory) {
    ASSERT_TRUE(FileUtils::getInstance().writeStringToFile("x", dir_ + "/plain"));
    UserDefault::setFilePath(dir_ + "/plain/UserDefault.sqlite");  // a folder that is a file
    UserDefault* s = UserDefault::getInstance();
    EXPECT_TRUE(logged("cannot open store"));
    EXPECT_FALSE(s->isPersistent());
    std::vector<std::string> flushes;
    trace::setListener([&](const std::string& line) {
        if (line.find("\"store.flush\"") != std::string::npos) flushes.push_back(line);
    });
    s->setIntegerForKey("k", 5);
    EXPECT_EQ(s->getIntegerForKey("k"), 5);
    EXPECT_FALSE(s->flush());  // held in memory, but not durable
    trace::setListener(nullptr);
    ASSERT_EQ(flushes.size(), 1u);
    // The count still reports the one pending change although the flush failed.
    EXPECT_NE(flushes[0].find(R"("count":1,"ok":false)"), std::string::npos) << "the trace tells the truth";
}

TEST_F(Store, StoredValuesReadAsOtherTypes) {
    UserDefault* s = UserDefault::getInstance();
    s->setIntegerForKey("int", 42);
    s->setStringForKey("num", "3.5");
    s->setStringForKey("word", "abc");
    s->setBoolForKey("yes", true);
    s->setDoubleForKey("big", 1e300);
    // Reopening makes the reads below come from the file, not from values still held in memory
    // with their original type.
    s = (s->flush(), reopen());
    EXPECT_EQ(s->getStringForKey("int"), "42");
    EXPECT_DOUBLE_EQ(s->getDoubleForKey("int"), 42.0);
    EXPECT_TRUE(s->getBoolForKey("int"));
    // The text 3.5 is read as a number and cut to 3, while text that is no number gives the
    // caller's default.
    EXPECT_EQ(s->getIntegerForKey("num"), 3);
    EXPECT_FLOAT_EQ(s->getFloatForKey("num"), 3.5f);
    EXPECT_EQ(s->getIntegerForKey("word", -1), -1);  // not a number: the default
    EXPECT_EQ(s->getIntegerForKey("yes"), 1);
    EXPECT_EQ(s->getStringForKey("yes"), "true");
    EXPECT_EQ(s->getIntegerForKey("big", -7), -7);  // out of range: the default
}

TEST_F(Store, SetsAndFlushesAreTraced) {
    std::vector<std::string> lines;
    // Set before the store is first opened, so the expected four lines, three sets and one flush,
    // also show that opening adds no store line of its own.
    trace::setListener([&](const std::string& line) {
        if (line.find("\"store.") != std::string::npos) lines.push_back(line);
    });
    UserDefault* s = UserDefault::getInstance();
    s->setIntegerForKey("is_korean", 1);
    s->setBoolForKey("isBackSound", false);
    s->setStringForKey("gameKey", "christmasNilo");
    s->flush();
    ASSERT_EQ(lines.size(), 4u);
    auto has = [](const std::string& line, const char* part) { return line.find(part) != std::string::npos; };
    EXPECT_TRUE(has(lines[0], R"("type":"store.set","key":"is_korean","kind":"int","value":1)")) << lines[0];
    EXPECT_TRUE(has(lines[1], R"("key":"isBackSound","kind":"bool","value":false)")) << lines[1];
    EXPECT_TRUE(has(lines[2], R"("key":"gameKey","kind":"text","value":"christmasNilo")")) << lines[2];
    EXPECT_TRUE(has(lines[3], R"("type":"store.flush","count":3,"ok":true)")) << lines[3];
}

}  // namespace
