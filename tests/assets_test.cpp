// The generated asset tree against assets/manifest.json: every entry is a file of its stated kind
// and size or length, every name the app asks for resolves to an entry, and every sheet and
// skeleton loads through the engine's own frame cache and skeleton runtime.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/MeshAttachment.h"
#include "engine/spine/SkeletonData.h"

using namespace engine;

namespace {

// Binary mode keeps the byte offsets used by the header parsers exact. A file that cannot be
// opened gives an empty string rather than an error, so it is the callers' checks on the bytes
// that report a missing file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Used where a test reads bytes itself. The sheet and skeleton tests hand the manifest's relative
// paths to the engine instead, which finds them through the search root set in SetUp.
std::string inTree(const std::string& rel) {
    return std::string(TAMIRO_ASSET_DIR) + "/" + rel;
}

// Parsed on the first call and kept until the process ends, so references and pointers into it
// stay valid across tests. If the text does not parse, the document stays null, which the IsObject
// check in SetUp turns into a failure.
const rapidjson::Document& manifest() {
    static rapidjson::Document doc = [] {
        rapidjson::Document d;
        std::string text = readFile(std::string(TAMIRO_SOURCE_DIR) + "/assets/manifest.json");
        // This form of Parse copies strings into the document's own allocator, so text may go out
        // of scope afterwards.
        d.Parse(text.c_str());
        return d;
    }();
    return doc;
}

// A missing key and a value that is not a string both give "", so callers can compare or test for
// emptiness without checking first. The value passed in must be an object.
std::string str(const rapidjson::Value& v, const char* key) {
    return v.HasMember(key) && v[key].IsString() ? v[key].GetString() : "";
}

// The casts to uint8_t matter because char may be signed: 0x89 would otherwise widen to 0xFFFFFF89
// and spill into the higher bytes. Bytes 00 00 02 00 give 512. There is no bounds check, so the
// caller must ensure that at + 4 does not exceed the length.
uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// Reads only the fixed start of the file: the 8-byte signature, then the first chunk with its
// length at 8, its type at 12, the width at 16 and the height at 20. Hence the minimum of 24
// bytes. On false, w and h are left as they were.
bool pngSize(const std::string& b, int& w, int& h) {
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return false;
    w = int(be32(b, 16));
    h = int(be32(b, 20));
    return true;
}

// Steps from segment to segment until it meets a frame header, which holds the size. Running out
// of data, or landing on a byte other than 0xFF where a marker is due, gives false.
bool jpegSize(const std::string& b, int& w, int& h) {
    if (b.size() < 4 || uint8_t(b[0]) != 0xFF || uint8_t(b[1]) != 0xD8) return false;
    size_t i = 2;
    // The furthest byte read in the loop is i + 8, so this bound keeps the accesses in range.
    while (i + 9 < b.size()) {
        if (uint8_t(b[i]) != 0xFF) return false;
        uint8_t m = uint8_t(b[i + 1]);
        size_t len = size_t(uint8_t(b[i + 2])) << 8 | uint8_t(b[i + 3]);
        // C4, C8 and CC lie inside the frame header range but are not frame headers (C4, for
        // example, carries Huffman tables), so they must be stepped over like other segments.
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            // One precision byte sits at i + 4, after the marker and length. Height comes before
            // width, the reverse of PNG.
            h = int(uint8_t(b[i + 5])) << 8 | uint8_t(b[i + 6]);
            w = int(uint8_t(b[i + 7])) << 8 | uint8_t(b[i + 8]);
            return true;
        }
        // The stored length counts its own two bytes but not the two marker bytes. A segment at 2
        // with length 16 therefore puts the next marker at 20.
        i += 2 + len;
    }
    return false;
}

// Length of an MPEG audio layer III stream in seconds, from its frame headers (an encoder's
// Xing/Info frame is not counted); negative when the data is not such a stream.
double mp3Seconds(const std::string& b) {
    // A leading ID3v2 tag is skipped. Its size is four bytes of seven bits each and leaves out the
    // 10-byte header: size bytes 0, 0, 2, 1 mean 2 × 128 + 1 = 257, so audio starts at 267.
    size_t i = 0;
    if (b.size() > 10 && b.compare(0, 3, "ID3") == 0)
        i = 10 + (size_t(b[6] & 0x7F) << 21 | size_t(b[7] & 0x7F) << 14 | size_t(b[8] & 0x7F) << 7 |
                  (b[9] & 0x7F));
    // Indexed by the header's four-bit bitrate field, kbps1 for MPEG 1 and kbps2 for MPEG 2 and
    // 2.5. The zeros at both ends, and the one ending rates, only fill the index range; headers
    // that would select them are refused before the lookup.
    static const int kbps1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbps2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[] = {44100, 48000, 32000, 0};
    double seconds = 0;
    int frames = 0;
    while (i + 4 <= b.size()) {
        uint32_t hd = be32(b, i);
        // Frames begin with eleven set bits. Losing them ends the count instead of failing it, so
        // trailing data such as a tag after the last frame does not spoil the sum.
        if ((hd & 0xFFE00000u) != 0xFFE00000u) break;
        int version = (hd >> 19) & 3;  // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
        int layer = (hd >> 17) & 3;    // 1 = layer III
        int br = (hd >> 12) & 15, sr = (hd >> 10) & 3, pad = (hd >> 9) & 1;
        // Refuses the reserved version, other layers, and the bitrate and rate codes without a
        // usable value. Without this, sr == 3 would lead to a division by zero below.
        if (version == 1 || layer != 1 || br == 0 || br == 15 || sr == 3) break;
        // MPEG 2 halves the base rate and MPEG 2.5 quarters it: 44100 becomes 22050 or 11025.
        int rate = rates[sr] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        int kbps = version == 3 ? kbps1[br] : kbps2[br];
        int samples = version == 3 ? 1152 : 576;
        // Frame length in bytes, header included, with the division rounding down. For MPEG 1 at
        // 128 kbps and 44100 Hz it is 144 × 128 × 1000 / 44100 = 417, or 418 with the padding
        // byte. It must be exact, because the next header is looked for right there.
        size_t len = size_t(samples / 8 * kbps * 1000 / rate + pad);
        std::string head = b.substr(i, std::min<size_t>(len, 64));
        // Only the first frame can be the encoder's info frame. Its marker sits at an offset that
        // varies with version and channel mode, so the first 64 bytes are searched instead of one
        // position.
        bool infoFrame =
            frames == 0 && (head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);
        if (!infoFrame) seconds += double(samples) / rate;
        ++frames;
        i += len;
    }
    // One frame alone is not accepted, since a few stray bytes can look like a single header. The
    // info frame does count towards the two.
    return frames > 1 ? seconds : -1;
}

// Keeps manifest order. The pointers lead into the static document, so they outlive the test using
// them but must not be freed. A kind with no entries gives an empty vector.
std::vector<const rapidjson::Value*> entriesOfKind(const char* kind) {
    std::vector<const rapidjson::Value*> out;
    for (const auto& e : manifest()["entries"].GetArray())
        if (str(e, "kind") == kind) out.push_back(&e);
    return out;
}

// Each test starts with the engine's file lookup pointed at the generated tree and ends with the
// frame cache emptied, so that tests do not depend on their order.
class AssetTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Both checks are fatal, and googletest skips the test body after a fatal failure in
        // SetUp. The tests can therefore index the manifest as an object.
        ASSERT_TRUE(manifest().IsObject()) << "assets/manifest.json does not parse";
        ASSERT_TRUE(FileUtils::getInstance().isFileExist(inTree(".generated")))
            << "the asset tree was not generated into " << TAMIRO_ASSET_DIR;
        FileUtils::getInstance().setSearchRoots({std::string(TAMIRO_ASSET_DIR) + "/"});
    }
    void TearDown() override {
        // The cache is reached through a shared instance, so frames left in it would still be
        // found by the next test. Nothing else in these tests drains the pool, so that is done
        // here too.
        SpriteFrameCache::getInstance().removeSpriteFrames();
        AutoreleasePool::current().drain();
    }
};

TEST_F(AssetTree, PicturesHaveTheirStatedSize) {
    for (const char* kind : {"png", "jpg"}) {
        for (const auto* e : entriesOfKind(kind)) {
            std::string path = str(*e, "path");
            // The same assertions run for many entries, so the path is needed to tell which
            // picture failed.
            SCOPED_TRACE(path);
            std::string bytes = readFile(inTree(path));
            int w = 0, h = 0;
            // Fatal, because w and h would still be 0 and the size comparisons below would only
            // add misleading failures.
            ASSERT_TRUE(std::string(kind) == "png" ? pngSize(bytes, w, h) : jpegSize(bytes, w, h))
                << "not a " << kind << " file";
            EXPECT_EQ(w, (*e)["size"][0].GetInt());
            EXPECT_EQ(h, (*e)["size"][1].GetInt());
            // str gives "" for an absent key too, so a missing description and an empty one both
            // fail.
            EXPECT_FALSE(str(*e, "shows").empty());
            EXPECT_TRUE((*e)["used_by"].IsArray() && !(*e)["used_by"].Empty());
        }
    }
}

TEST_F(AssetTree, SoundsAreMp3OfTheirStatedLength) {
    auto sounds = entriesOfKind("mp3");
    // Without a minimum, a manifest that lost its sounds would pass, as the loop would have
    // nothing to check.
    ASSERT_GT(sounds.size(), 60u);
    for (const auto* e : sounds) {
        std::string path = str(*e, "path");
        SCOPED_TRACE(path);
        double s = mp3Seconds(readFile(inTree(path)));
        // Both an unreadable file and data that is not MPEG layer III come back as -1 and stop
        // here.
        ASSERT_GT(s, 0) << "not an MP3 stream";
        // An entry with duration_s has a fixed length to match. One without it is treated as
        // speech, whose length is only bounded and whose text must be given.
        if (e->HasMember("duration_s")) {
            // The encoder pads a few frames at both ends.
            double want = (*e)["duration_s"].GetDouble();
            // A stated 2.0 s accepts 1.98 to 2.12 s. At 44100 Hz an MPEG 1 frame lasts about 0.026
            // s, so the upper margin leaves room for four extra frames but not five.
            EXPECT_GE(s, want - 0.02);
            EXPECT_LE(s, want + 0.12);
        } else {
            EXPECT_FALSE(str(*e, "says").empty()) << "speech says nothing";
            EXPECT_GE(s, 0.3);
            EXPECT_LE(s, (*e)["max_duration_s"].GetDouble());
        }
    }
}

TEST_F(AssetTree, FontsDataFilesAndLicences) {
    for (const auto* e : entriesOfKind("ttf")) {
        std::string path = str(*e, "path");
        SCOPED_TRACE(path);
        std::string b = readFile(inTree(path));
        // Fatal, so an empty or cut-off read stops before the signature is compared.
        ASSERT_GE(b.size(), 100000u);
        // The explicit length 4 is required: the signature begins with a zero byte, and a string
        // built from the bare literal would be empty.
        EXPECT_TRUE(b.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 || b.compare(0, 4, "true") == 0);
        // The licence travels beside the font.
        std::string dir = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
        // dir keeps its slash, so "a/b.ttf" looks for "a/OFL.txt" and a font at the root looks for
        // "OFL.txt". A missing licence reads as empty text, and the search then fails the test.
        EXPECT_NE(readFile(inTree(dir + "OFL.txt")).find("SIL Open Font License"), std::string::npos);
    }
    auto data = entriesOfKind("json");
    // An exact count, so adding or removing a json entry means changing this number as well.
    EXPECT_EQ(data.size(), 7u);
    for (const auto* e : data) {
        std::string path = str(*e, "path");
        SCOPED_TRACE(path);
        rapidjson::Document d;
        d.Parse(readFile(inTree(path)).c_str());
        ASSERT_TRUE(d.IsObject());
        // Both texts must be present as strings, but only edText must be non-empty. An empty
        // opText is accepted.
        ASSERT_TRUE(d.HasMember("opText") && d["opText"].IsString());
        ASSERT_TRUE(d.HasMember("edText") && d["edText"].IsString());
        EXPECT_GT(d["edText"].GetStringLength(), 0u);
    }
}

// Every name the app asks for (as quoted in its design, with format names) resolves to entries.
TEST_F(AssetTree, QuotedNamesResolveToEntries) {
    std::set<std::string> files;
    std::map<std::string, std::set<std::string>> sheetFrames;
    for (const auto& e : manifest()["entries"].GetArray()) {
        // An entry may name companion files under texture, atlas or page. These count as files
        // here even where they have no entry of their own.
        for (const char* k : {"path", "texture", "atlas", "page"})
            if (e.HasMember(k)) files.insert(e[k].GetString());
        if (e.HasMember("frames"))
            for (const auto& f : e["frames"].GetArray())
                sheetFrames[str(e, "path")].insert(f["name"].GetString());
    }
    const auto& names = manifest()["quoted_names"];
    ASSERT_GT(names.Size(), 200u);
    for (const auto& n : names.GetArray()) {
        SCOPED_TRACE(str(n, "name"));
        ASSERT_FALSE(n["resolves_to"].Empty());
        for (const auto& r : n["resolves_to"].GetArray()) {
            std::string target = r.GetString();
            // A target is either a plain file path or a sheet and a frame joined by '#'.
            // "item_etc.plist#piece1.png" splits into the sheet "item_etc.plist" and the frame
            // "piece1.png".
            auto hash = target.find('#');
            if (hash == std::string::npos) {
                EXPECT_TRUE(files.count(target)) << target;
            } else {
                // Indexing with an unknown sheet creates an empty set, so the count is 0 and the
                // check fails normally instead of throwing.
                EXPECT_TRUE(sheetFrames[target.substr(0, hash)].count(target.substr(hash + 1))) << target;
            }
        }
    }
}

// Names the code builds with a format: each expansion must be a frame of the sheet or a file.
TEST_F(AssetTree, FormatBuiltNamesExist) {
    std::set<std::string> files;
    std::map<std::string, std::set<std::string>> sheetFrames;
    for (const auto& e : manifest()["entries"].GetArray()) {
        // Narrower than in QuotedNamesResolveToEntries: only an entry's own path counts, so a file
        // merely named as a texture, atlas or page is not found here.
        files.insert(str(e, "path"));
        if (e.HasMember("frames"))
            for (const auto& f : e["frames"].GetArray())
                sheetFrames[str(e, "path")].insert(f["name"].GetString());
    }
    // The pattern must hold exactly one integer conversion. Results are cut at 127 characters.
    auto fmt = [](const char* pattern, int i) {
        char buf[128];
        std::snprintf(buf, sizeof buf, pattern, i);
        return std::string(buf);
    };
    struct Frames {
        const char* sheet;
        const char* pattern;
        // Both ends are included. When pattern is null, sheet is itself the pattern of a file
        // name: the row with narr_%d.mp3 and 1 to 5 asks for narr_1.mp3 to narr_5.mp3.
        int from, to;
    };
    const Frames frames[] = {
        {"img_effect.plist", "effectStar%d.png", 0, 9},
        {"data_game.plist", "icon_start_%d.png", 1, 4},
        {"item_etc.plist", "piece%d.png", 1, 9},
        {"item_etc.plist", "piece%d-2.png", 1, 9},
        {"img_box.plist", "load_%d.png", 1, 3},
        {"game_Tamiro03_03/data_item.plist", "sticker_a_%d.png", 1, 6},
        {"game_Tamiro03_03/data_item.plist", "sticker_f_%d.png", 1, 6},
        {"game_Tamiro03_03/data_item.plist", "sticker_b_%d.png", 1, 6},
        {"game_Tamiro03_04/data_item.plist", "sticker_d_%d.png", 1, 6},
        {"game_Tamiro03_04/data_item.plist", "sticker_b_%d.png", 1, 6},
        {"game_Tamiro03_04/data_item.plist", "sticker_c_%d.png", 1, 6},
        {"game_Tamiro03_05/data_item.plist", "hidden_2_a_%d.png", 1, 5},
        {"game_Tamiro03_07/data_item.plist", "hidden_a_%d.png", 1, 6},
        {"game_Tamiro03_11/data_item.plist", "hidden_a_%d.png", 1, 6},
        {"game_Tamiro03_11/narr_%d.mp3", nullptr, 1, 5},
        {"game_Tamiro03_20/narr_%d.mp3", nullptr, 1, 3},
    };
    for (const auto& f : frames) {
        for (int i = f.from; i <= f.to; ++i) {
            if (f.pattern) {
                EXPECT_TRUE(sheetFrames[f.sheet].count(fmt(f.pattern, i)))
                    << f.sheet << " lacks " << fmt(f.pattern, i);
            } else {
                EXPECT_TRUE(files.count(fmt(f.sheet, i))) << fmt(f.sheet, i);
            }
        }
    }
    // Sticker letters, each with its mark (1), sticker (2) and icon (3).
    const std::pair<const char*, const char*> letters[] = {
        {"game_Tamiro03_07/", "cbda"}, {"game_Tamiro03_11/", "badc"}, {"game_Tamiro03_20/", "dcab"}};
    // Each letter stands for three frames. "cbda" gives sticker_c_1.png to sticker_c_3.png, then
    // the same for b, d and a, so twelve names per folder. The order of letters does not affect
    // the result.
    for (const auto& [folder, ls] : letters)
        for (const char* c = ls; *c; ++c)
            for (int k = 1; k <= 3; ++k) {
                std::string name = std::string("sticker_") + *c + "_" + std::to_string(k) + ".png";
                EXPECT_TRUE(sheetFrames[std::string(folder) + "data_item.plist"].count(name))
                    << folder << name;
            }
    // Per game: captions, ending picture and narration, seasonal music, and the opening where there is one.
    struct Game {
        const char* folder;
        bool opening;
        // Counts include the first clip, whose name has no number. With 2 opening narrations the
        // files are narr_op.mp3 and narr_op_2.mp3. The first ending clip, narr_ed.mp3, is in the
        // common list below, so the ending loop starts at 1.
        int opNarrations, edNarrations;
    };
    const Game games[] = {{"game_Tamiro03_03/", false, 0, 1}, {"game_Tamiro03_04/", true, 2, 1},
                          {"game_Tamiro03_05/", false, 0, 1}, {"game_Tamiro03_06/", true, 1, 1},
                          {"game_Tamiro03_07/", false, 0, 1}, {"game_Tamiro03_11/", false, 0, 1},
                          {"game_Tamiro03_20/", false, 0, 2}};
    for (const auto& g : games) {
        std::string d = g.folder;
        SCOPED_TRACE(d);
        for (const char* f : {"strings.json", "ed.jpg", "narr_ed.mp3", "bgm_main.mp3", "bgm_ed.mp3"})
            EXPECT_TRUE(files.count(d + f)) << f;
        // Compared both ways: a game marked as having no opening fails if an opening picture or
        // its music is present.
        EXPECT_EQ(files.count(d + "op.jpg") == 1, g.opening);
        EXPECT_EQ(files.count(d + "bgm_op.mp3") == 1, g.opening);
        for (int i = 0; i < g.opNarrations; ++i)
            EXPECT_TRUE(
                files.count(d + (i ? "narr_op_" + std::to_string(i + 1) : std::string("narr_op")) + ".mp3"));
        for (int i = 1; i < g.edNarrations; ++i)
            EXPECT_TRUE(files.count(d + "narr_ed_" + std::to_string(i + 1) + ".mp3"));
    }
    // Each of these clips must exist twice, under minigame_assets and under the top-level sound
    // folder.
    for (const char* kind : {"sketch", "hidden", "wrong", "sticker", "jigsaw"}) {
        EXPECT_TRUE(files.count(std::string("minigame_assets/sound/narr/") + kind + ".mp3")) << kind;
        EXPECT_TRUE(files.count(std::string("sound/narr/") + kind + ".mp3")) << kind;
    }
}

// Sizes the layouts depend on: the scrolling menu, the two sky halves, the halved difference pictures,
// the jigsaw pictures the shared pieces are cut for, and pieces whose mask matches their face.
TEST_F(AssetTree, LayoutSizes) {
    // Keyed by file path, or by sheet path, '#' and frame name. Looking up an absent name yields 0
    // × 0, which fails the comparisons with fixed sizes below.
    std::map<std::string, std::pair<int, int>> size;
    for (const auto& e : manifest()["entries"].GetArray()) {
        if (e.HasMember("size")) size[str(e, "path")] = {e["size"][0].GetInt(), e["size"][1].GetInt()};
        if (e.HasMember("frames"))
            for (const auto& f : e["frames"].GetArray())
                size[str(e, "path") + "#" + f["name"].GetString()] = {f["size"][0].GetInt(),
                                                                      f["size"][1].GetInt()};
    }
    EXPECT_GE(size["tamiro_3_back.jpg"].first, 1645 + 150);  // the second character stands at x 1645
    EXPECT_EQ(size["game_Tamiro03_06/apple_bg.jpg"], std::make_pair(2048, 614));
    EXPECT_EQ(size["game_Tamiro03_06/apple_a_1.png"], std::make_pair(2048, 174));
    EXPECT_EQ(size["game_Tamiro03_11/wrong_bg_1.jpg"], std::make_pair(512, 614));
    EXPECT_EQ(size["game_Tamiro03_11/wrong_bg_2.jpg"], std::make_pair(512, 614));
    // The width equals the two 512-wide pictures above side by side, and the height is the same
    // 614, so these three sizes have to change together.
    EXPECT_EQ(size["item_etc.plist#wrong_a.png"], std::make_pair(1024, 614));
    for (const char* p : {"game_Tamiro03_04/puzzle_b_1.jpg", "game_Tamiro03_07/puzzle_a.jpg",
                          "game_Tamiro03_11/puzzle_a.jpg"})
        EXPECT_EQ(size[p], std::make_pair(546, 546)) << p;
    // Must equal the 546 × 546 of the jigsaw pictures checked just above.
    EXPECT_EQ(size["item_etc.plist#linebg.png"], std::make_pair(546, 546));
    for (int n = 1; n <= 9; ++n) {
        std::string face = "item_etc.plist#piece" + std::to_string(n) + ".png";
        std::string mask = "item_etc.plist#piece" + std::to_string(n) + "-2.png";
        EXPECT_EQ(size[face], size[mask]) << n;
    }
    // The flying game's hit box shrinks the plane by 220 × 100 points.
    EXPECT_GT(size["game_Tamiro03_06/data_item.plist#apple_b_1.png"].first, 220);
    // Strictly greater, so that something remains after the shrinking: a plane of 221 × 101 would
    // keep a box of 1 × 1.
    EXPECT_GT(size["game_Tamiro03_06/data_item.plist#apple_b_1.png"].second, 100);
}

TEST_F(AssetTree, SheetsLoadThroughTheFrameCache) {
    auto& cache = SpriteFrameCache::getInstance();
    // Tallied over all sheets and checked after the loop, so no single sheet has to contain every
    // case.
    int rotated = 0, trimmed = 0, formats[4] = {};
    for (const auto* e : entriesOfKind("sheet")) {
        std::string plist = str(*e, "path");
        SCOPED_TRACE(plist);
        // Sheets share frame names: hidden_a_1.png is expected in both game_Tamiro03_07 and
        // game_Tamiro03_11. Starting from an empty cache makes the frame count match this sheet
        // alone and keeps an earlier sheet from answering a lookup.
        cache.removeSpriteFrames();
        ASSERT_TRUE(cache.addSpriteFramesWithFile(plist));
        // The mask keeps the index inside the four-element array whatever the manifest says.
        formats[(*e)["format"].GetInt() & 3]++;
        ASSERT_EQ(cache.getSpriteFrameCount(), (*e)["frames"].Size());
        for (const auto& f : (*e)["frames"].GetArray()) {
            std::string name = f["name"].GetString();
            SCOPED_TRACE(name);
            SpriteFrame* frame = cache.findSpriteFrame(name);
            ASSERT_NE(frame, nullptr);
            ASSERT_NE(frame->getTexture(), nullptr);
            EXPECT_EQ(frame->getOriginalSize().width, f["size"][0].GetFloat());
            EXPECT_EQ(frame->getOriginalSize().height, f["size"][1].GetFloat());
            // The stored box lies on the texture (turned frames occupy h × w).
            const Rect& r = frame->getRect();
            // The rect keeps the unturned width and height, so they are swapped for the space
            // taken on the texture. A turned frame of 40 × 100 covers 100 × 40 there.
            float boxW = frame->isRotated() ? r.size.height : r.size.width;
            float boxH = frame->isRotated() ? r.size.width : r.size.height;
            EXPECT_GE(r.origin.x, 0);
            EXPECT_GE(r.origin.y, 0);
            EXPECT_LE(r.origin.x + boxW, float(frame->getTexture()->getPixelsWide()));
            EXPECT_LE(r.origin.y + boxH, float(frame->getTexture()->getPixelsHigh()));
            // The trimmed box stays inside the original.
            EXPECT_LE(r.size.width + 2 * std::fabs(frame->getOffset().x), f["size"][0].GetFloat() + 1);
            // The offset is measured between the centres of the trimmed and original boxes, so it
            // counts twice. A box 60 high, offset by 20 in an original 100 high, gives 60 + 40 =
            // 100 and just touches the edge. The extra 1 absorbs rounding.
            EXPECT_LE(r.size.height + 2 * std::fabs(frame->getOffset().y), f["size"][1].GetFloat() + 1);
            rotated += frame->isRotated();
            trimmed += r.size.width < f["size"][0].GetFloat() || r.size.height < f["size"][1].GetFloat();
        }
    }
    // Real data exercises the loaders' harder paths: turned and trimmed frames, formats 2 and 3.
    EXPECT_GT(rotated, 5);
    EXPECT_GT(trimmed, 50);
    EXPECT_GT(formats[2], 0);
    EXPECT_GT(formats[3], 0);
}

TEST_F(AssetTree, SkeletonsLoadThroughTheSpineRuntime) {
    int rotatedRegions = 0;
    for (const auto* e : entriesOfKind("skeleton")) {
        std::string json = str(*e, "path"), atlas = str(*e, "atlas");
        SCOPED_TRACE(json);
        // The RefPtr holds the data for the whole pass, while the skin, attachments and regions
        // below are used through raw pointers and references taken from it.
        RefPtr<spine::SkeletonData> data = spine::SkeletonData::createFromFiles(json, atlas, 1.0f);
        ASSERT_TRUE(data);
        // Compares the first three characters only, so any 3.8.x export is accepted.
        EXPECT_EQ(data->getVersion().substr(0, 3), "3.8");
        for (const auto& a : (*e)["animations"].GetArray()) {
            const spine::Animation* anim = data->findAnimation(a.GetString());
            ASSERT_NE(anim, nullptr) << "animation " << a.GetString();
            EXPECT_GT(anim->getDuration(), 0.5f);
        }
        // Every slot shows a region of the atlas in the setup pose, as a quad or as a mesh; the rig uses
        // all it holds.
        EXPECT_TRUE(data->getSkipped().empty());
        const spine::Skin* skin = data->getDefaultSkin();
        ASSERT_NE(skin, nullptr);
        int meshes = 0;
        // Looped by index because the skin looks up an attachment by slot index together with its
        // name.
        for (size_t i = 0; i < data->getSlots().size(); ++i) {
            const auto& slot = data->getSlots()[i];
            const spine::Attachment* a = skin->findAttachment(int(i), slot.attachmentName);
            ASSERT_NE(a, nullptr) << slot.name;
            // static_cast does no check at run time, so the type is tested before either cast. The
            // assertion in the other branch stops a third type from being read as a region.
            if (a->getType() == spine::AttachmentType::Mesh) {
                ++meshes;
                EXPECT_NE(static_cast<const spine::MeshAttachment*>(a)->getRegion(), nullptr) << slot.name;
            } else {
                ASSERT_EQ(a->getType(), spine::AttachmentType::Region) << slot.name;
                EXPECT_NE(static_cast<const spine::RegionAttachment*>(a)->getRegion(), nullptr) << slot.name;
            }
        }
        EXPECT_GT(meshes, 0) << "the body and arms are meshes";
        // Adds 1 for a region stored turned by 90 degrees. The sum runs over all skeletons, so the
        // check after the loop needs just one such region among them.
        for (const auto& r : data->getAtlas()->getRegions()) rotatedRegions += r.degrees == 90;
        EXPECT_FALSE(data->getAtlas()->getPages().empty());
        EXPECT_TRUE(data->getAtlas()->getPages()[0].texture);
    }
    EXPECT_GT(rotatedRegions, 0);
}

}  // namespace
