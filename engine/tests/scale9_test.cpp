// Nine-slice sprites: corners keep their size, edges and centre stretch, from
// an image file or a sprite frame (also one stored rotated on its sheet).

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/render/ImageWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "engine/tests/support/render_pictures.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

/// The colour of cell (col, row) of a 3 x 3 grid, row 0 at the top.
Color4B cellColour(int col, int row) {
    return {uint8_t(40 + col * 100), uint8_t(40 + row * 100), uint8_t(col == 1 && row == 1 ? 255 : 0), 255};
}

/// A 30 x 30 picture of nine 10 x 10 cells.
std::vector<uint8_t> gridPixels() {
    std::vector<uint8_t> px(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const Color4B c = cellColour(x / 10, y / 10);
            uint8_t* p = &px[(size_t(y) * 30 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return px;
}

/// The grid stored turned 90° clockwise inside a larger sheet at (20, 10): the box is 30 x 30 still.
Texture2D* rotatedSheet() {
    const std::vector<uint8_t> grid = gridPixels();
    return rendertest::makeTexture(64, 64, [&grid](int x, int y) {
        const int bx = x - 20, by = y - 10;
        if (bx < 0 || bx >= 30 || by < 0 || by >= 30) return Color4B{255, 0, 255, 255};
        // Stored clockwise: the sheet's (bx, by) shows the picture's (by, 29 - bx).
        const uint8_t* p = &grid[(size_t(29 - bx) * 30 + by) * 4];
        return Color4B{p[0], p[1], p[2], p[3]};
    });
}

class Scale9Test : public GLTest {
protected:
    /// Draws the sprite stretched to 300 x 90 with its bottom-left at (100, 100) and checks each region.
    void expectStretchedGrid(Scale9Sprite* s, const char* name) {
        s->setAnchorPoint({0, 0});
        s->setPosition(100, 100);
        s->setContentSize({300, 90});
        const Picture p = draw(s);
        rendertest::savePicture(p, std::string("scale9_") + name);
        struct Probe {
            int x, y, col, row;  // screen point, expected cell (row 0 = top)
        } probes[] = {
            {105, 105, 0, 2}, {108, 108, 0, 2}, {250, 105, 1, 2}, {395, 105, 2, 2},  // bottom row
            {105, 145, 0, 1}, {250, 145, 1, 1}, {395, 145, 2, 1},                    // middle
            {105, 185, 0, 0}, {250, 185, 1, 0}, {392, 182, 2, 0},                    // top row
            {112, 105, 1, 2}, {388, 105, 1, 2},  // just past the 10-point corners: already the edge
        };
        for (const Probe& q : probes)
            EXPECT_TRUE(rendertest::near(p.at(q.x, q.y), cellColour(q.col, q.row), 3))
                << name << " at " << q.x << "," << q.y << ": " << rendertest::str(p.at(q.x, q.y));
        EXPECT_TRUE(rendertest::near(p.at(98, 150), {0, 0, 0, 255})) << name;
        EXPECT_TRUE(rendertest::near(p.at(402, 150), {0, 0, 0, 255})) << name;
        EXPECT_EQ(renderer().getFrameStats().drawCalls, 1) << name;
        EXPECT_EQ(renderer().getFrameStats().quads, 9) << name;
    }
};

TEST_F(Scale9Test, FileStretchesWithFixedCorners) {
    const std::vector<uint8_t> px = gridPixels();
    const std::string path = rendertest::outputPath("scale9_grid_source");
    ASSERT_TRUE(writePng(path, 30, 30, px.data(), false));
    Scale9Sprite* s = Scale9Sprite::create(path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(s->getCapInsets(), Rect(10, 10, 10, 10));  // the middle third
    EXPECT_EQ(s->getDumpInfo(), path);
    expectStretchedGrid(s, "file");
    TextureCache::getInstance().removeTextureForKey(path);
}

TEST_F(Scale9Test, FramesOnASheetIncludingRotatedOnes) {
    const std::vector<uint8_t> px = gridPixels();
    Texture2D* upright = Texture2D::createFromPixels(30, 30, px.data());
    expectStretchedGrid(Scale9Sprite::createWithSpriteFrame(SpriteFrame::create(upright, {0, 0, 30, 30})),
                        "frame");
    SpriteFrame* turned = SpriteFrame::create(rotatedSheet(), {20, 10, 30, 30}, true, {0, 0}, {30, 30});
    expectStretchedGrid(Scale9Sprite::createWithSpriteFrame(turned), "rotated_frame");
}

TEST(Scale9Headless, SizesInsetsAndBadInput) {
    const std::vector<uint8_t> px = gridPixels();
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::create(Texture2D::createFromPixels(30, 30, px.data()), {0, 0, 30, 30}),
        Rect(5, 8, 12, 4));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 30));
    EXPECT_EQ(s->getCapInsets(), Rect(5, 8, 12, 4));
    s->setPreferredSize({450, 200});
    EXPECT_EQ(s->getContentSize(), Size(450, 200));
    s->setCapInsets(Rect(25, 25, 50, 50));  // clamped into the picture
    EXPECT_EQ(s->getCapInsets(), Rect(25, 25, 5, 5));
    EXPECT_STREQ(s->getTypeName(), "Scale9Sprite");

    setLogToStderr(false);
    EXPECT_EQ(Scale9Sprite::create("no/such/panel.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
    setLogToStderr(true);
    Director::getInstance()->reset();
}

TEST_F(Scale9Test, SmallerThanItsCapsShrinksTheCapsInsteadOfOverlapping) {
    const std::vector<uint8_t> px = gridPixels();
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::create(Texture2D::createFromPixels(30, 30, px.data()), {0, 0, 30, 30}));
    s->setAnchorPoint({0, 0});
    s->setPosition(100, 100);
    s->setContentSize({10, 10});  // the caps would need 20
    const Picture p = draw(s);
    EXPECT_TRUE(rendertest::near(p.at(101, 101), cellColour(0, 2), 3)) << rendertest::str(p.at(101, 101));
    EXPECT_TRUE(rendertest::near(p.at(108, 108), cellColour(2, 0), 3)) << rendertest::str(p.at(108, 108));
    EXPECT_TRUE(rendertest::near(p.at(111, 105), {0, 0, 0, 255}));
}

}  // namespace
