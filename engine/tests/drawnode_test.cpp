// Draw nodes: round-capped segments, dots and rectangles cover exactly their
// shapes, are tinted by the node, are kept between frames and go out in one
// draw call.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/DrawNode.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

// Each test records shapes in a DrawNode, renders it through the fixture's draw, and compares
// single pixels of the Picture with expected colours, kBlack being the empty background. Sample
// points sit just inside and just outside an edge, so a shape that is too large, too small or
// badly placed fails. The later tests render one node repeatedly to check tinting, retention and
// batching, and the last needs only the quad count.
const Color4B kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

class DrawNodeTest : public GLTest {};

TEST_F(DrawNodeTest, SegmentHasRoundCapsAndItsWidth) {
    DrawNode* d = DrawNode::create();
    const Vec2 a{300, 300}, b{500, 400};
    const float r = 27;
    d->drawSegment(a, b, r, Color4F{1, 1, 1, 1});
    const Picture p = draw(d);
    rendertest::savePicture(p, "drawnode_segment");

    // dir is the unit vector along the segment and n is perpendicular to it, so sample points can
    // be given in multiples of r for a slanted line.
    const Vec2 dir = (b - a) / (b - a).length(), n{-dir.y, dir.x};
    // Flooring picks the pixel that contains the point.
    const auto at = [&](Vec2 q) { return p.at(int(std::floor(q.x)), int(std::floor(q.y))); };
    struct Case {
        const char* where;
        Vec2 point;
        Color4B expected;
    } cases[] = {
        {"middle", (a + b) / 2, kWhite},
        {"side inside", (a + b) / 2 + n * (r - 2), kWhite},
        {"side outside", (a + b) / 2 + n * (r + 2), kBlack},
        {"cap tip inside", b + dir * (r - 2), kWhite},
        {"cap tip outside", b + dir * (r + 2), kBlack},
        {"start cap inside", a - dir * (r - 2), kWhite},
        {"round corner inside", b + (dir + n) * (r * 0.6f), kWhite},
        {"square corner is outside", b + (dir + n) * (r * 0.78f), kBlack},
    };
    // The two corner cases tell a round cap from a square one. dir + n has length 1.414, so 0.6
    // lands about 22.9 pixels from b, inside r = 27, while 0.78 lands about 29.8 away. A square
    // cap would still cover that second point.
    for (const Case& c : cases)
        EXPECT_TRUE(rendertest::near(at(c.point), c.expected))
            << c.where << " " << rendertest::str(at(c.point));
}

TEST_F(DrawNodeTest, ShapesCoverTheirAreas) {
    DrawNode* d = DrawNode::create();
    d->drawDot({100, 100}, 20, Color4F{1, 0, 0, 1});
    d->drawSolidRect({200, 80}, {260, 120}, Color4F{0, 1, 0, 1});
    d->drawRect({300.5f, 80.5f}, {360.5f, 120.5f}, Color4F{0, 0, 1, 1});  // lines centred on pixel centres
    d->drawTriangle({400, 80}, {460, 80}, {400, 140}, Color4F{1, 1, 0, 1});
    const Vec2 hexagon[] = {{520, 100}, {540, 80}, {570, 80}, {590, 100}, {570, 120}, {540, 120}};
    d->drawSolidPoly(hexagon, 6, Color4F{1, 0, 1, 1});
    const Picture p = draw(d);
    rendertest::savePicture(p, "drawnode_shapes");
    // The black samples lie within the bounding boxes of their shapes, so a filled box would fail.
    // For the dot, (115, 115) is about 21.2 from the centre with radius 20; for the hexagon, 523 +
    // 83 = 606 falls short of the cut edge x + y = 620.
    struct Case {
        const char* where;
        int x, y;
        Color4B expected;
    } cases[] = {
        {"dot centre", 100, 100, {255, 0, 0, 255}},
        {"dot rim inside", 117, 100, {255, 0, 0, 255}},
        {"dot outside", 115, 115, kBlack},
        {"solid rect", 230, 100, {0, 255, 0, 255}},
        {"outline edge", 300, 100, {0, 0, 255, 255}},
        {"outline hollow", 330, 100, kBlack},
        {"triangle", 410, 90, {255, 255, 0, 255}},
        {"beyond hypotenuse", 450, 130, kBlack},
        {"hexagon", 555, 100, {255, 0, 255, 255}},
        {"hexagon corner cut", 523, 83, kBlack},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rendertest::near(p.at(c.x, c.y), c.expected))
            << c.where << " " << rendertest::str(p.at(c.x, c.y));
}

TEST_F(DrawNodeTest, NodeOpacityAndColourTintTheShapes) {
    DrawNode* d = DrawNode::create();
    d->drawSolidRect({0, 0}, {50, 50}, Color4F{1, 1, 1, 1});
    d->drawSolidRect({60, 0}, {110, 50}, Color4F{1, 1, 1, 0.5f});
    d->setOpacity(128);
    d->setColor({255, 0, 0});
    Picture p = draw(d);
    EXPECT_TRUE(rendertest::near(p.at(25, 25), {128, 0, 0, 255}, 2)) << rendertest::str(p.at(25, 25));
    // Shape alpha and node opacity multiply: 0.5 * 128 / 255 is about 0.25, which leaves red at 64
    // over black. The tolerance of 2 absorbs rounding.
    EXPECT_TRUE(rendertest::near(p.at(85, 25), {64, 0, 0, 255}, 2)) << rendertest::str(p.at(85, 25));
    d->setOpacity(255);
    d->setColor({255, 255, 255});
    // The same stored shapes must come back white, so the tint may not be written into them for
    // good.
    p = draw(d);
    EXPECT_TRUE(rendertest::near(p.at(25, 25), kWhite));
}

TEST_F(DrawNodeTest, ShapesStayUntilClearedAndBatchAsOne) {
    DrawNode* d = DrawNode::create();
    for (int i = 0; i < 100; ++i)
        d->drawSegment({10.f + i * 9, 300}, {10.f + i * 9, 400}, 3, Color4F{1, 1, 1, 1});
    const size_t quads = d->getQuadCount();
    EXPECT_GT(quads, 100u);
    for (int frame = 0; frame < 3; ++frame) {
        const Picture p = draw(d);
        EXPECT_EQ(renderer().getFrameStats().drawCalls, 1);
        EXPECT_EQ(size_t(renderer().getFrameStats().quads), quads);
        EXPECT_TRUE(rendertest::near(p.at(10, 350), kWhite));
    }
    d->clear();
    EXPECT_EQ(d->getQuadCount(), 0u);
    EXPECT_TRUE(rendertest::near(draw(d).at(10, 350), kBlack));
    // The statistics describe the latest frame, so this must follow the draw above.
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 0);
}

TEST(DrawNodeShapes, DegenerateInputDrawsNothingOrADot) {
    DrawNode* d = DrawNode::create();
    // Zero length and zero radius leave nothing to cover; the same points with radius 10 below do
    // make quads.
    d->drawSegment({5, 5}, {5, 5}, 0, Color4F{});
    d->drawDot({0, 0}, -1, Color4F{});
    d->drawSolidPoly(nullptr, 5, Color4F{});
    const Vec2 two[] = {{0, 0}, {1, 1}};
    d->drawSolidPoly(two, 2, Color4F{});
    d->drawLine({3, 3}, {3, 3}, Color4F{});
    EXPECT_EQ(d->getQuadCount(), 0u);
    d->drawSegment({5, 5}, {5, 5}, 10, Color4F{});  // a tap: a dot
    EXPECT_GT(d->getQuadCount(), 0u);
    Director::getInstance()->reset();
}

}  // namespace
