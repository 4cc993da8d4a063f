// The texture cache: names resolved through the file search roots, decoded
// once, premultiplied pixels, unused textures dropped, bad files named.

#include <gtest/gtest.h>

#include "engine/assets/TextureCache.h"
#include "support/sprites_fixture.h"

using namespace engine;
using engine::testing::SpritesFixture;

class TextureTest : public SpritesFixture {};

TEST_F(TextureTest, LoadsThroughSearchRootsOnce) {
    auto& cache = TextureCache::getInstance();
    Texture2D* t = cache.addImage("sprites/sheet.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelsWide(), 64);
    EXPECT_EQ(t->getPixelsHigh(), 64);
    EXPECT_EQ(t->getName(), "sprites/sheet.png");
    EXPECT_EQ(cache.addImage("sprites/sheet.png"), t);
    EXPECT_EQ(cache.getTextureForKey("sprites/sheet.png"), t);
    // First row is the image's top: red on the left, green on the right; blue below.
    const auto& px = t->getPixels();
    auto at = [&](int x, int y) { return &px[size_t(y * 64 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[0], 255);
    EXPECT_EQ(at(40, 0)[1], 255);
    EXPECT_EQ(at(0, 40)[2], 255);
    EXPECT_TRUE(logs.empty()) << allLogs();
}

TEST_F(TextureTest, UnusedTexturesAreDropped) {
    auto& cache = TextureCache::getInstance();
    RefPtr<Texture2D> held = cache.addImage("sprites/sheet.png");
    cache.addImage("sprites/sheet_f0.png");
    Director::getInstance()->step(1.f / 60);  // drains the autorelease pool
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("sprites/sheet.png"), held.get());
    EXPECT_EQ(cache.getTextureForKey("sprites/sheet_f0.png"), nullptr);
}

TEST_F(TextureTest, BadFilesAreNamedOnce) {
    auto& cache = TextureCache::getInstance();
    for (const char* name :
         {"sprites/missing.png", "sprites/broken/corrupt.png", "sprites/broken/empty.plist"}) {
        SCOPED_TRACE(name);
        logs.clear();
        EXPECT_EQ(cache.addImage(name), nullptr);
        EXPECT_EQ(logs.size(), 1u) << allLogs();
        const std::string file = std::string(name).substr(std::string(name).rfind('/') + 1);
        EXPECT_EQ(logsMentioning({file.c_str()}), 1) << allLogs();
    }
    EXPECT_EQ(cache.getTextureCount(), 0u);

    const unsigned char junk[] = {1, 2, 3, 4};
    EXPECT_EQ(Texture2D::createFromMemory(junk, sizeof junk, "junk.bin"), nullptr);
    EXPECT_EQ(Texture2D::createFromMemory(nullptr, 0, "nothing.bin"), nullptr);
    EXPECT_EQ(logsMentioning({"junk.bin"}), 1);
}
