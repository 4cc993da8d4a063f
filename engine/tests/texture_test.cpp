// The texture cache: names resolved through the file search roots, decoded
// once, premultiplied pixels, unused textures dropped, bad files named.

#include <gtest/gtest.h>

#include "engine/assets/PictureCheck.h"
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

namespace {

/// A marker segment: FF, the marker, its length and body.
std::vector<uint8_t> segment(uint8_t marker, const std::vector<uint8_t>& body) {
    const size_t length = body.size() + 2;
    std::vector<uint8_t> out = {0xff, marker, uint8_t(length >> 8), uint8_t(length & 0xff)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

/// A Huffman table segment of one table (class << 4 | number: 0x00 DC 0, 0x10 AC 0) whose sixteen code
/// counts are each count.
std::vector<uint8_t> huffmanTable(uint8_t count, uint8_t table = 0x00) {
    std::vector<uint8_t> body = {table};
    body.insert(body.end(), 16, count);
    body.insert(body.end(), size_t(count) * 16, 0);
    return segment(0xc4, body);
}

/// An 8 x 8 grey JPEG's headers: start, quantisation table, frame (baseline or progressive).
std::vector<uint8_t> jpegHead(uint8_t frameMarker) {
    std::vector<uint8_t> out = {0xff, 0xd8};
    std::vector<uint8_t> quant = {0x00};
    quant.insert(quant.end(), 64, 1);
    for (const auto& s : {segment(0xdb, quant), segment(frameMarker, {8, 0, 8, 0, 8, 1, 1, 0x11, 0})})
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// Found by fuzzing: a JPEG whose Huffman table counts add up to more than 256 codes made the decoder
// write past the end of its tables (in the header, or between the scans of a progressive picture), a
// scan that names a table the file never gave made it read memory it never set, and a PNG chunk that
// claims far more bytes than the file has made it set 2 GB aside. Such a file is refused, with a log line,
// before the decoder sees any of it.
TEST_F(TextureTest, PicturesTheDecoderWouldNotSurviveAreRefusedBeforeItSeesThem) {
    // One component's scan with DC and AC table 0: all coefficients, or the first (DC) alone.
    const std::vector<uint8_t> scan = join({segment(0xda, {1, 1, 0x00, 0, 63, 0}), {0x12, 0x34, 0x00}});
    const std::vector<uint8_t> dcScan = join({segment(0xda, {1, 1, 0x00, 0, 0, 0}), {0x12, 0x34, 0x00}});
    const std::vector<uint8_t> end = {0xff, 0xd9};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fits;
    } cases[] = {
        {"full tables before the frame", join({jpegHead(0xc0), huffmanTable(19), end}), false},
        {"full tables between two scans",
         join({jpegHead(0xc2), huffmanTable(1), dcScan, huffmanTable(255), end}), false},
        {"a scan with an AC table never given", join({jpegHead(0xc0), huffmanTable(1), scan, end}), false},
        {"a sequential scan of the first coefficient alone, its AC table never given",
         join({jpegHead(0xc0), huffmanTable(1), dcScan, end}), false},
        {"a progressive first scan of the DC coefficients alone", join({jpegHead(0xc2), huffmanTable(1), dcScan, end}),
         true},
        {"full tables after fill bytes before the start",
         join({std::vector<uint8_t>(88, 0xff), jpegHead(0xc0), huffmanTable(255), end}), false},
        {"one table of 256 codes", join({jpegHead(0xc0), huffmanTable(16), end}), true},
        {"a PNG chunk of 2 GB in a file of 18 bytes",
         {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0x7f, 0, 0, 0, 'I', 'D', 'A', 'T', 1, 2}, false},
        {"a scan with both its tables given",
         join({jpegHead(0xc0), huffmanTable(1), huffmanTable(1, 0x10), scan, end}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitsTheDecoder(c.bytes.data(), c.bytes.size()), c.fits);
        if (c.fits) continue;
        logs.clear();
        EXPECT_EQ(Texture2D::createFromMemory(c.bytes.data(), c.bytes.size(), "bad.jpg"), nullptr);
        EXPECT_EQ(logsMentioning({"bad.jpg", "the decoder would not survive"}), 1) << allLogs();
        std::string why;
        EXPECT_FALSE(isUsablePicture(std::string(c.bytes.begin(), c.bytes.end()), 1024, &why));
        EXPECT_FALSE(why.empty());
    }
}
