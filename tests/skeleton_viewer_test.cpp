// The headless skeleton viewer: the real program on a small skeleton made
// here (two regions on one page, a second skin, one animation), its JSON line
// against bounds worked out by hand and its PNG read back pixel by pixel; the
// arguments and files it must refuse; and a skeleton of the game's own art.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/render/ImageWriter.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Page 64 x 32: "red" 16 x 16 at (0, 0), "blue" 32 x 16 at (16, 0), the rest clear.
const char* const kAtlas = R"(
fixture.png
size: 64,32
format: RGBA8888
filter: Nearest,Nearest
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
blue
  rotate: false
  xy: 16, 0
  size: 32, 16
  orig: 32, 16
  offset: 0, 0
  index: -1
)";

// The body, 16 x 16 on the root, spans x, y -8..8; the arm, 32 x 16 on a bone at (20, 4) turned 90°, spans
// x 12..28 and y -12..20. Together: x -8..28, y -12..20. Skin "big" makes the body 32 x 32 (x, y -16..16);
// "reach" moves the arm bone 10 to the right over a second (at 0.5 s: x 17..33).
const char* const kSkeleton = R"({
  "skeleton": {"spine": "3.8.99", "width": 36, "height": 32},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20, "y": 4, "rotation": 90}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "arm", "bone": "arm", "attachment": "blue"}],
  "skins": [
    {"name": "default", "attachments": {
      "body": {"body": {"name": "red", "width": 16, "height": 16}},
      "arm": {"blue": {"width": 32, "height": 16}}}},
    {"name": "big", "attachments": {"body": {"body": {"path": "red", "width": 32, "height": 32}}}}],
  "animations": {"reach": {"bones": {"arm": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 10}]}}}}
})";

// The same skeleton as a 4.2 editor writes it: the arm's move is an x-only timeline with a value per key.
std::string skeleton42() {
    std::string json = kSkeleton;
    auto swap = [&json](const std::string& from, const std::string& to) {
        json.replace(json.find(from), from.size(), to);
    };
    swap(R"("spine": "3.8.99")", R"("spine": "4.2.22")");
    swap(R"("translate": [{"time": 0, "x": 0}, {"time": 1, "x": 10}])",
         R"("translatex": [{"time": 0, "value": 0}, {"time": 1, "value": 10}])");
    return json;
}

// A 4.2 skeleton with physics: "run" moves bone "mover" 40 to the right in half a second (80 units a second);
// the red body hangs on "tail" below it, on an x spring of strength k = 10, mass m = 1, no damping, no gravity.
// Inertia 1 leaves the body behind: its lag o obeys o'' = -(k/m)·o from rest while its place moves at v = 80,
// so o(t) = -(v/ω)·sin(ωt) with ω = sqrt(10) = 3.1623 rad/s: at 0.5 s o = -25.30 · sin(1.5811) = -25.3, the
// body centred at x = 40 - 25.3 = 14.7 (x 6.7..22.7) where the pose without physics has it at x 32..48.
std::string physicsSkeleton(bool physics) {
    return std::string(R"({
  "skeleton": {"spine": "4.2.22"},
  "bones": [{"name": "root"}, {"name": "mover", "parent": "root"}, {"name": "tail", "parent": "mover"}],
  "slots": [{"name": "body", "bone": "tail", "attachment": "body"}],
  "skins": [{"name": "default", "attachments": {"body": {"body": {"name": "red", "width": 16, "height": 16}}}}],)") +
           (physics ? R"(
  "physics": [{"name": "tail", "bone": "tail", "x": 1, "strength": 10, "mass": 1, "damping": 0}],)"
                    : "") +
           R"(
  "animations": {"run": {"bones": {"mover": {"translatex": [{"time": 0, "value": 0}, {"time": 0.5, "value": 40}]}}}}
})";
}

using Outcome = ProgramRun;

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

class SkeletonViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(TAMIRO_BINARY_DIR) / "testdata" / "skeleton_viewer" / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::vector<uint8_t> page(64 * 32 * 4, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x) {
                uint8_t* p = &page[size_t(y * 64 + x) * 4];
                p[x < 16 ? 0 : 2] = 255;
                p[3] = 255;
            }
        ASSERT_TRUE(engine::writePng((dir_ / "fixture.png").string(), 64, 32, page.data(), false));
        writeText(dir_ / "fixture.atlas", kAtlas);
        writeText(dir_ / "fixture.json", kSkeleton);
        writeText(dir_ / "fixture42.json", skeleton42());
        fs::copy_file(dir_ / "fixture.atlas", dir_ / "fixture42.atlas");
        writeText(dir_ / "springy.json", physicsSkeleton(true));
        writeText(dir_ / "stiff.json", physicsSkeleton(false));
        fs::copy_file(dir_ / "fixture.atlas", dir_ / "springy.atlas");
        fs::copy_file(dir_ / "fixture.atlas", dir_ / "stiff.atlas");
    }

    /// The program with these arguments after --headless; its status, stdout and stderr.
    Outcome view(const std::vector<std::string>& arguments) {
        std::vector<std::string> args = {std::string(TAMIRO_BINARY_DIR) + "/tamiro", "--headless"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return runProgram(args, dir_);
    }

    void TearDown() override { engine::AutoreleasePool::current().drain(); }

    fs::path dir_;
};

/// A pixel of a PNG (x from the left, y from the top), premultiplied RGBA.
struct Picture {
    engine::RefPtr<engine::Texture2D> image;
    explicit Picture(const fs::path& file) : image(engine::Texture2D::createFromFile(file.string())) {}
    std::vector<int> at(int x, int y) const {
        const uint8_t* p = &image->getPixels()[size_t(y * image->getPixelsWide() + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

const std::vector<int> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kClear{0, 0, 0, 0};

struct Drawn {
    const char* what;
    std::vector<std::string> args;
    struct {
        float x, y, width, height;
    } bounds;  // skeleton units
    struct {
        int width, height;
        float scale;
    } canvas;
    /// Skeleton-space points and the colour drawn there.
    std::vector<std::pair<std::pair<float, float>, std::vector<int>>> points;
    std::vector<int> corner;
};

TEST_F(SkeletonViewerTest, DrawsOneFrameAsWorkedOutByHand) {
    const std::vector<Drawn> cases = {
        {"setup pose",
         {"--size", "200x100"},
         {-8, -12, 36, 32},
         {200, 100, 1},
         {{{0, 0}, kRed}, {{20, 0}, kBlue}, {{20, 18}, kBlue}, {{20, -14}, kClear}, {{10, 0}, kClear}},
         kClear},
        // No --size: the default canvas; the atlas named as the default would name it.
        {"skin big",
         {"--atlas", "fixture.atlas", "--skin", "big"},
         {-16, -16, 44, 36},
         {1024, 1024, 1},
         {{{-14, -14}, kRed}, {{10, 0}, kRed}, {{20, 18}, kBlue}},
         kClear},
        {"reach at 0.5 s, scale 2, on green",
         {"--animation", "reach", "--at", "0.5", "--scale", "2", "--size", "200x100", "--background",
          "00FF00FF"},
         {-8, -12, 41, 32},
         {200, 100, 2},
         {{{0, 0}, kRed}, {{25, 0}, kBlue}, {{32, 18}, kBlue}, {{14, 0}, kGreen}, {{25, -14}, kGreen}},
         kGreen},
    };
    for (const Drawn& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--view", "fixture.json", "--screenshot", "shot.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = view(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one JSON line: " << run.out;
        rapidjson::Document line;
        line.Parse(run.out.c_str());
        ASSERT_TRUE(line.IsObject()) << run.out;
        const auto& b = line["bounds"];
        EXPECT_NEAR(b["x"].GetDouble(), c.bounds.x, 1e-3);
        EXPECT_NEAR(b["y"].GetDouble(), c.bounds.y, 1e-3);
        EXPECT_NEAR(b["width"].GetDouble(), c.bounds.width, 1e-3);
        EXPECT_NEAR(b["height"].GetDouble(), c.bounds.height, 1e-3);
        EXPECT_EQ(line["triangles"].GetInt(), 4) << "two quads";
        EXPECT_EQ(line["draws"].GetInt(), 1) << "one page, one blend";
        ASSERT_TRUE(line["skipped"].IsArray());
        EXPECT_EQ(line["skipped"].Size(), 0u);

        const Picture shot(dir_ / "shot.png");
        ASSERT_TRUE(shot.image);
        ASSERT_EQ(shot.image->getPixelsWide(), c.canvas.width);
        ASSERT_EQ(shot.image->getPixelsHigh(), c.canvas.height);
        for (const auto& [p, colour] : c.points) {
            // The origin at the canvas centre, y up.
            const int px = int(c.canvas.width / 2 + p.first * c.canvas.scale),
                      py = int(c.canvas.height / 2 - p.second * c.canvas.scale);
            EXPECT_EQ(shot.at(px, py), colour) << "skeleton point " << p.first << ", " << p.second;
        }
        EXPECT_EQ(shot.at(0, 0), c.corner);
        EXPECT_EQ(shot.at(c.canvas.width - 1, c.canvas.height - 1), c.corner);
    }
}

TEST_F(SkeletonViewerTest, ShowsA42FileLikeIts38TwinAndSaysWhichVersion) {
    std::vector<uint8_t> pixels[2];
    const char* const files[] = {"fixture.json", "fixture42.json"};
    const char* const versions[] = {"3.8.99", "4.2.22"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        const Outcome run = view({"--view", files[i], "--animation", "reach", "--at", "0.5", "--size", "200x100",
                                  "--screenshot", "shot.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        rapidjson::Document line;
        line.Parse(run.out.c_str());
        ASSERT_TRUE(line.IsObject()) << run.out;
        ASSERT_TRUE(line["version"].IsString());
        EXPECT_STREQ(line["version"].GetString(), versions[i]);
        // At 0.5 s the arm has moved 5 to the right: x -8..33.
        EXPECT_NEAR(line["bounds"]["width"].GetDouble(), 41, 1e-3);
        EXPECT_EQ(line["skipped"].Size(), 0u);
        const Picture shot(dir_ / "shot.png");
        ASSERT_TRUE(shot.image);
        pixels[i] = shot.image->getPixels();
        EXPECT_EQ(shot.at(100 + 30, 50), kBlue) << "the moved arm";
    }
    EXPECT_TRUE(pixels[0] == pixels[1]) << "the two files draw the same picture";
}

TEST_F(SkeletonViewerTest, StepsToTheTimeSoPhysicsBonesSwingAsWhenPlaying) {
    struct Shown {
        const char* file;
        float left;  // the body's left edge at 0.5 s, skeleton units
        float x;     // a point on the body, skeleton units
        float gone;  // where it is not
    };
    // Behind by 25.3 on its spring (within a step's worth of the worked-out value), at rest without one.
    const Shown cases[] = {{"springy.json", 6.7f, 15, 40}, {"stiff.json", 32, 40, 15}};
    std::vector<uint8_t> pixels[2];
    for (int i = 0; i < 2; ++i) {
        const Shown& c = cases[i];
        SCOPED_TRACE(c.file);
        const Outcome run =
            view({"--view", c.file, "--animation", "run", "--at", "0.5", "--size", "200x100", "--screenshot", "shot.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        rapidjson::Document line;
        line.Parse(run.out.c_str());
        ASSERT_TRUE(line.IsObject()) << run.out;
        EXPECT_EQ(line["skipped"].Size(), 0u);
        EXPECT_NEAR(line["bounds"]["x"].GetDouble(), c.left, 1.5);
        EXPECT_NEAR(line["bounds"]["width"].GetDouble(), 16, 1e-3);
        const Picture shot(dir_ / "shot.png");
        ASSERT_TRUE(shot.image);
        EXPECT_EQ(shot.at(100 + int(c.x), 50), kRed);
        EXPECT_EQ(shot.at(100 + int(c.gone), 50), kClear);
        pixels[i] = shot.image->getPixels();
    }
    EXPECT_FALSE(pixels[0] == pixels[1]) << "the swinging bone shows where the rest pose does not";
    // A time far past anything an artist plays is stepped through its last minutes only, and says so.
    const Outcome run = view({"--view", "springy.json", "--animation", "run", "--at", "100000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("steps the last 300 s"), std::string::npos) << run.err;
    rapidjson::Document line;
    line.Parse(run.out.c_str());
    ASSERT_TRUE(line.IsObject()) << run.out;
    EXPECT_NEAR(line["bounds"]["width"].GetDouble(), 16, 1e-3);
}

TEST_F(SkeletonViewerTest, RefusesWhatItCannotUseWithTheReason) {
    writeText(dir_ / "broken.json", R"({"bones": [)");
    fs::copy_file(dir_ / "fixture.atlas", dir_ / "broken.atlas");
    writeText(dir_ / "page.atlas", "\nfixture.png\nsize: 64,32\nred\n  xy: nonsense\n");
    fs::copy_file(dir_ / "fixture.json", dir_ / "lonely.json");  // no lonely.atlas beside it
    struct Refused {
        std::vector<std::string> args;
        const char* reason;
    };
    const std::vector<Refused> cases = {
        {{"--view", "missing.json"}, "no file"},
        {{"--view", "lonely.json"}, "lonely.atlas"},
        {{"--view", "broken.json"}, "malformed JSON"},
        {{"--view", "fixture.json", "--atlas", "page.atlas"}, "has no size"},
        {{"--view", "fixture.json", "--skin", "tall"}, "no skin \"tall\""},
        {{"--view", "fixture.json", "--animation", "wave"}, "no animation \"wave\""},
        {{"--view", "fixture.json", "--size", "0x100"}, "bad --size"},
        {{"--view", "fixture.json", "--size", "100"}, "bad --size"},
        {{"--view", "fixture.json", "--size", "100x99999"}, "bad --size"},
        {{"--view", "fixture.json", "--scale", "-1"}, "bad --scale"},
        {{"--view", "fixture.json", "--background", "green"}, "bad --background"},
        {{"--view", "fixture.json", "--at", "1"}, "--at needs --animation"},
        {{"--view", "fixture.json", "--animation", "reach", "--at", "-1"}, "bad --at"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome run = view(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "no JSON line for a skeleton that did not load";
    }
}

TEST_F(SkeletonViewerTest, DrawsTheGamesOwnArt) {
    const fs::path bear = fs::path(TAMIRO_ASSET_DIR) / "tamiro_3_a.json";
    const Outcome run = view({"--view", bear.string(), "--size", "400x400", "--screenshot", "bear.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document line;
    line.Parse(run.out.c_str());
    ASSERT_TRUE(line.IsObject()) << run.out;
    const auto& b = line["bounds"];
    // The bear stands on the origin's level or about it, some 150 units wide and 230 tall.
    EXPECT_GT(b["width"].GetDouble(), 50);
    EXPECT_GT(b["height"].GetDouble(), 50);
    EXPECT_LT(b["x"].GetDouble(), 0);
    EXPECT_GT(b["x"].GetDouble() + b["width"].GetDouble(), 0);
    EXPECT_GE(line["triangles"].GetInt(), 2);
    EXPECT_EQ(line["draws"].GetInt(), 1) << "one page";
    EXPECT_EQ(line["skipped"].Size(), 0u);

    const Picture shot(dir_ / "bear.png");
    ASSERT_TRUE(shot.image);
    EXPECT_EQ(shot.at(0, 0), kClear);
    // Something opaque where the bounds say the bear is: its middle.
    const int cx = int(200 + b["x"].GetDouble() + b["width"].GetDouble() / 2);
    const int cy = int(200 - (b["y"].GetDouble() + b["height"].GetDouble() / 2));
    EXPECT_EQ(shot.at(cx, cy)[3], 255);
}

}  // namespace
