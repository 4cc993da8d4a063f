// What a frame leaves out: each scene is drawn with the cull pass and without
// it, and the two pictures must be the same (within a level of rounding where
// a dimming layer is folded into the colours below it) while the culled frame
// covers fewer pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/RectPieces.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scale9Sprite.h"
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

/// A w x h opaque picture of colour c with wholly transparent windows.
Texture2D* windowed(int w, int h, Color4B c, std::initializer_list<Rect> windows) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Vec2 centre{x + 0.5f, y + 0.5f};
            if (std::any_of(windows.begin(), windows.end(),
                            [&](const Rect& r) { return r.containsPoint(centre); }))
                continue;
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture2D::createFromPixels(w, h, px.data());
}

/// What a texture's grid of cells wholly covers of the pixels from to to (which start and end on no edge of
/// it), less a texel each side that filtering reaches past.
double cellSpan(int from, int to) {
    constexpr int k = Texture2D::kOpaqueCell;
    return (to / k) * k - (from + k - 1) / k * k - 2;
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
        {"a background drawn around two opaque panels above it",
         [] {
             Scene* s = Scene::create();
             s->addChild(at(picture(1024, 614, {0, 90, 0, 255}), 512, 307));
             s->addChild(at(picture(300, 200, {200, 200, 40, 255}), 250, 200));
             s->addChild(at(picture(300, 200, {40, 200, 200, 255}), 750, 420));
             return s;
         },
         1.0001, 0},
        {"a background drawn around a picture turned on its sheet",
         [] {
             // Upright 200 x 300, lying 300 x 200 on its texture with a transparent 10 px rim: its opaque
             // cells stand as wide as they lie high.
             Scene* s = Scene::create();
             s->addChild(at(picture(1024, 614, {0, 90, 0, 255}), 512, 307));
             Texture2D* sheet = picture(300, 200, {200, 200, 40, 255}, 10);
             Sprite* turned = Sprite::createWithSpriteFrame(
                 SpriteFrame::create(sheet, {0, 0, 200, 300}, true, {0, 0}, {200, 300}));
             turned->setPosition(400, 300);
             s->addChild(turned);
             return s;
         },
         1.0 + (200.0 * 300 - cellSpan(10, 190) * cellSpan(10, 290)) / (1024 * 614) + 0.0001, 0},
        {"a background drawn around the opaque middle of a nine-slice panel stretched above it",
         [] {
             // 96 px with a transparent 8 px rim, stretched to 500 x 300: its caps keep their size, so its
             // opaque cells grow by the stretch.
             Scene* s = Scene::create();
             s->addChild(at(picture(1024, 614, {0, 90, 0, 255}), 512, 307));
             Texture2D* rim = picture(96, 96, {200, 200, 40, 255}, 8);
             Scale9Sprite* panel =
                 Scale9Sprite::createWithSpriteFrame(SpriteFrame::create(rim, {0, 0, 96, 96}));
             panel->setContentSize({500, 300});
             panel->setPosition(512, 307);
             s->addChild(panel);
             return s;
         },
         1.0 + (500.0 * 300 - (404 + cellSpan(8, 88)) * (204 + cellSpan(8, 88))) / (1024 * 614) + 0.0001, 0},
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

TEST(CutHoles, PiecesCoverTheRectangleLessTheHolesOnce) {
    struct Case {
        const char* name;
        std::vector<Rect> holes;
        size_t capacity;
        size_t holesApplied;  // the first ones; the rest find no room
        size_t pieces;
    };
    const Case cases[] = {
        {"a hole in the middle", {{30, 20, 40, 20}}, 8, 1, 4},
        {"a hole over a corner and beyond", {{-10, -10, 30, 30}}, 8, 1, 2},
        {"a hole over everything", {{-1, -1, 200, 200}}, 8, 1, 0},
        {"a hole outside", {{200, 200, 10, 10}}, 8, 1, 1},
        {"two holes that overlap", {{10, 10, 50, 30}, {40, 20, 50, 30}}, 16, 2, 7},
        {"no room for the second", {{10, 10, 20, 20}, {60, 30, 20, 20}}, 4, 1, 4},
    };
    const Rect whole{0, 0, 100, 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> pieces(c.capacity);
        pieces[0] = whole;
        const size_t n = cutHoles(pieces.data(), 1, c.capacity, c.holes.data(), c.holes.size());
        EXPECT_EQ(n, c.pieces);
        for (float y = 0.5f; y < whole.getMaxY(); y += 1)
            for (float x = 0.5f; x < whole.getMaxX(); x += 1) {
                const Vec2 p{x, y};
                const bool holed = std::any_of(c.holes.begin(), c.holes.begin() + long(c.holesApplied),
                                               [&](const Rect& h) { return h.containsPoint(p); });
                const long covering = std::count_if(pieces.begin(), pieces.begin() + long(n),
                                                    [&](const Rect& r) { return r.containsPoint(p); });
                ASSERT_EQ(covering, holed ? 0 : 1) << x << ", " << y;
            }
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

TEST_F(CullTest, AFrameIsDrawnAroundItsTransparentWindows) {
    struct Case {
        const char* name;
        RefPtr<Texture2D> texture;
        double savedAtLeast;  // pixels of its quad not drawn
        int quadsAtMost;
    };
    const Case cases[] = {
        // The 480 x 280 middle less a texel of filtering on each side.
        {"one window", picture(600, 400, {40, 40, 200, 255}, 40, true), 480.0 * 280, 4},
        {"two windows side by side",
         windowed(600, 300, {40, 40, 200, 255}, {{20, 20, 270, 260}, {300, 20, 280, 260}}),
         (cellSpan(20, 290) + cellSpan(300, 580)) * cellSpan(20, 280), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* whole = Scene::create();
        auto* quad = createAutoreleased<WholeQuad>();
        quad->sprite = at(c.texture.get(), 512, 307);
        whole->addChild(quad);
        const Drawn all = frame(whole, true);
        Scene* framed = Scene::create();
        framed->addChild(at(c.texture.get(), 512, 307));
        const Drawn around = frame(framed, true);
        const double quadArea = double(c.texture->getPixelsWide()) * c.texture->getPixelsHigh();
        EXPECT_EQ(apart(all.picture, around.picture, 0), 0);
        EXPECT_NEAR(all.screenfuls, quadArea / (1024 * 614), 1e-4);
        EXPECT_LE(around.screenfuls, (quadArea - c.savedAtLeast) / (1024 * 614) + 1e-6);
        EXPECT_LE(around.quads, c.quadsAtMost);
    }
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
