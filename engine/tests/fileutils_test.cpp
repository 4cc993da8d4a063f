// File access: search roots and odd names, whole-file writes that leave no
// temporaries, folders and files that respect the umask, and the writable
// folder taken from the environment.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

using namespace engine;

namespace {

// These tests run the shared FileUtils against real files in a fresh temporary folder, made in
// SetUp and deleted in TearDown. Because FileUtils is one instance for the whole process, the
// fixture saves the search roots and puts them back, and tests that change the umask, the working
// folder or the writable path restore those themselves. Keep that pattern in new tests, or later
// ones will see the changed state.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TAMIRO_DATA_DIR");
        std::string root = base && *base ? base : "/tmp";
        std::filesystem::create_directories(root);
        // mkdtemp overwrites the six X characters in place, which is why the string is mutable and
        // is copied to dir_ only afterwards.
        std::string templ = root + "/files-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        saved_ = files().getSearchRoots();
        setLogToStderr(false);
    }
    void TearDown() override {
        files().setSearchRoots(saved_);
        setLogToStderr(true);
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    static FileUtils& files() { return FileUtils::getInstance(); }

    std::string dir_;
    std::vector<std::string> saved_;
};

TEST_F(Files, SearchRootsInOrderAndOddNames) {
    files().createDirectory(dir_ + "/a/sound");
    files().createDirectory(dir_ + "/b/sound");
    // The same name exists under both roots with different text, and b is written first, so only
    // the order of the roots can make a win.
    ASSERT_TRUE(files().writeStringToFile("from b", dir_ + "/b/sound/x.mp3"));
    ASSERT_TRUE(files().writeStringToFile("only b", dir_ + "/b/only.txt"));
    ASSERT_TRUE(files().writeStringToFile("from a", dir_ + "/a/sound/x.mp3"));
    files().setSearchRoots({dir_ + "/a", dir_ + "/b/"});

    EXPECT_EQ(files().fullPathForFilename("sound/x.mp3"), dir_ + "/a/sound/x.mp3");
    EXPECT_EQ(files().getStringFromFile("only.txt"), "only b");
    EXPECT_EQ(files().fullPathForFilename(dir_ + "/b/only.txt"), dir_ + "/b/only.txt");
    EXPECT_EQ(files().getFileSize("sound/x.mp3"), 6);
    EXPECT_TRUE(files().isDirectoryExist("sound"));

    // Names that must resolve to no file: among them a folder that does exist under both roots, a
    // name with an embedded NUL (kept by the explicit length 3), one of 10000 characters, and a
    // regular file's path with a trailing slash.
    const std::string odd[] = {"",
                               "sound",
                               "sound/",
                               "missing.png",
                               std::string("x\0y", 3),
                               std::string(10000, 'n'),
                               "../../../../../../../../etc/passwd/"};
    for (const std::string& name : odd) {
        EXPECT_EQ(files().fullPathForFilename(name), "") << name.size();
        EXPECT_FALSE(files().isFileExist(name));
        EXPECT_TRUE(files().getDataFromFile(name).empty());
        // -1 keeps a missing file apart from an empty one, whose size is 0.
        EXPECT_EQ(files().getFileSize(name), -1);
    }
}

TEST_F(Files, WritesReplaceWholeFilesAndLeaveNoTemporaries) {
    const std::string path = dir_ + "/data.bin";
    const std::vector<unsigned char> bytes = {0, 1, 2, 255, 0, 7};
    // The long file comes first so that the six-byte write must replace it whole; any leftover
    // tail would break the comparison.
    ASSERT_TRUE(files().writeStringToFile(std::string(100000, 'a'), path));
    ASSERT_TRUE(files().writeDataToFile(bytes, path));
    EXPECT_EQ(files().getDataFromFile(path), bytes);
    EXPECT_EQ(files().listFiles(dir_), std::vector<std::string>{"data.bin"});

    // A write that cannot happen leaves the old file as it was.
    EXPECT_FALSE(files().writeStringToFile("new", dir_ + "/no/such/folder/file"));
    EXPECT_FALSE(files().writeStringToFile("new", dir_ + "/"));
    EXPECT_EQ(files().getDataFromFile(path), bytes);

    EXPECT_TRUE(files().renameFile(path, dir_ + "/moved.bin"));
    EXPECT_TRUE(files().removeFile(dir_ + "/moved.bin"));
    EXPECT_TRUE(files().removeFile(dir_ + "/moved.bin"));  // already gone counts as done
    EXPECT_TRUE(files().listFiles(dir_).empty());
}

TEST_F(Files, FoldersAndFilesRespectTheUmask) {
    struct Case {
        mode_t umask, dirMode, fileMode;
    };
    // Expected modes are 0777 for folders and 0666 for files with the umask bits cleared: 022
    // gives 0755 and 0644.
    for (const Case& c : {Case{022, 0755, 0644}, Case{077, 0700, 0600}, Case{0, 0777, 0666}}) {
        const mode_t old = ::umask(c.umask);
        const std::string folder = dir_ + "/m" + std::to_string(c.umask) + "/deep/er";
        // Results are only stored here and asserted after the old umask is back, since a failed
        // ASSERT returns at once and would leave the process with the wrong umask.
        const bool made = files().createDirectory(folder);
        const bool wrote = files().writeStringToFile("x", folder + "/f");
        ::umask(old);
        ASSERT_TRUE(made && wrote);
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.dirMode) << std::oct << c.umask;
        ASSERT_EQ(::stat((folder + "/f").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.fileMode) << std::oct << c.umask;
    }
}

TEST_F(Files, WritableFolderComesFromTheEnvironment) {
    // The test runner points TAMIRO_DATA_DIR at a folder of this executable.
    const char* env = std::getenv("TAMIRO_DATA_DIR");
    ASSERT_TRUE(env && *env);
    files().setWritablePath("");
    std::string expected = env;
    if (expected.back() != '/') expected += '/';
    EXPECT_EQ(files().getWritablePath(), expected);
    EXPECT_TRUE(files().isDirectoryExist(expected));

    files().setWritablePath(dir_ + "/w");
    EXPECT_EQ(files().getWritablePath(), dir_ + "/w/");
    // The test never makes this folder, so setting or reading the writable path has to create it.
    EXPECT_TRUE(files().isDirectoryExist(dir_ + "/w"));

    // A relative folder is taken from the working folder, so files saved there load again by their path
    // (a relative name would be looked for among the asset roots instead).
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // This root does not exist, so the saved file can be found only through its absolute path.
    files().setSearchRoots({dir_ + "/elsewhere"});
    files().setWritablePath("rel");
    EXPECT_EQ(files().getWritablePath(), dir_ + "/rel/");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next check.
    std::ofstream(files().getWritablePath() + "saved.png") << "x";
    EXPECT_TRUE(files().isFileExist(files().getWritablePath() + "saved.png"));
    std::filesystem::current_path(before);
    files().setWritablePath("");
}

}  // namespace
