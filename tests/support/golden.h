#pragma once
// Golden screenshots: each screenshot of an end-to-end play is compared, at a
// reduced size, with a picture committed beside the scripts, so a screen whose
// layout, colours or text move fails the play. The reduction and a tolerance
// for rounding keep a change of one level in a few pixels from failing.

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

/// An RGB picture, 3 bytes a pixel, first row = top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

/// The size goldens are kept at: a quarter of the 1024 x 614 design size each way.
constexpr int kWidth = 256, kHeight = 154;
/// A pixel is off when one of its channels differs by more than this many levels...
constexpr int kLevels = 8;
/// ...and a picture matches while at most this fraction of its pixels are off.
constexpr double kOffFraction = 0.005;

/// Reads a PNG (any colour type; alpha is dropped); false with *why set when it cannot.
bool readPng(const std::string& path, Picture& out, std::string* why = nullptr);
/// Writes an RGB PNG; false when it cannot.
bool writePng(const std::string& path, const Picture& picture);
/// The picture scaled to width x height, each output pixel the mean of the input pixels under it.
Picture reduce(const Picture& in, int width, int height);

struct Comparison {
    bool sameSize = false;
    int off = 0;     // pixels off by more than kLevels in a channel
    int total = 0;   // pixels compared
    int worst = 0;   // the largest difference of a channel, in levels
    bool matches() const { return sameSize && off <= int(kOffFraction * total); }
};
/// Compares two pictures pixel by pixel; diff (when given) gets the expected picture faded to grey with
/// the pixels that are off in red.
Comparison compare(const Picture& expected, const Picture& actual, Picture* diff = nullptr);

/// What became of one screenshot.
struct Outcome {
    bool ok = false;
    std::string message;  // why it failed, and where the new and difference pictures were written
};

/// Checks the screenshot at shotPath against goldenPath. When refresh is set the reduced screenshot
/// is written as the golden instead. On a mismatch (or a missing golden) the reduced screenshot is
/// written to failDir/NAME.png and the difference to failDir/NAME.diff.png, NAME being the golden's
/// file name without its extension.
Outcome check(const std::string& shotPath, const std::string& goldenPath, const std::string& failDir,
              bool refresh);

/// Whether this run rewrites the goldens instead of comparing (TAMIRO_GOLDENS=refresh, as ./tamiro goldens
/// sets it).
bool refreshing();
/// Where the goldens of a group (an e2e script, the dialog screens) are kept: tests/e2e/golden/GROUP.
std::string goldenFolder(const std::string& group);
/// Where a group's failures are written: <build>/golden-failures/GROUP.
std::string failureFolder(const std::string& group);
/// check() of shotPath as the golden FILE of group, refreshing when refreshing() says so.
Outcome checkShot(const std::string& shotPath, const std::string& group, const std::string& file);

}  // namespace golden
