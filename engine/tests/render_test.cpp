// The GL renderer on an offscreen EGL context: batching into few draw calls,
// premultiplied tint and opacity, blend functions, orientation, show-all
// placement, texture re-upload, and render targets.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

/// A w x h texture: top half one colour, bottom half another (straight alpha).
Texture2D* twoBandTexture(int w, int h, Color4B top, Color4B bottom) {
    // The cast makes the whole product size_t, so it is not computed in int. Each texel takes four
    // bytes, in the order red, green, blue, alpha.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Row 0 is the top row. The halving is integer division, so an odd height gives its
            // extra row to the bottom band: h = 5 has rows 0 and 1 on top and rows 2 to 4 below.
            const Color4B c = y < h / 2 ? top : bottom;
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture2D::createFromPixels(w, h, px.data());
}

// With the same colour in both bands the split does not show. The size only matters where a test
// samples near an edge.
Texture2D* solidTexture(Color4B c, int w = 8, int h = 8) {
    return twoBandTexture(w, h, c, c);
}

// The position is the sprite's middle, not its corner, and the covered ranges noted in the tests
// count on that: 160 wide at x 100 covers 20 to 180.
Sprite* spriteAt(Texture2D* t, float x, float y) {
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(x, y);
    return s;
}

class RenderTest : public GLTest {};

// A plain TEST, since the viewport is worked out from sizes alone and needs no GL context. The
// smaller of the two scales wins and the rest is shared evenly: 1280 x 614 allows 1.25 across but
// 1 up, so 1280 - 1024 = 256 is left over, 128 on each side. In the same way 1024 x 1024 leaves
// 410, so 205 below and above.
TEST(RenderViewport, ShowAllKeepsTheDesignAspectWithBars) {
    struct Case {
        int w, h;
        Rect expected;
    } cases[] = {
        {1024, 614, {0, 0, 1024, 614}},    {2048, 1228, {0, 0, 2048, 1228}},
        {1280, 614, {128, 0, 1024, 614}},   // bars left and right
        {1024, 1024, {0, 205, 1024, 614}},  // bars top and bottom
        {512, 307, {0, 0, 512, 307}},
    };
    for (const Case& c : cases) {
        const Rect r = Renderer::showAllViewport({1024, 614}, c.w, c.h);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 0.5f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 0.5f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.size.width, c.expected.size.width, 0.5f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.size.height, c.expected.size.height, 0.5f) << c.w << "x" << c.h;
    }
}

// One call takes more than a shared texture: the blend must match too, and the 2000 quads must fit
// within Renderer::kMaxQuads, because a fuller batch is split.
TEST_F(RenderTest, ManySpritesOfOneTextureAreOneDrawCall) {
    Texture2D* sheet = solidTexture({200, 100, 50, 255});
    Scene* scene = Scene::create();
    for (int i = 0; i < 2000; ++i) scene->addChild(spriteAt(sheet, float(i % 1000), float(i % 600)));
    gl().renderScene(scene);
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 1);
    EXPECT_EQ(renderer().getFrameStats().quads, 2000);
}

TEST_F(RenderTest, BatchesBreakOnlyWhereTextureOrBlendChanges) {
    Texture2D* a = solidTexture({255, 0, 0, 255});
    Texture2D* b = solidTexture({0, 0, 255, 255});
    struct Case {
        const char* name;
        std::vector<int> textures;  // 0 = a, 1 = b, 2 = colour rect, 3 = a with additive blend
        int drawCalls;
        bool transparentClear = false;  // a target whose alpha is not 1 everywhere
    } cases[] = {
        {"two runs", {0, 0, 0, 1, 1, 1}, 2},
        {"alternating", {0, 1, 0, 1}, 4},
        {"colour rects batch together", {2, 2, 2, 2}, 1},
        {"blend change splits", {0, 0, 3, 3, 0}, 3, true},
        {"additive joins on the opaque screen", {0, 0, 3, 3, 0}, 1},
        {"colour rects between sprites", {0, 2, 0}, 2},  // the rect (at 0, 0) overlaps neither sprite
    };
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        for (int k : c.textures) {
            if (k == 2) {
                scene->addChild(LayerColor::create({10, 20, 30, 255}, 10, 10));
            } else {
                Sprite* s = spriteAt(k == 1 ? b : a, 50, 50);
                if (k == 3) s->setBlendFunc(BlendFunc::additive());
                scene->addChild(s);
            }
        }
        if (c.transparentClear)
            gl().renderNode(scene, {0, 0, 0, 0});
        else
            gl().renderScene(scene);
        EXPECT_EQ(renderer().getFrameStats().drawCalls, c.drawCalls) << c.name;
        EXPECT_EQ(renderer().getFrameStats().quads, int(c.textures.size())) << c.name;
    }
}

// A quad whose texture differs from the one before it joins an earlier run of its own texture when nothing
// queued after that run overlaps it; the picture is the one drawn in order. Sprites are 20 x 20 at (x, y).
TEST_F(RenderTest, QuadsJoinAnEarlierRunOnlyPastWhatTheyDoNotOverlap) {
    const Color4B colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
    Texture2D* pages[] = {solidTexture(colours[0], 20, 20), solidTexture(colours[1], 20, 20),
                          solidTexture(colours[2], 20, 20)};
    // Triangles (the indexed path) of texture k: a 20 x 20 square as two of them.
    struct Mesh : Node {
        Texture2D* texture = nullptr;
        void draw(Renderer& r, const AffineTransform& world) override {
            QuadVertex v[4];
            for (int i = 0; i < 4; ++i) v[i] = {float(i % 2 * 20 - 10), float(i / 2 * 20 - 10), 0.5f, 0.5f};
            const uint16_t tri[6] = {0, 1, 2, 2, 1, 3};
            drawTriangles(r, world, texture, v, 4, tri, 6, BlendFunc::alphaPremultiplied());
        }
    };
    struct Item {
        int page;
        float x, y;
        bool mesh = false;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        int drawCalls;
    } cases[] = {
        {"two pages side by side, alternating", {{0, 20, 20}, {1, 60, 20}, {0, 100, 20}, {1, 140, 20}, {0, 180, 20}}, 2},
        // The second red one stays above the blue one; the first red one, apart from the blue one, goes
        // later with it.
        {"a quad over the other page stays above it", {{0, 20, 20}, {1, 60, 20}, {0, 70, 25}}, 2},
        // The third joins the first run; the fourth overlaps the blue one and starts a run after it; the
        // last blue one overlaps nothing drawn after the blue run and joins it; the first red run, apart
        // from both blue ones, goes later into the last.
        {"a joined run stops where a quad overlaps",
         {{0, 20, 20}, {1, 60, 20}, {0, 100, 20}, {0, 65, 25}, {1, 140, 20}}, 2},
        {"a run that overlaps what follows stays before it",
         {{0, 60, 25}, {1, 60, 20}, {0, 100, 20}, {0, 65, 25}, {1, 140, 20}}, 3},
        {"three pages", {{0, 20, 20}, {1, 60, 20}, {2, 100, 20}, {0, 140, 20}, {1, 180, 20}, {2, 220, 20}}, 3},
        {"triangles among quads", {{0, 20, 20}, {1, 60, 20, true}, {0, 100, 20}, {1, 140, 20}, {0, 150, 25, true}}, 2},
        {"the same place alternating", {{0, 50, 50}, {1, 50, 50}, {0, 50, 50}, {1, 50, 50}}, 4},
    };
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        for (const Item& it : c.items) {
            Node* n;
            if (it.mesh) {
                auto* m = createAutoreleased<Mesh>();
                m->texture = pages[it.page];
                n = m;
            } else {
                n = Sprite::createWithTexture(pages[it.page]);
            }
            n->setPosition(it.x, it.y);
            scene->addChild(n);
        }
        const Picture p = draw(scene);
        EXPECT_EQ(renderer().getFrameStats().drawCalls, c.drawCalls) << c.name;
        // Every pixel a few points inside each item shows the last item in the list that covers it.
        for (const Item& it : c.items) {
            for (int dx : {-7, 0, 7}) {
                for (int dy : {-7, 0, 7}) {
                    const float x = it.x + float(dx), y = it.y + float(dy);
                    int top = -1;
                    for (const Item& o : c.items)
                        if (std::abs(o.x - (x + 0.5f)) < 10 && std::abs(o.y - (y + 0.5f)) < 10) top = o.page;
                    EXPECT_TRUE(rendertest::near(p.at(int(x), int(y)), colours[top]))
                        << c.name << " at " << x << "," << y << ": " << rendertest::str(p.at(int(x), int(y)));
                }
            }
        }
    }
}

// Additive quads add their colour to what is under them wherever they are drawn; where the target's alpha
// is not 1 everywhere they add their alpha too.
TEST_F(RenderTest, AdditiveBlendAddsColourOnAnyTarget) {
    // The glow's texel is premultiplied first: 120 * 128 / 255 is about 60 and 60 becomes 30. Over
    // grey 100 that gives 160, 130, 100, and over the bare clear 60, 30, 0. Alpha adds up as well,
    // so the transparent target ends at 128 there, while over the grey it stays at its limit of
    // 255.
    struct Case {
        const char* name;
        Color4F clear;
        Color4B onGrey, onClear;  // under the sprite, over the grey layer and over the bare clear colour
    } cases[] = {
        {"opaque screen", {0, 0, 0, 1}, {160, 130, 100, 255}, {60, 30, 0, 255}},
        {"transparent clear", {0, 0, 0, 0}, {160, 130, 100, 255}, {60, 30, 0, 128}},
    };
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create({100, 100, 100, 255}, 100, 200));          // x 0..100
        Sprite* glow = spriteAt(solidTexture({120, 60, 0, 128}, 160, 40), 100, 100);  // x 20..180
        glow->setBlendFunc(BlendFunc::additive());
        scene->addChild(glow);
        const Picture p = draw(scene, c.clear);
        // At x 50 the glow lies over the grey layer; at x 150 it is past the layer's edge at 100
        // and lies on the clear colour alone.
        EXPECT_TRUE(rendertest::near(p.at(50, 100), c.onGrey))
            << c.name << " " << rendertest::str(p.at(50, 100));
        EXPECT_TRUE(rendertest::near(p.at(150, 100), c.onClear))
            << c.name << " " << rendertest::str(p.at(150, 100));
    }
}

TEST_F(RenderTest, PictureKeepsItsTopUpAndLandsWhereTheNodeIs) {
    Texture2D* t = twoBandTexture(100, 100, {255, 0, 0, 255}, {0, 0, 255, 255});
    Sprite* s = spriteAt(t, 300, 200);  // anchor in the middle: covers 250..350 x 150..250
    Picture p = draw(s);
    rendertest::savePicture(p, "render_orientation");
    // Picture coordinates run upwards like the scene's, so y 240 is in the upper band, 200 to 250,
    // and must be red. An upside-down upload or read-back would swap the two colours. The three
    // black samples lie five pixels outside the left, right and top edges.
    EXPECT_TRUE(rendertest::near(p.at(300, 240), {255, 0, 0, 255})) << rendertest::str(p.at(300, 240));
    EXPECT_TRUE(rendertest::near(p.at(300, 160), {0, 0, 255, 255})) << rendertest::str(p.at(300, 160));
    EXPECT_TRUE(rendertest::near(p.at(245, 200), {0, 0, 0, 255}));
    EXPECT_TRUE(rendertest::near(p.at(355, 200), {0, 0, 0, 255}));
    EXPECT_TRUE(rendertest::near(p.at(300, 255), {0, 0, 0, 255}));
}

// Opacity scales colour along with alpha: 200 * 128 / 255 is about 100. The last case does the
// same with the texel's own alpha: white at 128 must give 128 over black, where colour left
// unmultiplied would give 255.
TEST_F(RenderTest, TintAndOpacityArePremultiplied) {
    struct Case {
        Color3B tint;
        uint8_t opacity;
        Color4B texel;
        Color4B expected;  // over opaque black
    } cases[] = {
        {{255, 255, 255}, 255, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {{255, 255, 255}, 128, {200, 100, 50, 255}, {100, 50, 25, 255}},
        {{255, 0, 255}, 255, {200, 100, 50, 255}, {200, 0, 50, 255}},
        {{255, 255, 255}, 255, {255, 255, 255, 128}, {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        Sprite* s = spriteAt(solidTexture(c.texel), 100, 100);
        s->setColor(c.tint);
        s->setOpacity(c.opacity);
        const Picture p = draw(s);
        EXPECT_TRUE(rendertest::near(p.at(100, 100), c.expected, 3))
            << rendertest::str(p.at(100, 100)) << " expected " << rendertest::str(c.expected);
    }
}

// What is set between frames shows in the next one, whatever the frame before left known of the sprite (its
// world transform, its turn, its colour, that it draws as one plain quad), its quad going into the batch
// after another of the same texture (the batcher's quick way).
TEST_F(RenderTest, WhatChangesBetweenFramesShowsInTheNext) {
    Texture2D* white = solidTexture({255, 255, 255, 255}, 40, 10);
    Texture2D* blue = solidTexture({0, 0, 255, 255}, 40, 10);
    const RefPtr<Node> layer(Node::create());
    layer->addChild(spriteAt(white, 50, 50));
    Sprite* s = spriteAt(white, 200, 200);  // covers 180..220 x 195..205
    layer->addChild(s);
    const Color4B kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kBlue{0, 0, 255, 255};
    struct Step {
        const char* what;
        std::function<void()> change;
        Vec2 a;
        Color4B atA;
        Vec2 b;
        Color4B atB;
    } steps[] = {
        {"as made", [] {}, {215, 200}, kWhite, {200, 210}, kBlack},
        {"moved", [&] { s->setPosition(300, 200); }, {315, 200}, kWhite, {215, 200}, kBlack},
        {"turned", [&] { s->setRotation(90); }, {300, 215}, kWhite, {315, 200}, kBlack},  // 295..305 x 180..220
        {"tinted", [&] { s->setColor({0, 255, 0}); }, {300, 215}, {0, 255, 0, 255}, {315, 200}, kBlack},
        {"another picture",
         [&] {
             s->setColor(Color3B::white());
             s->setTexture(blue);
         },
         {300, 215}, kBlue, {315, 200}, kBlack},
        {"its parent moved", [&] { layer->setPosition(0, 100); }, {300, 315}, kBlue, {300, 215}, kBlack},
        {"emptied", [&] { s->setSpriteFrame(nullptr); }, {300, 315}, kBlack, {50, 150}, kWhite},
        {"a picture again", [&] { s->setTexture(white); }, {300, 315}, kWhite, {315, 300}, kBlack},
        {"faded", [&] { s->setOpacity(128); }, {300, 315}, {128, 128, 128, 255}, {315, 300}, kBlack},
    };
    draw(layer.get());  // the frame before the first step: the sprites are known to draw as plain quads
    for (const Step& step : steps) {
        step.change();
        const Picture p = draw(layer.get());
        EXPECT_TRUE(rendertest::near(p.at(int(step.a.x), int(step.a.y)), step.atA))
            << step.what << ": " << rendertest::str(p.at(int(step.a.x), int(step.a.y)));
        EXPECT_TRUE(rendertest::near(p.at(int(step.b.x), int(step.b.y)), step.atB))
            << step.what << ": " << rendertest::str(p.at(int(step.b.x), int(step.b.y)));
    }
}

// Erasing scales what is already there by one minus the source alpha. The eraser's alpha is 1, so
// colour and alpha both drop to 0 and its green leaves no trace. It covers 100 to 150 both ways,
// so (50, 50) is still plain red.
TEST_F(RenderTest, EraseBlendClearsWhatItCovers) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({255, 0, 0, 255}, 200, 200));
    LayerColor* eraser = LayerColor::create({0, 255, 0, 255}, 50, 50);
    eraser->setPosition(100, 100);
    eraser->setBlendFunc(BlendFunc::erase());
    scene->addChild(eraser);
    const Picture p = draw(scene, {0, 0, 0, 0});
    EXPECT_TRUE(rendertest::near(p.at(125, 125), {0, 0, 0, 0})) << rendertest::str(p.at(125, 125));
    EXPECT_TRUE(rendertest::near(p.at(50, 50), {255, 0, 0, 255}));
}

TEST_F(RenderTest, ChangedPixelsAreUploadedAgain) {
    Texture2D* t = solidTexture({255, 0, 0, 255}, 4, 4);
    Sprite* s = spriteAt(t, 10, 10);
    // The sprite is drawn twice, so the test holds its own reference until the release at the end.
    s->retain();
    EXPECT_TRUE(rendertest::near(draw(s).at(10, 10), {255, 0, 0, 255}));
    std::vector<uint8_t> green(4 * 4 * 4);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = 255, green[i + 3] = 255;
    // The texture object stays the same and only its pixels change. A renderer that went on using
    // its first upload would still show red in the second draw.
    t->updatePixels(green.data());
    EXPECT_TRUE(rendertest::near(draw(s).at(10, 10), {0, 255, 0, 255}));
    s->release();
}

// Batches of quads alone grow past what 16-bit indices reach (on this GLES 3 context), up to kMaxBigQuads.
TEST_F(RenderTest, QuadsBeyondOneBatchAreSplitNotLost) {
    const size_t n = Renderer::kMaxBigQuads + 10;
    std::vector<Quad> quads(n);
    for (Quad& q : quads) {
        q.bl = {0, 0, 0.5f, 0.5f, 255, 255, 255, 255};
        q.br = q.bl, q.tl = q.bl, q.tr = q.bl;
        q.br.x = q.tr.x = 1;
        q.tl.y = q.tr.y = 1;
    }
    struct Drawer : Node {
        std::vector<Quad>* quads;
        void draw(Renderer& r, const AffineTransform& world) override {
            drawQuads(r, world, nullptr, quads->data(), quads->size(), BlendFunc::alphaPremultiplied());
        }
    };
    auto* d = createAutoreleased<Drawer>();
    d->quads = &quads;
    // A quad in the first batch far past what 16-bit indices reach is a red square of its own.
    Quad& last = quads[Renderer::kMaxQuads * 3];
    last.bl = {500, 300, 0.5f, 0.5f, 255, 0, 0, 255};
    last.br = last.bl, last.tl = last.bl, last.tr = last.bl;
    last.br.x = last.tr.x = 510;
    last.tl.y = last.tr.y = 310;
    const Picture p = draw(d);
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 2);
    EXPECT_EQ(renderer().getFrameStats().quads, int(n));
    EXPECT_TRUE(rendertest::near(p.at(505, 305), {255, 0, 0, 255})) << rendertest::str(p.at(505, 305));
}

TEST_F(RenderTest, RenderTargetKeepsWhatWasDrawnAndShowsUpright) {
    RefPtr<Texture2D> target = Texture2D::createRenderTarget(64, 32);
    ASSERT_TRUE(renderer().pushTarget(target));
    renderer().clearTarget({0, 0, 0, 0});
    // Lower half green in the target's own coordinates (y up).
    renderer().drawColorRect(AffineTransform::identity(), {0, 0, 64, 16}, {0, 255, 0, 255},
                             BlendFunc::alphaPremultiplied());
    // From here on drawing goes to the previous target again, which the draw at the end of this
    // test relies on.
    renderer().popTarget();

    const std::vector<uint8_t> px = renderer().readTexturePixels(target);
    ASSERT_EQ(px.size(), size_t(64 * 32 * 4));
    // Read-back rows run from the top while the target's y runs up, so the green at y 0 to 16 is
    // in rows 16 to 31. Row 30 is inside it and row 2 is in the cleared half.
    auto at = [&](int x, int yFromTop) { return &px[(size_t(yFromTop) * 64 + x) * 4]; };
    EXPECT_EQ(at(10, 30)[1], 255);  // bottom rows green
    EXPECT_EQ(at(10, 2)[3], 0);     // top rows transparent

    // Shown through a sprite, the green is at the bottom as drawn.
    Sprite* s = spriteAt(target, 200, 200);  // covers 168..232 x 184..216
    const Picture p = draw(s);
    EXPECT_TRUE(rendertest::near(p.at(200, 190), {0, 255, 0, 255})) << rendertest::str(p.at(200, 190));
    EXPECT_TRUE(rendertest::near(p.at(200, 210), {0, 0, 0, 255})) << rendertest::str(p.at(200, 210));
}

TEST_F(RenderTest, ProgressBarAtFortyPercentFillsFortyPercentFromTheLeft) {
    // A bar filling from the left (midpoint (0, 0), change rate (1, 0)), 200 x 20 at the screen centre.
    ProgressTimer* bar = ProgressTimer::create(spriteAt(solidTexture({255, 255, 255, 255}, 200, 20), 0, 0));
    ASSERT_NE(bar, nullptr);
    bar->setType(ProgressTimer::Type::Bar);
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(40);
    bar->setPosition(512, 307);  // covers 412..612 x 297..317
    const Picture p = draw(bar);
    rendertest::savePicture(p, "render_progress_40");
    // The scan starts 12 pixels before the bar and ends well past its full width, so a shifted or
    // overlong fill shows up. If nothing is lit both values stay -1 and the checks fail.
    int first = -1, last = -1;
    for (int x = 400; x < 630; ++x)
        if (p.at(x, 307).r > 128) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_EQ(first, 412);
    EXPECT_EQ(last, 412 + 80 - 1);  // 40 % of 200
    // The bar spans y 297 to 317, so these two samples sit just inside its bottom edge and just
    // beyond its top edge: the cut must leave the height alone.
    EXPECT_TRUE(rendertest::near(p.at(450, 298), {255, 255, 255, 255}));
    EXPECT_TRUE(rendertest::near(p.at(450, 318), {0, 0, 0, 255}));
}

TEST_F(RenderTest, DrawingWithoutRendererOrTextureIsHarmless) {
    Renderer idle;  // never initialised: every call is a no-op
    idle.drawColorRect(AffineTransform::identity(), {0, 0, 1, 1}, {1, 2, 3, 4},
                       BlendFunc::alphaPremultiplied());
    idle.flush();
    EXPECT_FALSE(idle.pushTarget(nullptr));
    EXPECT_EQ(idle.getPendingStats().drawCalls, 0);
    // 0 is the GL name for no texture.
    EXPECT_EQ(renderer().prepareTexture(nullptr), 0u);
    EXPECT_FALSE(renderer().pushTarget(solidTexture({1, 1, 1, 1})));  // not a render target
}

}  // namespace

TEST_F(RenderTest, NodesShownAtOpacityZeroDrawNothing) {
    struct Case {
        const char* name;
        uint8_t parentOpacity;
        bool cascade;
        int quads;  // of the layer's own rectangle and its child sprite
    };
    const Case cases[] = {
        {"both shown", 255, true, 2},
        {"a transparent layer passing its opacity on hides its child", 0, true, 0},
        {"a transparent layer keeping its opacity to itself still shows its child", 0, false, 1},
    };
    for (const Case& c : cases) {
        LayerColor* layer = LayerColor::create({0, 0, 255, 255}, 100, 100);
        layer->setCascadeOpacityEnabled(c.cascade);
        layer->setOpacity(c.parentOpacity);
        layer->addChild(spriteAt(solidTexture({255, 0, 0, 255}), 50, 50));
        const Picture p = draw(layer);
        EXPECT_EQ(renderer().getFrameStats().quads, c.quads) << c.name;
        EXPECT_TRUE(rendertest::near(p.at(50, 50), c.quads ? Color4B{255, 0, 0, 255} : Color4B{0, 0, 0, 255}))
            << c.name;
    }
}

TEST_F(RenderTest, CoverageCountsThePixelsEachTriangleCoversOnScreen) {
    struct Case {
        const char* name;
        Rect rect;
        float rotation;
        double screenfuls;
    };
    const Case cases[] = {
        {"the whole screen", {0, 0, 1024, 614}, 0, 1.0},
        {"half of it off the left edge", {-512, 0, 1024, 614}, 0, 0.5},
        {"wholly off screen", {1100, 0, 300, 300}, 0, 0.0},
        // A 200 x 200 square turned 45° about its centre stays inside: the same area.
        {"turned", {400, 200, 200, 200}, 45, 40000.0 / (1024 * 614)},
    };
    renderer().setCountCoverage(true);
    for (const Case& c : cases) {
        LayerColor* layer = LayerColor::create({255, 255, 255, 255}, c.rect.size.width, c.rect.size.height);
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setAnchorPoint({0.5f, 0.5f});
        layer->setPosition(c.rect.getMidX(), c.rect.getMidY());
        layer->setRotation(c.rotation);
        draw(layer);
        EXPECT_NEAR(renderer().getFrameStats().screenfuls, c.screenfuls, 1e-4) << c.name;
    }
    renderer().setCountCoverage(false);
    draw(LayerColor::create({255, 255, 255, 255}, 1024, 614));
    EXPECT_EQ(renderer().getFrameStats().screenfuls, 0.0) << "not counted unless asked";
}
