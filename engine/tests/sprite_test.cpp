// Sprites: content size and quad of trimmed, rotated and flipped frames,
// colour, creation from files, textures and frames, and bad names.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/sprites_fixture.h"

using namespace engine;
using engine::testing::expectVertex;
using engine::testing::SpritesFixture;

namespace {
constexpr float kTex = 64;
}

class SpriteTest : public SpritesFixture {
protected:
    void SetUp() override {
        SpritesFixture::SetUp();
        ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    }
};

// The trimmed 28 x 26 picture sits inside its 32 x 32 original where the offset {2,-2} puts it:
// bottom-left at ((32-28)/2 + 2, (32-26)/2 - 2) = (4, 1).
// A picture or frame that cannot be had gives an empty sprite in its place, after one log line from its
// loader: it shows nothing, takes no room, and a scene can go on using it.
TEST_F(SpriteTest, WhatCannotBeLoadedLeavesAnEmptySpriteInItsPlace) {
    const struct {
        const char* what;
        std::function<Sprite*()> make;
    } cases[] = {
        {"missing picture", [] { return Sprite::create("sprites/missing.png"); }},
        {"missing picture, a rectangle of it", [] { return Sprite::create("sprites/missing.png", Rect(0, 0, 4, 4)); }},
        {"unknown frame", [] { return Sprite::createWithSpriteFrameName("no_such_frame.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        Sprite* sprite = Sprite::orEmpty(c.make());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
        EXPECT_EQ(logs.size(), 1u) << allLogs();
    }
    Sprite* real = Sprite::create("sprites/sheet.png");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(Sprite::orEmpty(real), real);
}

TEST_F(SpriteTest, TrimmedFrameContentSizeAndQuad) {
    Sprite* s = Sprite::createWithSpriteFrameName("hero.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(32, 32));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    const Quad& q = s->getQuad();
    const float u1 = 10 / kTex, v1 = 12 / kTex, u2 = 38 / kTex, v2 = 38 / kTex;
    expectVertex(q.bl, 4, 1, u1, v2, "bl");
    expectVertex(q.br, 32, 1, u2, v2, "br");
    expectVertex(q.tl, 4, 27, u1, v1, "tl");
    expectVertex(q.tr, 32, 27, u2, v1, "tr");

    // Flipped left-right, the picture mirrors inside the box: the offset turns to -2 and the UVs swap sides.
    s->setFlippedX(true);
    const Quad& f = s->getQuad();
    expectVertex(f.bl, 0, 1, u2, v2, "flipped bl");
    expectVertex(f.br, 28, 1, u1, v2, "flipped br");
    expectVertex(f.tl, 0, 27, u2, v1, "flipped tl");
    expectVertex(f.tr, 28, 27, u1, v1, "flipped tr");

    s->setFlippedX(false);
    s->setFlippedY(true);
    const Quad& g = s->getQuad();
    expectVertex(g.bl, 4, 5, u1, v1, "flipped-y bl");
    expectVertex(g.tr, 32, 31, u2, v2, "flipped-y tr");
}

TEST_F(SpriteTest, RotatedFrameQuadShowsThePictureUpright) {
    Sprite* s = Sprite::createWithSpriteFrameName("rot.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(20, 12));
    const float u1 = 40 / kTex, v1 = 2 / kTex, u2 = 52 / kTex, v2 = 22 / kTex;
    const Quad& q = s->getQuad();
    expectVertex(q.tl, 0, 12, u2, v1, "tl");
    expectVertex(q.tr, 20, 12, u2, v2, "tr");
    expectVertex(q.br, 20, 0, u1, v2, "br");
    expectVertex(q.bl, 0, 0, u1, v1, "bl");
}

TEST_F(SpriteTest, ColourIsDisplayedColourTimesOpacityPremultiplied) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    scene->addChild(parent);
    Sprite* s = Sprite::createWithSpriteFrameName("hero.png");
    parent->addChild(s);
    s->setColor({200, 100, 50});
    s->setOpacity(128);
    QuadVertex v = s->getQuad().tr;
    EXPECT_EQ(v.r, 100);  // 200 * 128 / 255, rounded
    EXPECT_EQ(v.g, 50);
    EXPECT_EQ(v.b, 25);
    EXPECT_EQ(v.a, 128);
    // A cascading parent's fade reaches the quad without touching the sprite.
    parent->setOpacity(0);
    v = s->getQuad().bl;
    EXPECT_EQ(v.a, 0);
    EXPECT_EQ(v.r, 0);
}

// The quad is read between changes, as frames do: a tint after the shape, a shape after a tint, a flip after
// a fade all show both in the quad.
TEST_F(SpriteTest, ColourAndShapeChangesInEitherOrderBothReachTheQuad) {
    struct Case {
        const char* name;
        std::function<void(Sprite*)> first, second;
        float trX, trU;  // the top-right corner's x and u afterwards
        uint8_t r, a;    // its premultiplied red and alpha
    } cases[] = {
        {"tint after the shape", [](Sprite* s) { s->setTextureRect(Rect(32, 0, 16, 8)); },
         [](Sprite* s) {
             s->setColor({200, 0, 0});
         },
         16, 48 / kTex, 200, 255},
        {"shape after the tint",
         [](Sprite* s) {
             s->setColor({200, 0, 0});
         },
         [](Sprite* s) { s->setTextureRect(Rect(32, 0, 16, 8)); }, 16, 48 / kTex, 200, 255},
        {"flip after a fade", [](Sprite* s) { s->setTextureRect(Rect(32, 0, 16, 8)), s->setOpacity(128); },
         [](Sprite* s) { s->setFlippedX(true); }, 16, 32 / kTex, 128, 128},
        {"fade after a flip", [](Sprite* s) { s->setTextureRect(Rect(32, 0, 16, 8)), s->setFlippedX(true); },
         [](Sprite* s) { s->setOpacity(128); }, 16, 32 / kTex, 128, 128},
    };
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithSpriteFrameName("hero.png");
        ASSERT_NE(s, nullptr);
        s->getQuad();
        c.first(s);
        s->getQuad();
        c.second(s);
        const QuadVertex tr = s->getQuad().tr, bl = s->getQuad().bl;
        EXPECT_FLOAT_EQ(tr.x, c.trX) << c.name;
        EXPECT_FLOAT_EQ(tr.u, c.trU) << c.name;
        EXPECT_EQ(tr.r, c.r) << c.name;
        EXPECT_EQ(tr.a, c.a) << c.name;
        EXPECT_EQ(bl.r, c.r) << c.name << ": every corner";
        EXPECT_EQ(bl.a, c.a) << c.name;
    }
}

TEST_F(SpriteTest, SettingFramesAndRects) {
    Sprite* s = Sprite::createWithSpriteFrameName("hero.png");
    ASSERT_NE(s, nullptr);
    s->setSpriteFrame("rot.png");
    EXPECT_EQ(s->getContentSize(), Size(20, 12));
    EXPECT_TRUE(s->isTextureRectRotated());
    EXPECT_EQ(s->getResourceName(), "rot.png");
    EXPECT_TRUE(s->isFrameDisplayed(SpriteFrameCache::getInstance().findSpriteFrame("rot.png")));
    EXPECT_FLOAT_EQ(s->getQuad().tr.x, 20);

    // An unknown name leaves the sprite as it was and is named once in the log.
    s->setSpriteFrame("ghost.png");
    EXPECT_EQ(s->getResourceName(), "rot.png");
    EXPECT_EQ(logsMentioning({"ghost.png"}), 1);

    // An alias is reported under the name asked for.
    s->setSpriteFrame("hero_alias.png");
    EXPECT_EQ(s->getResourceName(), "hero_alias.png");
    EXPECT_EQ(s->getContentSize(), Size(32, 32));

    // A plain rect of the texture: untrimmed, the content size is the rect's.
    s->setTextureRect(Rect(32, 0, 16, 8));
    EXPECT_EQ(s->getContentSize(), Size(16, 8));
    expectVertex(s->getQuad().bl, 0, 0, 32 / kTex, 8 / kTex, "rect bl");
    expectVertex(s->getQuad().tr, 16, 8, 48 / kTex, 0, "rect tr");
    SpriteFrame* now = s->getSpriteFrame();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getRect(), Rect(32, 0, 16, 8));

    // Clearing the frame empties the sprite.
    s->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_EQ(s->getSpriteFrame(), nullptr);
}

TEST_F(SpriteTest, FromFilesAndTextures) {
    Sprite* whole = Sprite::create("sprites/sheet.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getContentSize(), Size(64, 64));
    EXPECT_EQ(whole->getResourceName(), "sprites/sheet.png");
    expectVertex(whole->getQuad().tl, 0, 64, 0, 0, "whole tl");
    expectVertex(whole->getQuad().br, 64, 0, 1, 1, "whole br");

    // Texture rects are in pixels from the image's top-left, as a scrolling background cuts its halves.
    Sprite* half = Sprite::create("sprites/sheet.png", Rect(32, 0, 32, 64));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getContentSize(), Size(32, 64));
    expectVertex(half->getQuad().bl, 0, 0, 0.5f, 1, "half bl");

    Sprite* fromTexture = Sprite::createWithTexture(whole->getTexture(), Rect(0, 32, 32, 32));
    ASSERT_NE(fromTexture, nullptr);
    EXPECT_EQ(fromTexture->getResourceName(), "sprites/sheet.png");
    EXPECT_EQ(fromTexture->getTexture(), whole->getTexture());

    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->getTexture(), nullptr);
    // Given a texture, an empty sprite shows all of it; a sprite with a rect keeps its rect.
    empty->setTexture(whole->getTexture());
    EXPECT_EQ(empty->getContentSize(), Size(64, 64));
    const std::vector<uint8_t> pixels(128 * 128 * 4, 255);
    Texture2D* other = Texture2D::createFromPixels(128, 128, pixels.data());
    half->setTexture(other);
    EXPECT_EQ(half->getTexture(), other);
    EXPECT_EQ(half->getTextureRect(), Rect(32, 0, 32, 64));
    expectVertex(half->getQuad().bl, 0, 0, 0.25f, 0.5f, "other texture bl");
    EXPECT_TRUE(logs.empty()) << allLogs();
}

TEST_F(SpriteTest, BadNamesGiveNullAndOneLogLine) {
    struct Case {
        const char* what;
        Sprite* (*make)();
        const char* named;
    };
    const Case cases[] = {
        {"missing file", [] { return Sprite::create("sprites/none.png"); }, "sprites/none.png"},
        {"corrupt file", [] { return Sprite::create("sprites/broken/corrupt.png"); }, "corrupt.png"},
        {"missing file rect", [] { return Sprite::create("sprites/none.png", Rect(0, 0, 1, 1)); },
         "none.png"},
        {"unknown frame", [] { return Sprite::createWithSpriteFrameName("nobody.png"); }, "nobody.png"},
        {"null frame", [] { return Sprite::createWithSpriteFrame(nullptr); }, nullptr},
        {"null texture", [] { return Sprite::createWithTexture(nullptr); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        EXPECT_EQ(c.make(), nullptr);
        if (c.named) {
            EXPECT_EQ(logs.size(), 1u) << allLogs();
            EXPECT_EQ(logsMentioning({c.named}), 1) << allLogs();
        }
    }
}

TEST_F(SpriteTest, DumpNamesTypeAndSource) {
    Sprite* s = Sprite::createWithSpriteFrameName("hero.png");
    ASSERT_NE(s, nullptr);
    const std::string dump = dumpNodeTree(s);
    EXPECT_NE(dump.find("\"type\":\"Sprite\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"shows\":\"hero.png\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"size\":[32,32]"), std::string::npos) << dump;
}
