// Sheet frames on real GL: a frame stored turned clockwise shows upright, a
// trimmed frame lands inside its box, and a progress bar shows only its
// filled part — checked on pixels, where a wrong turn cannot hide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

const Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};
// Linear filtering mixes a few percent of the neighbouring texel into pixels half a texel off its centre.
constexpr int kFilterTolerance = 12;

/// "turned.png" -> "turned", for output file names.
std::string stem(const std::string& name) {
    return name.substr(0, name.find('.'));
}

/// The upright 4 x 2 picture: top row red | green, bottom row blue | white (two pixels each).
Color4B pictureAt(int px, int py) {
    return py == 0 ? (px < 2 ? kRed : kGreen) : (px < 2 ? kBlue : kWhite);
}

/// A 16 x 16 sheet holding the picture twice: upright at (0, 8) and turned clockwise at (4, 2), where its
/// box is 2 wide and 4 tall and the picture's top row runs down the box's right column.
Texture2D* makeSheet() {
    std::vector<uint8_t> px(16 * 16 * 4, 0);
    auto put = [&](int x, int y, Color4B c) {
        uint8_t* p = &px[size_t(y * 16 + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    };
    for (int py = 0; py < 2; ++py)
        for (int x = 0; x < 4; ++x) {
            put(x, 8 + py, pictureAt(x, py));
            put(4 + (1 - py), 2 + x, pictureAt(x, py));
        }
    return Texture2D::createFromPixels(16, 16, px.data());
}

const char* kSheet = R"(<plist><dict><key>frames</key><dict>
  <key>upright.png</key><dict><key>frame</key><string>{{0,8},{4,2}}</string><key>rotated</key><false/>
    <key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{4,2}</string></dict>
  <key>turned.png</key><dict><key>frame</key><string>{{4,2},{4,2}}</string><key>rotated</key><true/>
    <key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{4,2}</string></dict>
  <key>trimmed.png</key><dict><key>frame</key><string>{{0,8},{4,2}}</string><key>rotated</key><false/>
    <key>sourceColorRect</key><string>{{4,6},{4,2}}</string><key>sourceSize</key><string>{8,8}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>)";

}  // namespace

class SpriteGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        SpriteFrameCache::getInstance().removeSpriteFrames();
        ASSERT_TRUE(
            SpriteFrameCache::getInstance().addSpriteFramesWithData(kSheet, "gl_sheet.plist", makeSheet()));
    }
    void TearDown() override {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        GLTest::TearDown();
    }
    /// Expects the picture's four blocks around centre (cx, cy) at 20 screen pixels per picture pixel.
    static void expectPicture(const Picture& p, int cx, int cy) {
        const struct {
            int dx, dy;
            Color4B c;
            const char* where;
        } blocks[] = {{-20, 10, kRed, "top left"},
                      {20, 10, kGreen, "top right"},
                      {-20, -10, kBlue, "bottom left"},
                      {20, -10, kWhite, "bottom right"}};
        for (const auto& b : blocks)
            EXPECT_TRUE(rendertest::near(p.at(cx + b.dx, cy + b.dy), b.c, kFilterTolerance))
                << b.where << ": " << rendertest::str(p.at(cx + b.dx, cy + b.dy));
    }
};

TEST_F(SpriteGLTest, TurnedFrameShowsLikeTheUprightOne) {
    for (const char* name : {"upright.png", "turned.png"}) {
        SCOPED_TRACE(name);
        Sprite* s = Sprite::createWithSpriteFrameName(name);
        ASSERT_NE(s, nullptr);
        s->setScale(20);
        s->setPosition(300, 200);  // covers 260..340 x 180..220
        const Picture p = draw(s);
        rendertest::savePicture(p, "sprite_" + stem(name));
        expectPicture(p, 300, 200);
        EXPECT_TRUE(rendertest::near(p.at(300, 225), kBlack, kFilterTolerance));
        EXPECT_TRUE(rendertest::near(p.at(345, 200), kBlack, kFilterTolerance));
    }
}

// The 4 x 2 picture trimmed out of an 8 x 8 original at {{4,6},{4,2}} sits in the box's bottom-right corner.
TEST_F(SpriteGLTest, TrimmedFrameSitsWhereItWasCut) {
    Sprite* s = Sprite::createWithSpriteFrameName("trimmed.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(8, 8));
    s->setAnchorPoint({0, 0});
    s->setScale(20);
    s->setPosition(100, 100);  // box 100..260 x 100..260, picture at 180..260 x 100..140
    const Picture p = draw(s);
    expectPicture(p, 220, 120);
    EXPECT_TRUE(rendertest::near(p.at(140, 120), kBlack, kFilterTolerance));
    EXPECT_TRUE(rendertest::near(p.at(220, 200), kBlack, kFilterTolerance));
}

TEST_F(SpriteGLTest, BarShowsOnlyItsFilledPart) {
    for (const char* name : {"upright.png", "turned.png"}) {
        SCOPED_TRACE(name);
        ProgressTimer* bar = ProgressTimer::create(Sprite::createWithSpriteFrameName(name));
        bar->setMidpoint({0, 0});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(50);
        bar->setScale(20);
        bar->setPosition(300, 200);
        const Picture p = draw(bar);
        rendertest::savePicture(p, "progress_" + stem(name));
        EXPECT_TRUE(rendertest::near(p.at(280, 210), kRed, kFilterTolerance))
            << rendertest::str(p.at(280, 210));
        EXPECT_TRUE(rendertest::near(p.at(280, 190), kBlue, kFilterTolerance))
            << rendertest::str(p.at(280, 190));
        EXPECT_TRUE(rendertest::near(p.at(320, 210), kBlack, kFilterTolerance))
            << rendertest::str(p.at(320, 210));
        EXPECT_TRUE(rendertest::near(p.at(320, 190), kBlack, kFilterTolerance))
            << rendertest::str(p.at(320, 190));
    }
}
