// Render textures: a canvas that keeps what was drawn into it. The sketch
// case: a cover drawn into a screen-sized canvas over a picture, then a
// round-capped segment drawn with the clearing blend, shows the picture
// exactly inside the band and the cover everywhere else. A headless host's
// renderer is made by the first canvas that draws, not before.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"
#include "engine/tests/support/render_pictures.h"

using namespace engine;
using rendertest::distanceToSegment;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

/// The sketch arrangement: picture at z 0, a canvas of the visible size at the centre at z 1 holding the
/// cover.
struct Sketch {
    // Plain pointers that own nothing: the picture and the canvas are kept by the scene as its
    // children.
    Scene* scene;
    RenderTexture* canvas;
    Sprite* picture;
};

// The canvas is 1024 x 614 and centred at (512, 307), so its own coordinates match the scene's.
// The same centre therefore puts the cover exactly over the picture, and wipe() can be given scene
// points.
Sketch makeSketch(const Vec2& center) {
    Sketch s;
    s.scene = Scene::create();
    s.picture = Sprite::createWithTexture(rendertest::gradientTexture(400, 300));
    s.picture->setPosition(center);
    s.scene->addChild(s.picture, 0);
    s.canvas = RenderTexture::create(1024, 614);
    s.canvas->setPosition(512, 307);
    s.scene->addChild(s.canvas, 1);
    Sprite* cover = Sprite::createWithTexture(rendertest::solidTexture({30, 60, 200, 255}, 400, 300));
    cover->setPosition(center);
    // What is drawn between begin() and end() goes into the canvas. The cover is never added to
    // the scene; only its pixels stay behind.
    s.canvas->begin();
    s.canvas->renderNode(cover);
    s.canvas->end();
    return s;
}

// Rubs a round-capped band out of the canvas. The erase blend uses only the brush's alpha, here 1,
// so its red never shows. Equal end points leave just the caps, which make a disc.
void wipe(RenderTexture* canvas, Vec2 from, Vec2 to, float radius) {
    DrawNode* brush = DrawNode::create();
    brush->drawSegment(from, to, radius, Color4F{1, 0, 0, 1});
    brush->setBlendFunc(BlendFunc::erase());
    // begin() and not beginWithClear(), since the cover drawn earlier has to survive outside the
    // band.
    canvas->begin();
    canvas->renderNode(brush);
    canvas->end();
}

class RenderTextureTest : public GLTest {};

TEST_F(RenderTextureTest, ClearingSegmentRevealsThePictureExactlyInsideTheBand) {
    const Vec2 center{512, 307};
    // The picture alone, for reference.
    Sprite* alone = Sprite::createWithTexture(rendertest::gradientTexture(400, 300));
    alone->setPosition(center);
    // Drawn at the same place as in the sketch, so the two pictures can be compared pixel by
    // pixel.
    const Picture reference = draw(alone);

    Sketch s = makeSketch(center);
    const Vec2 a{400, 280}, b{620, 360};
    const float radius = 27;
    wipe(s.canvas, a, b, radius);
    gl().renderScene(s.scene);
    const Picture p{gl().getWidth(), gl().getHeight(), gl().readPixels()};
    rendertest::savePicture(p, "rendertexture_sketch_band");

    int inside = 0, outside = 0;
    // The picture covers 312 to 712 by 157 to 457. The scan stays inside that, so each sample has
    // both picture and cover under it.
    for (int y = 160; y < 454; y += 3)
        for (int x = 315; x < 710; x += 3) {
            // Half a pixel is added to measure from the pixel's centre.
            const float d = distanceToSegment({x + 0.5f, y + 0.5f}, a, b);
            // Pixels within 1.5 of the band's edge are not judged, as they may be partly covered.
            // With radius 27, those nearer than 25.5 must show the picture and those farther than
            // 28.5 the cover.
            if (d < radius - 1.5f) {
                ++inside;
                ASSERT_EQ(rendertest::str(p.at(x, y)), rendertest::str(reference.at(x, y))) << x << "," << y;
            } else if (d > radius + 1.5f) {
                ++outside;
                ASSERT_TRUE(rendertest::near(p.at(x, y), {30, 60, 200, 255}, 1))
                    << x << "," << y << " " << rendertest::str(p.at(x, y));
            }
        }
    // Guards against a loop that judged next to nothing. This band gives roughly 1550 samples
    // inside and 11000 outside.
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 5000);
}

TEST_F(RenderTextureTest, CanvasKeepsItsContentAcrossFramesUntilCleared) {
    Sketch s = makeSketch({512, 307});
    wipe(s.canvas, {500, 300}, {500, 300}, 27);  // a tap: one disc
    // The canvas is not drawn into between frames, so showing it must neither clear nor change it.
    // The second sample is 60 from the tap, well outside its radius of 27.
    for (int frame = 0; frame < 3; ++frame) {
        gl().renderScene(s.scene);
        const Picture p{gl().getWidth(), gl().getHeight(), gl().readPixels()};
        EXPECT_FALSE(rendertest::near(p.at(500, 300), {30, 60, 200, 255}, 1)) << "frame " << frame;
        EXPECT_TRUE(rendertest::near(p.at(560, 300), {30, 60, 200, 255}, 1)) << "frame " << frame;
    }
    // Clearing the whole canvas shows the whole picture.
    s.canvas->clear(0, 0, 0, 0);
    // A second sprite on the same texture, because the first already belongs to the sketch's
    // scene.
    Sprite* alone = Sprite::createWithTexture(s.picture->getTexture());
    alone->setPosition(512, 307);
    const Picture reference = draw(alone);
    gl().renderScene(s.scene);
    const Picture p{gl().getWidth(), gl().getHeight(), gl().readPixels()};
    // All three points were still under the cover before the clear.
    for (Vec2 q : {Vec2{560, 300}, Vec2{340, 180}, Vec2{690, 440}})
        EXPECT_EQ(rendertest::str(p.at(int(q.x), int(q.y))),
                  rendertest::str(reference.at(int(q.x), int(q.y))));
}

TEST_F(RenderTextureTest, CanvasPixelsReadBackTopFirstAndPremultiplied) {
    RenderTexture* rt = RenderTexture::create(40, 20);
    // White at half alpha is stored premultiplied, so red reads about 128, the same as alpha;
    // straight colour would read 255.
    rt->beginWithClear(1, 1, 1, 0.5f);
    DrawNode* dot = DrawNode::create();
    dot->drawSolidRect({0, 0}, {40, 5}, Color4F{0, 0, 1, 1});  // bottom five rows
    rt->renderNode(dot);
    rt->end();
    const std::vector<uint8_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), size_t(40 * 20 * 4));
    // Row 2 from the top lies in the cleared part. Row 18 is among the last five rows, 15 to 19,
    // where the blue rectangle is.
    const uint8_t* top = &px[(2 * 40 + 10) * 4];
    const uint8_t* bottom = &px[(18 * 40 + 10) * 4];
    EXPECT_NEAR(top[0], 128, 1);
    EXPECT_NEAR(top[3], 128, 1);
    EXPECT_EQ(bottom[2], 255);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_TRUE(rt->saveToFile(rendertest::outputPath("rendertexture_small")));
}

TEST_F(RenderTextureTest, NestedCanvasesReturnToTheOuterTarget) {
    RenderTexture* outer = RenderTexture::create(20, 20);
    RenderTexture* inner = RenderTexture::create(10, 10);
    outer->beginWithClear(1, 0, 0, 1);
    inner->beginWithClear(0, 1, 0, 1);
    // Ending the inner canvas must make the outer one the target again. Otherwise the blue below
    // would miss it and its left half would stay red.
    inner->end();
    DrawNode* d = DrawNode::create();
    d->drawSolidRect({0, 0}, {10, 20}, Color4F{0, 0, 1, 1});  // left half blue
    outer->renderNode(d);
    outer->end();
    const std::vector<uint8_t> o = outer->readPixels(), i = inner->readPixels();
    ASSERT_FALSE(o.empty());
    ASSERT_FALSE(i.empty());
    EXPECT_EQ(o[(5 * 20 + 15) * 4 + 0], 255);  // right half still red
    EXPECT_EQ(o[(5 * 20 + 5) * 4 + 2], 255);   // left half blue
    // Still green, so the blue went to the outer canvas only.
    EXPECT_EQ(i[(5 * 10 + 5) * 4 + 1], 255);
}

TEST(RenderTextureHeadless, KeepsSizesAndIgnoresDrawing) {
    // These checks are about having no renderer, so they mean nothing once one is live in the
    // process.
    if (Renderer::getCurrent()) GTEST_SKIP() << "a GL renderer is live in this process";
    RenderTexture* rt = RenderTexture::create(1024, 614);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getContentSize(), Size(1024, 614));
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getSprite()->getContentSize(), Size(1024, 614));
    rt->begin();
    rt->renderNode(DrawNode::create());
    rt->clear(0, 0, 0, 0);
    rt->end();
    EXPECT_TRUE(rt->readPixels().empty());
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    Director::getInstance()->reset();
}

TEST(RenderTextureHeadless, TheFirstCanvasThatDrawsMakesTheRenderer) {
    if (Renderer::getCurrent()) GTEST_SKIP() << "a GL renderer is live in this process";
    std::unique_ptr<OffscreenContext> gl;
    int made = 0;
    // The callback refers to locals of this test, so both ways out after this point unset it
    // before those locals are gone. The renderer it returns belongs to the context held in gl.
    Renderer::setMakeOnDemand([&]() -> Renderer* {
        ++made;
        gl = OffscreenContext::create(64, 64);
        return gl ? &gl->getRenderer() : nullptr;
    });
    RenderTexture* first = RenderTexture::create(8, 8);
    RenderTexture* second = RenderTexture::create(8, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(made, 0) << "a canvas that is only made needs no GL";
    EXPECT_TRUE(first->readPixels().empty());
    EXPECT_EQ(made, 0) << "nor does reading one that never drew";
    first->clear(1, 0, 0, 1);
    // The callback has run even if no context could be opened, so the count is checked before the
    // skip.
    EXPECT_EQ(made, 1);
    if (!gl) {
        Renderer::setMakeOnDemand(nullptr);
        GTEST_SKIP() << "no EGL display could be opened for offscreen GL";
    }
    second->clear(0, 0, 1, 1);
    EXPECT_EQ(made, 1) << "one renderer for every canvas after it";
    // Reading both after both clears shows that each canvas has its own pixels, though they share
    // one renderer.
    const std::vector<uint8_t> red = first->readPixels(), blue = second->readPixels();
    ASSERT_EQ(red.size(), 8u * 8 * 4);
    ASSERT_EQ(blue.size(), 8u * 8 * 4);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    Renderer::setMakeOnDemand(nullptr);
    Director::getInstance()->reset();  // the canvases go before their context
    gl.reset();
    EXPECT_EQ(Renderer::getCurrent(), nullptr);
}

}  // namespace
