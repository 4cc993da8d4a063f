// The texture cache: names resolved through the file search roots, decoded
// once, premultiplied pixels, unused textures dropped, bad files named.

#include <gtest/gtest.h>

#include "engine/assets/TextureCache.h"
#include "engine/render/ImageWriter.h"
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

// Without a window nothing may ever draw a picture: it is sized from its header and decoded (and
// premultiplied) at its first use; a window decodes it as it loads. Both give the same pixels.
TEST_F(TextureTest, PicturesAreDecodedAtTheirFirstUseUnlessAWindowDrawsThem) {
    auto& cache = TextureCache::getInstance();
    std::vector<uint8_t> decodedLater;
    for (const bool onLoad : {false, true}) {
        SCOPED_TRACE(onLoad ? "decoded on load" : "decoded at first use");
        Texture2D::setDecodeOnLoad(onLoad);
        cache.removeAllTextures();
        Texture2D* t = cache.addImage("sprites/sheet.png");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPixelsWide(), 64);
        EXPECT_EQ(t->getPixelsHigh(), 64);
        EXPECT_EQ(t->isDecoded(), onLoad);
        const std::vector<uint8_t> px = t->getPixels();
        EXPECT_TRUE(t->isDecoded());
        ASSERT_EQ(px.size(), 64u * 64 * 4);
        if (onLoad) {
            EXPECT_EQ(px, decodedLater);
        } else {
            decodedLater = px;
        }
    }
    Texture2D::setDecodeOnLoad(false);

    // A picture whose header is whole but whose data is cut short loads at its size and, at its first
    // use, has no pixels (it draws nothing) and one log line naming it.
    const std::vector<unsigned char> whole =
        FileUtils::getInstance().getDataFromFile(FileUtils::getInstance().fullPathForFilename("sprites/sheet.png"));
    ASSERT_GT(whole.size(), 100u);
    logs.clear();
    RefPtr<Texture2D> cut = Texture2D::createFromMemory(whole.data(), 60, "cut.png");
    ASSERT_NE(cut.get(), nullptr);
    EXPECT_EQ(cut->getPixelsWide(), 64);
    EXPECT_TRUE(logs.empty()) << allLogs();
    EXPECT_TRUE(cut->getPixels().empty());
    EXPECT_TRUE(cut->getPixels().empty());
    EXPECT_EQ(logsMentioning({"cannot decode", "cut.png"}), 1) << allLogs();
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

// A picture is refused from its header when it is larger than a texture may be: decoding first would take
// its whole size in memory (1 GB for the 32 KB huge.png) before anything could say no.
TEST_F(TextureTest, PicturesLargerThanATextureAreRefusedFromTheirHeader) {
    const std::string dir = FileUtils::getInstance().getWritablePath();
    struct Case {
        std::string file;
        int width, height;  // 0: a committed fixture
        bool loads;
    };
    const Case cases[] = {
        {"hostile/huge.png", 0, 0, false},
        {dir + "wide.png", 4097, 1, false},
        {dir + "tall.png", 1, 4097, false},
        {dir + "widest.png", 4096, 2, true},
    };
    ASSERT_EQ(Texture2D::getMaxSide(), 4096) << "headless, no window has set another figure";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.width > 0) {
            const std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4, 200);
            ASSERT_TRUE(writePng(c.file, c.width, c.height, pixels.data(), false));
        }
        logs.clear();
        Texture2D* t = TextureCache::getInstance().addImage(c.file);
        EXPECT_EQ(t != nullptr, c.loads) << allLogs();
        if (c.loads) {
            EXPECT_TRUE(logs.empty()) << allLogs();
        } else {
            EXPECT_EQ(logsMentioning({"more than the 4096 pixels a side"}), 1) << allLogs();
        }
    }
}
