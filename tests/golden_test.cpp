// The golden-screenshot comparison: what it lets through as rounding and what it catches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/golden.h"

namespace {

namespace fs = std::filesystem;
using golden::Picture;

Picture flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Picture p{w, h, {}};
    for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
    return p;
}

/// A golden-sized picture with a gradient, and a copy with `pixels` pixels changed by `by` levels in green.
struct Case {
    const char* name;
    int pixels;
    int by;
    bool matches;
};

TEST(Golden, ToleratesRoundingAndCatchesWhatMoves) {
    const int total = golden::kWidth * golden::kHeight;  // 39,424 pixels: 197 may be off
    const Case cases[] = {
        {"every pixel one level off", total, 1, true},
        {"every pixel eight levels off", total, 8, true},
        {"every pixel nine levels off", total, 9, false},
        {"197 pixels wholly off (0.5 %)", 197, 200, true},
        {"198 pixels wholly off", 198, 200, false},
        {"a 20 x 20 patch moved", 400, 100, false},
    };
    Picture expected{golden::kWidth, golden::kHeight, {}};
    for (int i = 0; i < total; ++i)
        expected.rgb.insert(expected.rgb.end(), {uint8_t(i % 256), 100, uint8_t(i / 256 % 256)});
    for (const Case& c : cases) {
        Picture actual = expected;
        for (int i = 0; i < c.pixels; ++i) actual.rgb[size_t(i) * 3 + 1] = uint8_t(100 + c.by);
        Picture diff;
        const golden::Comparison result = golden::compare(expected, actual, &diff);
        EXPECT_EQ(result.matches(), c.matches) << c.name << ": " << result.off << " off";
        // The difference picture marks exactly the pixels that are off, in red.
        int red = 0;
        for (int i = 0; i < total; ++i)
            red += diff.rgb[size_t(i) * 3] == 255 && diff.rgb[size_t(i) * 3 + 1] == 0;
        EXPECT_EQ(red, result.off) << c.name;
    }
    EXPECT_FALSE(golden::compare(expected, flat(golden::kWidth, golden::kHeight - 1, 0, 100, 0)).matches());
}

TEST(Golden, ReducesByTheMeanOfThePixelsUnderEachOutputPixel) {
    // A 1024 x 614 screen of 4 x 4 blocks of 0 and 255 columns: each output pixel sees two of each.
    Picture screen = flat(1024, 614, 0, 0, 0);
    for (int y = 0; y < 614; ++y)
        for (int x = 0; x < 1024; x += 2) screen.rgb[(size_t(y) * 1024 + x) * 3] = 255;
    const Picture reduced = golden::reduce(screen, golden::kWidth, golden::kHeight);
    ASSERT_EQ(reduced.width, 256);
    ASSERT_EQ(reduced.height, 154);
    for (int i = 0; i < 256 * 154; ++i) ASSERT_EQ(reduced.rgb[size_t(i) * 3], 128) << i;  // (2·255 + 2) / 4
    // A single bright pixel raises its output pixel by its share, as rounding of a level would.
    Picture dot = flat(1024, 614, 10, 10, 10);
    dot.rgb[(size_t(5) * 1024 + 9) * 3] = 170;
    EXPECT_EQ(golden::reduce(dot, 256, 154).rgb[(size_t(1) * 256 + 2) * 3], 20);  // 10 + 160 / 16
}

TEST(Golden, AMismatchWritesTheNewPictureAndTheDifferenceAndRefreshWritesTheGolden) {
    const fs::path dir = fs::temp_directory_path() / ("tamiro_golden_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string shot = (dir / "shot.png").string(), gold = (dir / "gold" / "screen.png").string();
    const std::string fails = (dir / "fails").string();
    ASSERT_TRUE(golden::writePng(shot, flat(1024, 614, 30, 60, 90)));

    golden::Outcome missing = golden::check(shot, gold, fails, false);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("./tamiro goldens"), std::string::npos) << missing.message;
    EXPECT_TRUE(fs::exists(dir / "fails" / "screen.png"));

    ASSERT_TRUE(golden::check(shot, gold, fails, true).ok);
    Picture written;
    ASSERT_TRUE(golden::readPng(gold, written));
    EXPECT_EQ(written.width, golden::kWidth);
    EXPECT_LT(fs::file_size(gold), 2000u);
    fs::remove_all(fails);
    EXPECT_TRUE(golden::check(shot, gold, fails, false).ok);
    EXPECT_FALSE(fs::exists(fails)) << "a match writes nothing";

    ASSERT_TRUE(golden::writePng(shot, flat(1024, 614, 30, 60, 120)));
    const golden::Outcome changed = golden::check(shot, gold, fails, false);
    EXPECT_FALSE(changed.ok);
    EXPECT_NE(changed.message.find("39424 of 39424"), std::string::npos) << changed.message;
    Picture diff;
    ASSERT_TRUE(golden::readPng((dir / "fails" / "screen.diff.png").string(), diff));
    EXPECT_EQ(diff.rgb[0], 255);
    fs::remove_all(dir);
}

}  // namespace
