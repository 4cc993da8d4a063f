// MyDownloader against a loopback file server: a bundle unpacked into place,
// what the delegate hears for each way a run can end, hostile archives that
// must leave the storage folder (and everything beside it) exactly as it was,
// folders created with the process's file-creation mask, staging folders
// that an unpacking cut short left behind, and files that are on the disk
// when the delegate hears.

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "Classes/net/BundleInstall.h"
#include "Classes/net/ZipUnpacker.h"
#include "tests/support/downloader_fixture.h"

using namespace downloadertest;
using ziptest::Entry;

namespace {

std::string randomBytes(size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

/// An archive with a first entry that is fine, so an all-or-nothing failure shows.
std::vector<Entry> afterGoodEntry(std::vector<Entry> rest) {
    rest.insert(rest.begin(), Entry{"certs/a.pem", "new a"});
    return rest;
}

/// Little-endian fields of an archive's records.
uint32_t field(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
}
void setField(std::string& bytes, size_t at, int size, uint32_t v) {
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

/// Calls visit with the offset of each central directory record of an archive without a comment.
template <typename Visit>
void eachDirectoryRecord(const std::string& bytes, Visit visit) {
    const size_t end = bytes.size() - 22;
    size_t at = field(bytes, end + 16, 4);
    for (uint32_t i = 0, n = field(bytes, end + 10, 2); i < n; ++i) {
        visit(at);
        at += 46 + field(bytes, at + 28, 2) + field(bytes, at + 30, 2) + field(bytes, at + 32, 2);
    }
}

/// The archive with every entry's directory record pointing at the first entry's data, as zip bombs do
/// to unpack one small block many times over.
std::string sharingFirstData(std::string bytes) {
    eachDirectoryRecord(bytes, [&](size_t at) { setField(bytes, at + 42, 4, 0); });
    return bytes;
}

/// The archive with every entry marked encrypted, in its local header and its directory record.
std::string markedEncrypted(std::string bytes) {
    eachDirectoryRecord(bytes, [&](size_t at) {
        setField(bytes, at + 8, 2, field(bytes, at + 8, 2) | 1);
        const size_t local = field(bytes, at + 42, 4);
        setField(bytes, local + 6, 2, field(bytes, local + 6, 2) | 1);
    });
    return bytes;
}

/// The archive with every entry's compression method changed to method (its data left as it is).
std::string markedMethod(std::string bytes, uint32_t method) {
    eachDirectoryRecord(bytes, [&](size_t at) {
        setField(bytes, at + 10, 2, method);
        setField(bytes, field(bytes, at + 42, 4) + 8, 2, method);
    });
    return bytes;
}

/// The same archive with every `marker` byte sequence in it (names included) replaced by `with`.
std::string patched(std::string bytes, const std::string& marker, const std::string& with) {
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + with.size()))
        bytes.replace(at, marker.size(), with);
    return bytes;
}

/// Whether some of the file's data has no place on the disk yet (it is only in memory, waiting to be written
/// back); nothing when the file system does not say.
std::optional<bool> awaitsWriteback(const fs::path& p) {
    constexpr unsigned kExtents = 64;
    std::vector<uint64_t> buffer((sizeof(fiemap) + kExtents * sizeof(fiemap_extent)) / sizeof(uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = kExtents;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const int status = ::ioctl(fd, FS_IOC_FIEMAP, map);
    ::close(fd);
    if (status != 0) return std::nullopt;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) return true;
    return false;
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST_F(DownloaderTest, BundleIsUnpackedIntoPlaceAndTheArchiveRemoved) {
    RecordingDelegate delegate;
    // The longest comment an archive can have puts its end record beyond where zip readers look by default.
    runDownload("/files/ssl.zip",
                ziptest::zipBytes(
                    {
                        {"certs/", ""},
                        {"certs/a.pem", "new a"},
                        ziptest::withMethod({"ca.pem", std::string(20000, 'c')}, 0),  // stored
                        {"deep/er/b.pem", "b"},  // no entries for its folders
                        {"empty.txt", ""},
                    },
                    6, std::string(65535, '#')),
                delegate);

    EXPECT_EQ(delegate.events, std::vector<std::string>{"success"});
    ASSERT_FALSE(delegate.progress.empty());
    EXPECT_EQ(delegate.progress.back(), 100);
    EXPECT_FALSE(delegate.offMainThread);
    EXPECT_EQ(readFile(storage / "certs" / "a.pem"), "new a");
    EXPECT_EQ(readFile(storage / "certs" / "old.pem"), "old cert") << "files the archive does not name stay";
    EXPECT_EQ(readFile(storage / "ca.pem"), std::string(20000, 'c'));
    EXPECT_EQ(readFile(storage / "deep" / "er" / "b.pem"), "b");
    EXPECT_TRUE(fs::is_regular_file(storage / "empty.txt"));
    EXPECT_FALSE(fs::exists(storage / "ssl.zip"));
    EXPECT_EQ(readFile(root / "outside.txt"), "beside the storage folder");
    for (const auto& e : fs::directory_iterator(storage))
        EXPECT_EQ(e.path().filename().string().rfind(".unpack", 0), std::string::npos)
            << "staging left behind";
    EXPECT_TRUE(logged("start uncompressing"));
    EXPECT_TRUE(logged("create directory " + storagePath + "deep")) << allLog();
    EXPECT_TRUE(logged("create directory " + storagePath + "deep/er"));
}

// One report per run, for the ways a run can end before or after unpacking.
TEST_F(DownloaderTest, DelegateHearsOneReportForEachEnding) {
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string path;        // served at, and downloaded from
        std::string archive;     // what is served ("" serves nothing: 404)
        std::string storageDir;  // relative to the test folder
        std::string event;
        std::string logFragment;
        std::function<void()> check;
    };
    const std::string good = ziptest::zipBytes({{"certs/a.pem", "new a"}, {"b.pem", "new b"}});
    const Case cases[] = {
        {"entry in a folder that has no entry of its own", [&] { fs::remove_all(storage / "certs"); },
         "/a/ssl.zip", ziptest::zipBytes({{"certs/a.pem", "new a"}}), "storage", "success",
         "create directory " + storagePath + "certs",
         [&] { EXPECT_EQ(readFile(storage / "certs" / "a.pem"), "new a"); }},
        {"second entry's place is taken by a folder of the previous bundle",
         [&] { writeFile(storage / "b.pem" / "inside", "x"); }, "/b/ssl.zip", good, "storage", "success",
         "can not open destination file " + storagePath + "b.pem",
         [&] {
             EXPECT_EQ(readFile(storage / "certs" / "a.pem"), "old a") << "all or nothing";
             EXPECT_EQ(readFile(storage / "b.pem" / "inside"), "x");
         }},
        {"second entry needs a folder where the first entry is a file", nullptr, "/c/ssl.zip",
         ziptest::zipBytes({{"certs/a.pem", "new a"}, {"certs/a.pem/b.pem", "b"}}), "storage", "success",
         "can not create directory", [&] { EXPECT_EQ(readFile(storage / "certs" / "a.pem"), "old a"); }},
        {"URL ending in a slash names no file", nullptr, "/d/", good, "storage", "error:1", "names no file",
         nullptr},
        {"storage folder cannot be created", nullptr, "/e/ssl.zip", good, "outside.txt/storage", "error:1",
         "can not create directory", nullptr},
        {"download fails", nullptr, "/f/ssl.zip", "", "storage", "error:1", "download of", nullptr},
        {"not an archive", nullptr, "/g/ssl.zip", "plain words", "storage", "error:2",
         "can not open downloaded zip file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writePreviousBundle();
        if (c.prepare) c.prepare();
        const Snapshot before = snapshot(root);
        if (!c.archive.empty()) server.put(c.path, c.archive);
        const fs::path dir = root / c.storageDir;
        RecordingDelegate delegate;
        {
            MyDownloader downloader(server.url(c.path), dir.string() + "/");
            downloader.setDelegate(&delegate);
            downloader.download();
            EXPECT_TRUE(delegate.events.empty()) << "never from inside download()";
            ASSERT_TRUE(pumpUntil([&] { return !delegate.events.empty(); }));
            pumpUntil([] { return false; }, 0.02);
        }
        EXPECT_EQ(delegate.events, std::vector<std::string>{c.event});
        EXPECT_TRUE(logged(c.logFragment)) << allLog();
        EXPECT_FALSE(fs::exists(dir / "ssl.zip")) << "the archive is removed whatever the result";
        if (c.check) c.check();
        if (c.event != "success") {
            EXPECT_EQ(snapshot(root), before);
        }
        clearLog();
    }
}

// Archives a hostile server could send. Each must leave the test folder exactly as it was: the previous
// bundle whole, nothing beside the storage folder touched, no staging folder or archive left behind.
TEST_F(DownloaderTest, HostileArchivesLeaveEverythingAsItWas) {
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", storage / "linked");
    const std::string absolute = (root / "abs-evil.txt").string();
    std::string many;
    {
        std::vector<Entry> entries;
        for (int i = 0; i < 100'000; ++i) entries.push_back({"f" + std::to_string(i), ""});
        many = ziptest::zipBytes(entries);
    }
    const std::string valid = ziptest::zipBytes(afterGoodEntry({{"b.pem", std::string(5000, 'b')}}));
    std::vector<Entry> shared;
    for (int i = 0; i < 50; ++i) shared.push_back({"s" + std::to_string(100 + i), std::string(100'000, 's')});
    const std::string random40k = randomBytes(40'000);
    const uint64_t thirtyThreeMiB = uint64_t(33) << 20;
    struct Case {
        std::string label;
        std::string archive;
        std::string event;  // what the delegate hears
        std::string logFragment;
    };
    const auto owned = [](const std::string& name) {
        return Case{"the app's own " + name, ziptest::zipBytes(afterGoodEntry({{name, "from the network"}})),
                    "success", "refused entry " + name + ": the name of a file the app keeps for itself"};
    };
    const Case cases[] = {
        {"zip-slip", ziptest::zipBytes(afterGoodEntry({{"../evil.txt", "x"}})), "success",
         "refused entry ../evil.txt: \"..\" in the path"},
        {"zip-slip inside a folder", ziptest::zipBytes(afterGoodEntry({{"certs/../../evil.txt", "x"}})),
         "success", "\"..\" in the path"},
        {"absolute path", ziptest::zipBytes(afterGoodEntry({{absolute, "x"}})), "success", "absolute path"},
        {"backslash path", ziptest::zipBytes(afterGoodEntry({{"..\\evil.txt", "x"}})), "success",
         "backslash"},
        {"drive letter", ziptest::zipBytes(afterGoodEntry({{"C:evil.txt", "x"}})), "success", "drive letter"},
        {"NUL in a name",
         patched(ziptest::zipBytes(afterGoodEntry({{"b.pem#../../evil.txt", "x"}})), "b.pem#",
                 std::string("b.pem\0", 6)),
         "success", "NUL byte"},
        {"symlink entry, then a file through it",
         ziptest::zipBytes(afterGoodEntry({{"escape", "..", true}, {"escape/evil.txt", "x"}})), "success",
         "refused entry escape: symbolic link"},
        {"file through a folder of the previous bundle that links outside",
         ziptest::zipBytes(afterGoodEntry({{"linked/evil.txt", "x"}})), "success", "leads outside"},
        // The app's own files: the store and SQLite's files beside it, the log, the install journal, the
        // archive itself and temporary files of downloads and writes.
        owned("UserDefault.sqlite"),
        owned("UserDefault.sqlite-journal"),
        owned("UserDefault.sqlite-wal/x"),
        owned("tamiro.log"),
        owned(".bundle-install"),
        owned("ssl.zip"),
        owned("ca.pem.part-0123456789abcdef"),
        owned("ca.pem.tmp.4242.7"),
        {"duplicate names", ziptest::zipBytes(afterGoodEntry({{"certs/a.pem", "other a"}})), "success",
         "certs/a.pem: the name appears twice"},
        {"folder named as a staging folder",
         ziptest::zipBytes(afterGoodEntry({{".unpack-Ab12Cd/x.pem", "x"}})), "success",
         "refused entry .unpack-Ab12Cd/x.pem: the name of a staging folder"},
        {"4,000-byte name", ziptest::zipBytes(afterGoodEntry({{std::string(4000, 'n'), "x"}})), "success",
         "name longer than 511 bytes"},
        {"zip bomb: 1 GiB declared from a tiny file",
         ziptest::zipBytes(afterGoodEntry({{"bomb.bin", std::string(1000, '\0'), false, uint64_t(1) << 30}})),
         "error:2", "more than 67108864 bytes unpacked"},
        {"an entry that claims to grow 10,000 times",
         ziptest::zipBytes(afterGoodEntry({{"grow.bin", std::string(1000, '\0'), false, 10'000'000}})),
         "error:2", "refused entry grow.bin: 10000000 bytes from"},
        {"66 MiB in two entries, each within the growth bound",
         ziptest::zipBytes(afterGoodEntry({{"big1.bin", random40k, false, thirtyThreeMiB},
                                           {"big2.bin", random40k, false, thirtyThreeMiB}})),
         "error:2", "more than 67108864 bytes unpacked"},
        {"fifty entries unpacking one shared block", sharingFirstData(ziptest::zipBytes(shared)), "success",
         "refused entry s101: its data overlaps another entry's"},
        {"compression method 12",
         markedMethod(ziptest::zipBytes(afterGoodEntry({{"b.pem", "BZh91AY&SY not really"}}), 0), 12),
         "success", "refused entry certs/a.pem: compression method 12"},
        {"encrypted entries", markedEncrypted(ziptest::zipBytes(afterGoodEntry({{"b.pem", "x"}}))), "success",
         "refused entry certs/a.pem: it is encrypted"},
        {"100,000 entries", many, "error:2", "100000 entries, more than 10000"},
        {"truncated archive", valid.substr(0, valid.size() / 2), "error:2",
         "can not open downloaded zip file"},
        {"random bytes", randomBytes(4096), "error:2", "can not open downloaded zip file"},
        {"empty archive: valid, installs nothing", ziptest::zipBytes({}), "success", "holds no entries"},
        {"directory declares fewer bytes than the entry holds",
         ziptest::zipBytes(afterGoodEntry({{"b.pem", std::string(100'000, 'b'), false, 10}})), "success",
         "b.pem fails its CRC check"},
        {"directory declares more bytes than the entry holds",
         ziptest::zipBytes(afterGoodEntry({{"b.pem", randomBytes(100), false, 50'000}})), "success",
         "b.pem holds 100 bytes, its header declares 50000"},
    };
    const Snapshot before = snapshot(root);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingDelegate delegate;
        runDownload("/h" + std::to_string(n++) + "/ssl.zip", c.archive, delegate);
        EXPECT_EQ(delegate.events, std::vector<std::string>{c.event});
        EXPECT_TRUE(logged(c.logFragment)) << allLog();
        EXPECT_EQ(snapshot(root), before);
        EXPECT_FALSE(fs::exists("/evil.txt"));
        clearLog();
    }
}

// Staging folders that unpackings cut short (the app killed mid-way) left behind are removed by the next
// unpacking, whatever its archive holds. Whatever only looks like one stays, and so does the staging folder
// of an unpacking still running (it holds a lock on it).
TEST_F(DownloaderTest, NextUnpackRemovesStagingFoldersLeftBehind) {
    writeFile(root / "elsewhere" / "kept.pem", "kept");
    const char* const leftBehind[] = {".unpack-Ab12Cd", ".unpack-000000", ".unpack-Zz9Yy8"};
    const std::string archives[] = {ziptest::zipBytes({{"certs/a.pem", "new a"}}), "plain words"};
    for (const std::string& archive : archives) {
        SCOPED_TRACE(archive.size() > 20 ? "a bundle" : "not an archive");
        writePreviousBundle();
        writeFile(storage / leftBehind[0] / "certs" / "a.pem", "half written");
        writeFile(storage / leftBehind[1] / "ca.pem", "");
        fs::create_directories(storage / leftBehind[2]);
        for (const char* name : {".unpack-abc", ".unpack-abcdefg", ".unpack-ab_def", "unpack-abcdef"})
            writeFile(storage / name / "x", name);
        writeFile(storage / ".unpack-File01", "a file");
        writeFile(storage / "certs" / ".unpack-Deep01" / "x", "not at the top");
        fs::create_directory_symlink(root / "elsewhere", storage / ".unpack-Link01");
        writeFile(storage / ".unpack-Live01" / "x", "in use");
        const int held = ::open((storage / ".unpack-Live01").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        Snapshot expected = snapshot(root);
        for (const char* name : leftBehind) {
            const std::string gone = "storage/" + std::string(name);
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first.rfind(gone, 0) == 0 ? expected.erase(it) : std::next(it);
        }
        const bool bundle = archive != "plain words";
        if (bundle) expected["storage/certs/a.pem"] = "new a";

        RecordingDelegate delegate;
        runDownload(bundle ? "/bundle/ssl.zip" : "/words/ssl.zip", archive, delegate);
        ::close(held);
        EXPECT_EQ(delegate.events, std::vector<std::string>{bundle ? "success" : "error:2"});
        EXPECT_EQ(snapshot(root), expected);
        for (const char* name : leftBehind)
            EXPECT_TRUE(logged("removed " + storagePath + name + ", left by an unpacking that was cut short"))
                << allLog();
        EXPECT_FALSE(logged("removed " + storagePath + ".unpack-Live01"));
        fs::remove_all(storage / ".unpack-Live01");
        fs::remove(storage / ".unpack-Link01");
        clearLog();
    }
}

// What a start does before anything reads the data folder: an install whose journal is whole is finished
// (also when part of it had moved before the kill), one whose journal was cut short is dropped, one a live
// install still holds is left to it; and the archive and temporary files of runs cut short are removed,
// while names that only look like them stay.
TEST_F(DownloaderTest, StartFinishesOrDropsAnInstallAndRemovesLeftovers) {
    const std::string staged = ".unpack-Kill01";
    const std::string whole =
        "bundle-install 1\nstaging " + staged + "\n6 ca.pem\n6 certs/\n11 certs/a.pem\n11 new/b c.pem\nend 4\n";
    const auto stageNew = [&](bool partlyMoved) {
        writeFile(storage / (partlyMoved ? "" : staged) / "ca.pem", "new ca");
        writeFile(storage / staged / "certs" / "a.pem", "new a");
        writeFile(storage / staged / "new" / "b c.pem", "new b");
    };
    struct Case {
        const char* label;
        std::string journal;
        bool partlyMoved;  // ca.pem had moved into place before the kill
        bool held;         // a live install holds the staging folder
        std::map<std::string, std::string> expected;  // besides the previous bundle's certs/old.pem
        std::string logFragment;
    };
    const Case cases[] = {
        {"whole journal: finished", whole, true, false,
         {{"ca.pem", "new ca"}, {"certs/a.pem", "new a"}, {"new/b c.pem", "new b"}},
         "finished the bundle install that was cut short (4 entries)"},
        {"journal cut short: dropped", whole.substr(0, whole.size() - 6), false, false,
         {{"ca.pem", "old ca"}, {"certs/a.pem", "old a"}}, "dropped " + storagePath + ".bundle-install"},
        {"journal of a live install: left to it", whole, true, true,
         {{"ca.pem", "new ca"}, {"certs/a.pem", "old a"}, {".bundle-install", whole},
          {staged + "/certs/a.pem", "new a"}, {staged + "/new/b c.pem", "new b"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writePreviousBundle();
        fs::remove_all(storage / staged);
        stageNew(c.partlyMoved);
        writeFile(storage / ".bundle-install", c.journal);
        const int held = ::open((storage / staged).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (c.held) {
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        BundleInstall::tidyAtStart(storagePath, [this](const std::string& line) { engine::log("%s", line.c_str()); });
        ::close(held);
        Snapshot files;
        for (const auto& [name, content] : snapshot(storage))
            if (content != "dir") files[name] = content;
        std::map<std::string, std::string> expected = c.expected;
        expected["certs/old.pem"] = "old cert";
        EXPECT_EQ(files, expected);
        if (!c.logFragment.empty()) {
            EXPECT_TRUE(logged(c.logFragment)) << allLog();
        }
        clearLog();
    }

    writePreviousBundle();
    const char* const leftovers[] = {"ssl.zip", "ssl.zip.part-0123456789abcdef", "promo.png.tmp.77.3",
                                     ".bundle-install.tmp"};
    const char* const lookalikes[] = {"notes.part-12", "ssl.zip.old", "x.tmp.a.1", "certs/ssl.zip",
                                      "ssl.zip.part-0123456789abcdeg"};
    for (const char* name : leftovers) writeFile(storage / name, "left");
    for (const char* name : lookalikes) writeFile(storage / name, "kept");
    BundleInstall::tidyAtStart(storagePath, [this](const std::string& line) { engine::log("%s", line.c_str()); });
    for (const char* name : leftovers) {
        EXPECT_FALSE(fs::exists(storage / name)) << name;
        EXPECT_TRUE(logged("removed " + storagePath + name + ", left by a run that was cut short")) << name;
    }
    for (const char* name : lookalikes) EXPECT_EQ(readFile(storage / name), "kept") << name;
    EXPECT_EQ(readFile(storage / "certs" / "a.pem"), "old a");
}

// The bundle counts as installed only once every file of it is on the disk, so a power cut just after
// cannot leave empty or cut certificates behind. Seen in the file system's map of each file: data still
// only in memory shows as not yet allocated. New names only: replacing a file starts its writeback anyway.
TEST_F(DownloaderTest, InstalledFilesAreOnTheDiskWhenTheDelegateHears) {
    writeFile(storage / "probe.bin", std::string(64 * 1024, 'p'));
    const std::optional<bool> probe = awaitsWriteback(storage / "probe.bin");
    if (!probe || !*probe) GTEST_SKIP() << "this file system does not show data waiting for writeback";
    std::vector<Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back({"new" + std::to_string(i % 3) + "/c" + std::to_string(i) + ".pem",
                           std::string(32 * 1024 + i, char('a' + i))});
    RecordingDelegate delegate;
    runDownload("/ssl.zip", ziptest::zipBytes(entries), delegate);
    ASSERT_EQ(delegate.events, std::vector<std::string>{"success"});
    for (const Entry& e : entries) {
        EXPECT_EQ(readFile(storage / e.name).size(), e.data.size()) << e.name;
        EXPECT_EQ(awaitsWriteback(storage / e.name), std::optional<bool>(false)) << e.name;
    }
}

TEST_F(DownloaderTest, FoldersRespectTheFileCreationMask) {
    fs::remove_all(storage);
    const mode_t old = ::umask(027);
    RecordingDelegate delegate;
    runDownload("/ssl.zip", ziptest::zipBytes({{"certs/", ""}, {"certs/a.pem", "a"}, {"x/y.pem", "y"}}),
                delegate);
    ::umask(old);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"success"});
    EXPECT_EQ(modeOf(storage), 0750u);
    EXPECT_EQ(modeOf(storage / "certs"), 0750u);
    EXPECT_EQ(modeOf(storage / "x"), 0750u);
    EXPECT_EQ(modeOf(storage / "certs" / "a.pem"), 0640u);
    EXPECT_EQ(modeOf(storage / "x" / "y.pem"), 0640u);
}

TEST_F(DownloaderTest, PauseBeforeUnpackingCancelsTheDownload) {
    server.put("/ssl.zip", ziptest::zipBytes({{"certs/a.pem", "new a"}}));
    server.hold("/ssl.zip");
    const Snapshot before = snapshot(root);
    RecordingDelegate delegate;
    MyDownloader downloader(server.url("/ssl.zip"), storagePath);
    downloader.setDelegate(&delegate);
    downloader.download();
    ASSERT_TRUE(server.waitForHeldRequest());
    EXPECT_TRUE(downloader.pause());
    EXPECT_TRUE(MyDownloader::isPause);
    // The network thread takes the cancel on its own time; only then may the held reply go out.
    ASSERT_TRUE(pumpUntil([] { return engine::net::inFlightCount() == 0; }));
    server.release();
    pumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(delegate.events.empty()) << "a cancelled download reports nothing";
    EXPECT_EQ(snapshot(root), before);
}
