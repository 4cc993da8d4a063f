// The two asset sources: the asset tree as a folder and the same tree packed
// into a zip give the same assets to every loader (pictures, sheets,
// skeletons, sounds, fonts); an archive hands stored entries out in place and
// inflates a deflated one once while it is held; damaged archives and odd
// entries are refused or left out with a log line, never a crash.

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <SDL_rwops.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/ArchiveSource.h"
#include "engine/assets/AssetStream.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextRasterizer.h"
#include "engine/scene/Director.h"
#include "engine/spine/SkeletonData.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct ZipEntry {
    std::string name;
    std::string bytes;
    int method = Z_DEFLATED;  // or 0, stored
    bool encrypted = false;   // only the flag: enough for the reader to refuse it
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Writes a zip of the entries at path with minizip's writer.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                          e.method == 0 ? 0 : 6, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                                          0, 0, e.encrypted ? 1 : 0, 0),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), unsigned(e.bytes.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

/// Sets the compression method of the entry named name, in its local header and its directory record.
void setMethod(std::string& zip, const std::string& name, uint16_t method) {
    for (const auto& [signature, nameAt, methodAt] :
         {std::tuple{std::string("PK\3\4"), 30, 8}, std::tuple{std::string("PK\1\2"), 46, 10}}) {
        for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1)) {
            if (zip.compare(at + nameAt, name.size(), name) != 0) continue;
            zip[at + methodAt] = char(method & 0xff);
            zip[at + methodAt + 1] = char(method >> 8);
        }
    }
}

class AssetSources : public ::testing::Test {
protected:
    void SetUp() override {
        audio::useVirtualBackend();
        Director::getInstance()->reset();
        saved_ = FileUtils::getInstance().getSearchRoots();
        dir_ = FileUtils::getInstance().getWritablePath() + "sources-" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setLogToStderr(false);
        sink_ = addLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        audio::shutdown();
        SpriteFrameCache::getInstance().removeSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        TextRasterizer::purgeFonts();
        FileUtils::getInstance().setSearchRoots(saved_);
        Director::getInstance()->reset();
        removeLogSink(sink_);
        setLogToStderr(true);
        fs::remove_all(dir_);
    }
    int logsWith(const std::string& piece) const {
        int n = 0;
        for (const std::string& l : logs_) n += l.find(piece) != std::string::npos;
        return n;
    }
    std::unique_ptr<ArchiveSource> archiveOf(const std::vector<ZipEntry>& entries, std::string& why) {
        const std::string path = dir_ + "/a.zip";
        writeZip(path, entries);
        return ArchiveSource::open(path, why);
    }

    std::vector<std::string> saved_, logs_;
    std::string dir_;
    int sink_ = 0;
};

/// What the engine's loaders make of the assets, in a form two sources can be compared by.
struct Loaded {
    int frames = -1, textureWidth = -1, bones = -1, animations = -1;
    float seconds = -1;
    int textWidth = -1;
    std::string strings;
    bool operator==(const Loaded&) const = default;
};

Loaded loadEverything() {
    Loaded out;
    SpriteFrameCache::getInstance().removeSpriteFrames();
    TextureCache::getInstance().removeAllTextures();
    TextRasterizer::purgeFonts();
    if (SpriteFrameCache::getInstance().addSpriteFramesWithFile("sprites/sheet_f3.plist"))
        out.frames = int(SpriteFrameCache::getInstance().getSpriteFrameCount());
    if (Texture2D* t = TextureCache::getInstance().addImage("sprites/sheet.png")) out.textureWidth = t->getPixelsWide();
    RefPtr<spine::SkeletonData> skeleton = spine::SkeletonData::createFromFiles("spine/hero.json", "spine/hero.atlas", 1);
    if (skeleton) {
        out.bones = int(skeleton->getBones().size());
        out.animations = int(skeleton->getAnimations().size());
    }
    out.seconds = AudioPlayer::getDuration("audio/one_second.mp3");
    TextStyle style;
    style.fontFile = "fonts/font.ttf";
    style.fontSize = 30;
    const TextLayout layout = TextRasterizer::layout("타미로 Tamiro", style);
    if (layout.valid) out.textWidth = int(layout.textSize.width);
    out.strings = FileUtils::getInstance().getStringFromFile("game/strings.json");
    return out;
}

TEST_F(AssetSources, TheFolderAndItsArchiveGiveTheLoadersTheSameAssets) {
    // A small tree like the generated one: a sheet and its picture, a skeleton, a sound, a font, a data file.
    const std::string tree = dir_ + "/tree";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"sprites/sheet_f3.plist", TAMIRO_TEST_DATA_DIR "/sprites/sheet_f3.plist"},
        {"sprites/sheet.png", TAMIRO_TEST_DATA_DIR "/sprites/sheet.png"},
        {"spine/hero.json", TAMIRO_TEST_DATA_DIR "/spine/hero.json"},
        {"spine/hero.atlas", TAMIRO_TEST_DATA_DIR "/spine/hero.atlas"},
        {"spine/hero.png", TAMIRO_TEST_DATA_DIR "/spine/hero.png"},
        {"audio/one_second.mp3", TAMIRO_TEST_DATA_DIR "/audio/one_second.mp3"},
        {"fonts/font.ttf", TAMIRO_ASSET_DIR "/myfont.ttf"},
    };
    std::vector<ZipEntry> entries;
    for (const auto& [name, from] : files) {
        fs::create_directories(fs::path(tree + "/" + name).parent_path());
        fs::copy_file(from, tree + "/" + name);
        const bool media = name.ends_with(".png") || name.ends_with(".mp3");
        entries.push_back({name, readWhole(from), media ? 0 : Z_DEFLATED});
    }
    const std::string strings = R"({"opText":"타미로"})";
    fs::create_directories(tree + "/game");
    std::ofstream(tree + "/game/strings.json") << strings;
    entries.push_back({"game/strings.json", strings});
    const std::string archive = dir_ + "/tree.zip";
    writeZip(archive, entries);

    FileUtils& files_ = FileUtils::getInstance();
    files_.setSearchRoots({tree});
    const Loaded fromFolder = loadEverything();
    std::string why;
    ASSERT_TRUE(files_.useAssetArchive(archive, why)) << why;
    EXPECT_EQ(files_.getAssetSource().describe(), "archive " + archive);
    const Loaded fromArchive = loadEverything();

    EXPECT_GT(fromFolder.frames, 0);
    EXPECT_GT(fromFolder.textureWidth, 0);
    EXPECT_GT(fromFolder.bones, 0);
    EXPECT_GT(fromFolder.animations, 0);
    EXPECT_NEAR(fromFolder.seconds, 1.0, 0.05);
    EXPECT_GT(fromFolder.textWidth, 0);
    EXPECT_EQ(fromFolder.strings, strings);
    EXPECT_TRUE(fromFolder == fromArchive);
    EXPECT_EQ(logs_, std::vector<std::string>{}) << logs_.size();

    // Names, folders and sizes answer alike; nothing is found by a path into the archive.
    for (const std::string name : {"spine/hero.json", "audio/one_second.mp3"}) {
        EXPECT_TRUE(files_.isFileExist(name));
        EXPECT_EQ(files_.getFileSize(name), (long long)fs::file_size(tree + "/" + name));
        EXPECT_EQ(files_.fullPathForFilename(name), "");
    }
    EXPECT_TRUE(files_.isDirectoryExist("spine"));
    EXPECT_TRUE(files_.isDirectoryExist("spine/"));
    EXPECT_FALSE(files_.isDirectoryExist("spine/hero.json"));
    for (const std::string odd : {"", "spine", "missing.png", "../spine/hero.json", "spine//hero.json"}) {
        EXPECT_FALSE(files_.isFileExist(odd)) << odd;
        EXPECT_EQ(files_.getFileSize(odd), -1) << odd;
        EXPECT_TRUE(files_.getAssetData(odd).empty()) << odd;
    }
    // An absolute name is still a file on disk (the writable folder's downloads).
    EXPECT_EQ(files_.getStringFromFile(tree + "/game/strings.json"), strings);
}

TEST_F(AssetSources, StoredEntriesAreReadInPlaceAndDeflatedOnesInflatedOnce) {
    const std::string picture(300000, 'p'), text(200000, 't');
    std::string why;
    std::unique_ptr<ArchiveSource> archive =
        archiveOf({{"image/a.png", picture, 0}, {"data/a.json", text, Z_DEFLATED}}, why);
    ASSERT_TRUE(archive) << why;
    EXPECT_EQ(archive->getEntryCount(), 2u);

    const AssetData stored = archive->read("image/a.png");
    ASSERT_EQ(stored.size(), picture.size());
    EXPECT_TRUE(archive->holds(stored));
    EXPECT_EQ(stored.text(), picture);
    EXPECT_EQ(archive->read("image/a.png").data(), stored.data());

    AssetData deflated = archive->read("data/a.json");
    ASSERT_EQ(deflated.text(), text);
    EXPECT_FALSE(archive->holds(deflated));
    // While it is held, a second read (a font opened at another size) shares the inflated bytes.
    EXPECT_EQ(archive->read("data/a.json").data(), deflated.data());
    deflated = {};
    EXPECT_EQ(archive->read("data/a.json").text(), text);  // inflated afresh once nothing held it

    // A stream over an asset reads, seeks and sizes it like a file, and keeps it alive until closed.
    SDL_RWops* rw = openAssetStream(archive->read("data/a.json"));
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), Sint64(text.size()));
    EXPECT_EQ(SDL_RWseek(rw, -4, RW_SEEK_END), Sint64(text.size() - 4));
    char tail[8] = {};
    EXPECT_EQ(SDL_RWread(rw, tail, 1, sizeof tail), 4u);
    EXPECT_EQ(std::string(tail), "tttt");
    EXPECT_EQ(SDL_RWseek(rw, 1, RW_SEEK_END), -1);
    EXPECT_EQ(SDL_RWwrite(rw, "x", 1, 1), 0u);
    SDL_RWclose(rw);
    EXPECT_EQ(openAssetStream(AssetData{}), nullptr);
}

TEST_F(AssetSources, ArchivesThatAreNoZipAreRefusedWithTheirReason) {
    std::string whole;
    {
        std::string why;
        ASSERT_TRUE(archiveOf({{"a.txt", std::string(5000, 'a')}}, why));
        whole = readWhole(dir_ + "/a.zip");
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "these are not the assets you are looking for"},
        {"nothing", ""},
        {"the directory cut off", whole.substr(0, whole.size() - 30)},
        {"the first half", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        const std::string path = dir_ + "/bad.zip";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string why;
        EXPECT_EQ(ArchiveSource::open(path, why), nullptr) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // FileUtils keeps the source it had.
        FileUtils::getInstance().setSearchRoots({dir_});
        EXPECT_FALSE(FileUtils::getInstance().useAssetArchive(path, why)) << c.what;
        EXPECT_EQ(FileUtils::getInstance().getSearchRoots(), std::vector<std::string>{dir_});
    }
    std::string why;
    EXPECT_EQ(ArchiveSource::open(dir_ + "/absent.zip", why), nullptr);
    EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST_F(AssetSources, OddOrDamagedEntriesAreLeftOutWithALogLine) {
    const std::string good(1000, 'g');
    std::string why;
    std::unique_ptr<ArchiveSource> archive = archiveOf(
        {
            {"good.txt", good},
            {"../up.txt", "x"},
            {"/absolute.txt", "x"},
            {"back\\slash.txt", "x"},
            {"good.txt", "the second one"},
            {"bzip2.bin", "not really bzip2", 0},
            {"secret.txt", "x", Z_DEFLATED, true},
            {"folder/", ""},
            {"stored.png", std::string(4000, 's'), 0},
            {"deflated.json", std::string(4000, 'd')},
        },
        why);
    ASSERT_TRUE(archive) << why;
    // The writer only writes stored and deflated entries: this one is made to say bzip2 afterwards.
    std::string bytes = readWhole(dir_ + "/a.zip");
    setMethod(bytes, "bzip2.bin", 12);
    logs_.clear();
    archive = ArchiveSource::fromBytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), "odd.zip", why);
    ASSERT_TRUE(archive) << why;
    EXPECT_EQ(archive->getEntryCount(), 3u);
    EXPECT_EQ(archive->read("good.txt").text(), good);
    EXPECT_TRUE(archive->isFolder("folder"));
    for (const char* piece : {"\"../up.txt\" has a \"..\" segment", "\"/absolute.txt\" is absolute",
                              "\"back\\slash.txt\" contains a backslash", "\"good.txt\" comes twice",
                              "\"bzip2.bin\" uses a compression method", "\"secret.txt\" is encrypted"})
        EXPECT_EQ(logsWith(piece), 1) << piece;
    for (const char* left : {"../up.txt", "bzip2.bin", "secret.txt"}) {
        EXPECT_FALSE(archive->exists(left));
        EXPECT_TRUE(archive->read(left).empty());
    }

    // One byte changed inside each entry's data: both read as missing, with a line saying so.
    const size_t storedAt = bytes.find(std::string(4000, 's'));
    ASSERT_NE(storedAt, std::string::npos);
    bytes[storedAt + 100] = 'S';
    // The deflated entry's data follows its local header, which ends with its name.
    const size_t deflatedAt = bytes.find("deflated.json") + std::string("deflated.json").size();
    bytes[deflatedAt + 3] ^= 0x55;
    logs_.clear();
    std::unique_ptr<ArchiveSource> damaged = ArchiveSource::fromBytes(
        std::vector<unsigned char>(bytes.begin(), bytes.end()), "damaged.zip", why);
    ASSERT_TRUE(damaged) << why;
    EXPECT_TRUE(damaged->exists("stored.png"));
    EXPECT_TRUE(damaged->read("stored.png").empty());
    EXPECT_TRUE(damaged->read("deflated.json").empty());
    EXPECT_EQ(logsWith("\"stored.png\" is damaged"), 1);
    EXPECT_EQ(logsWith("\"deflated.json\" is damaged"), 1);
    EXPECT_EQ(damaged->read("good.txt").text(), good);
}

}  // namespace
