// What a frame leaves out: each scene is drawn with the cull pass and without
// it, and the two pictures must be the same (within a level of rounding where
// a dimming layer is folded into the colours below it) while the culled frame
// covers fewer pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

/// A w x h picture of colour c; border pixels wide around it are transparent, or (hollow) only the border
/// is opaque and the middle transparent.
Texture2D* picture(int w, int h, Color4B c, int border = 0, bool hollow = false) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < border || y < border || x >= w - border || y >= h - border;
            if (edge != hollow) continue;
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture2D::createFromPixels(w, h, px.data());
}

Sprite* at(Texture2D* t, float x, float y) {
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(x, y);
    return s;
}

struct Drawn {
    Picture picture;
    double screenfuls;
    int quads;
};

class CullTest : public GLTest {
protected:
    Drawn frame(Scene* scene, bool culling) {
        renderer().setCulling(culling);
        renderer().setCountCoverage(true);
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(1.f / 60);
        Drawn d{screen(), 0, 0};
        // The same frame again: the pass's findings (a sprite's hole) apply from the frame they are made.
        d.picture = screen();
        d.screenfuls = renderer().getFrameStats().screenfuls;
        d.quads = renderer().getFrameStats().quads;
        renderer().setCountCoverage(false);
        renderer().setCulling(true);
        return d;
    }
};

/// Pixels of a and b apart by more than tolerance in some channel.
int apart(const Picture& a, const Picture& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

TEST_F(CullTest, WhatCannotBeSeenIsLeftOutAndThePictureStaysTheSame) {
    struct Case {
        const char* name;
        std::function<Scene*()> build;
        double culledAtMost;  // screenfuls the culled frame may cover
        int tolerance;        // levels the two pictures may differ by
    };
    const Case cases[] = {
        {"a picture under an opaque one of the whole screen",
         [] {
             Scene* s = Scene::create();
             s->addChild(at(picture(300, 200, {255, 0, 0, 255}), 400, 300));
             Sprite* bg = at(picture(1024, 614, {0, 90, 0, 255}), 512, 307);
             s->addChild(bg);
             return s;
         },
         1.0001, 0},
        {"a picture off the screen",
         [] {
             Scene* s = Scene::create();
             s->addChild(at(picture(200, 200, {255, 0, 0, 255}), 1300, 300));
             return s;
         },
         0.0001, 0},
        {"a background drawn around the opaque middle of a panel above it",
         [] {
             Scene* s = Scene::create();
             s->addChild(at(picture(1024, 614, {0, 90, 0, 255}), 512, 307));
             s->addChild(at(picture(400, 300, {200, 200, 40, 255}, 20), 512, 307));
             return s;
         },
         1.0 + 400.0 * 300 / (1024 * 614) - 300.0 * 200 / (1024 * 614), 0},

        {"a black layer dimming everything below it",
         [] {
             Scene* s = Scene::create();
             s->addChild(at(picture(1024, 614, {200, 120, 60, 255}), 512, 307));
             s->addChild(at(picture(200, 200, {30, 200, 220, 180}), 300, 300));
             s->addChild(LayerColor::create({0, 0, 0, 100}));
             return s;
         },
         1.0 + 200.0 * 200 / (1024 * 614) + 0.0001, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn all = frame(c.build(), false);
        const Drawn culled = frame(c.build(), true);
        EXPECT_EQ(apart(all.picture, culled.picture, c.tolerance), 0);
        EXPECT_LE(culled.screenfuls, c.culledAtMost);
        // Fewer pixels, or (off the screen, where no pixel is drawn either way) fewer quads.
        EXPECT_TRUE(culled.screenfuls < all.screenfuls || culled.quads < all.quads)
            << culled.screenfuls << " of " << all.screenfuls << ", " << culled.quads << " of " << all.quads;
    }
}

/// Draws a sprite's quad as one quad, the way a sprite without a hole would.
struct WholeQuad : Node {
    RefPtr<Sprite> sprite;
    void draw(Renderer& renderer, const AffineTransform& world) override {
        drawQuads(renderer, world * sprite->getNodeToParentTransform(), sprite->getTexture(),
                  &sprite->getQuad(), 1, sprite->getBlendFunc());
    }
};

TEST_F(CullTest, AFrameIsDrawnAroundItsTransparentMiddle) {
    RefPtr<Texture2D> frameTexture = picture(600, 400, {40, 40, 200, 255}, 40, true);
    Scene* whole = Scene::create();
    auto* quad = createAutoreleased<WholeQuad>();
    quad->sprite = at(frameTexture.get(), 512, 307);
    whole->addChild(quad);
    const Drawn all = frame(whole, true);
    Scene* framed = Scene::create();
    framed->addChild(at(frameTexture.get(), 512, 307));
    const Drawn around = frame(framed, true);
    EXPECT_EQ(apart(all.picture, around.picture, 0), 0);
    EXPECT_NEAR(all.screenfuls, 600.0 * 400 / (1024 * 614), 1e-4);
    EXPECT_LE(around.screenfuls, (600.0 * 400 - 480.0 * 280) / (1024 * 614));
    EXPECT_EQ(around.quads, 4);
}

TEST_F(CullTest, OnlyTheTopmostDimmingLayerIsFoldedIn) {
    // A dimming layer, then a second one above it: only the topmost is folded in, and the one below is
    // drawn, darkened like any other quad.
    const auto build = [] {
        Scene* s = Scene::create();
        s->addChild(at(picture(1024, 614, {200, 120, 60, 255}), 512, 307));
        s->addChild(LayerColor::create({0, 0, 0, 60}));
        s->addChild(LayerColor::create({0, 0, 0, 100}));
        return s;
    };
    const Drawn all = frame(build(), false);
    const Drawn culled = frame(build(), true);
    EXPECT_EQ(apart(all.picture, culled.picture, 2), 0);
    EXPECT_NEAR(culled.screenfuls, 2.0, 1e-3);
}

}  // namespace
