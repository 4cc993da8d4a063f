// Atlas loading: both syntaxes, trim, rotated regions and failures.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/TextureCache.h"
#include "engine/base/RefPtr.h"
#include "engine/spine/Atlas.h"
#include "support/spine_test_support.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Loads atlases from test files and from inline text, then checks pages, region fields, texture
// coordinates and the log lines of refused input. Each test first points asset lookup at the test
// data and afterwards drains the autorelease pool, so objects do not carry over. Geometry is
// checked twice: as numbers against the page size, and by reading page pixels at the computed
// corners. Failure tests expect a null atlas and capture the log to see that both the atlas name
// and the cause are given.
class SpineAtlas : public ::testing::Test {
protected:
    void SetUp() override { spinetest::useTestData(TAMIRO_TEST_DATA_DIR); }
    void TearDown() override { AutoreleasePool::current().drain(); }
};

// The colour of the page pixel just inside a region corner (u, v), nudged towards the region's centre.
Color4B pixelNear(const Texture2D& tex, float u, float v, float cu, float cv) {
    // A right or bottom corner lies on the boundary with the next pixel, so it is moved 2% of the
    // way to the centre before rounding down. For "hand" the corner at x 28 becomes 27.88 and
    // reads pixel 27, inside the region; unmoved it would read pixel 28, outside it.
    const float pu = u + (cu - u) * 0.02f, pv = v + (cv - v) * 0.02f;
    const int x = int(std::floor(pu * tex.getPixelsWide())), y = int(std::floor(pv * tex.getPixelsHigh()));
    // Rows are stored one after another with four bytes to a pixel, so the pixel index is scaled
    // by 4.
    const uint8_t* p = &tex.getPixels()[size_t((y * tex.getPixelsWide() + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST_F(SpineAtlas, OldAndNewSyntaxGiveTheSameRegions) {
    RefPtr<Atlas> v3 = Atlas::createFromFile("spine/hero.atlas");
    RefPtr<Atlas> v4 = Atlas::createFromFile("spine/hero4.atlas");
    ASSERT_TRUE(v3);
    ASSERT_TRUE(v4);
    ASSERT_EQ(v3->getPages().size(), 1u);
    EXPECT_EQ(v3->getPages()[0].width, 32);
    EXPECT_EQ(v3->getPages()[0].texture.get(), v4->getPages()[0].texture.get())
        << "pages share the texture cache";
    ASSERT_EQ(v3->getRegions().size(), v4->getRegions().size());
    // Regions are paired by position, so both syntaxes must also yield them in the same order.
    for (size_t i = 0; i < v3->getRegions().size(); ++i) {
        const AtlasRegion& a = v3->getRegions()[i];
        const AtlasRegion& b = v4->getRegions()[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.degrees),
                  std::tie(b.x, b.y, b.width, b.height, b.degrees));
        EXPECT_EQ(std::tie(a.originalWidth, a.originalHeight, a.offsetX, a.offsetY),
                  std::tie(b.originalWidth, b.originalHeight, b.offsetX, b.offsetY));
        // Both arrays list the corners in one order, so index k names the same coordinate in each.
        const float ua[8] = {a.blU, a.blV, a.tlU, a.tlV, a.trU, a.trV, a.brU, a.brV};
        const float ub[8] = {b.blU, b.blV, b.tlU, b.tlV, b.trU, b.trV, b.brU, b.brV};
        for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(ua[k], ub[k]);
    }
    const AtlasRegion* hand = v3->findRegion("hand");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->degrees, 90);
    EXPECT_EQ(hand->width, 8);  // upright, not swapped for the rotation
    EXPECT_EQ(hand->height, 12);
    // The original size is that of the untrimmed picture: 10 wide here, against the 8 kept on the
    // page.
    EXPECT_EQ(hand->originalWidth, 10);
    EXPECT_EQ(hand->offsetY, 2);
    const AtlasRegion* body = v3->findRegion("body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->originalWidth, 16) << "orig defaults to the size";
}

// Each upright corner of the test regions has its own colour (TL red, TR green, BR blue, BL white),
// so a region turned the wrong way or mirrored shows the wrong colour at some corner.
TEST_F(SpineAtlas, CornersLandOnTheImageCornersForUprightAndRotatedRegions) {
    RefPtr<Atlas> atlas = Atlas::createFromFile("spine/hero.atlas");
    ASSERT_TRUE(atlas);
    const Texture2D& tex = *atlas->getPages()[0].texture;
    const Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    for (const char* name : {"body", "hand"}) {
        SCOPED_TRACE(name);
        const AtlasRegion& r = *atlas->findRegion(name);
        // The midpoint of two opposite corners is the centre for a rotated region too, so no case
        // for the rotation is needed.
        const float cu = (r.tlU + r.brU) / 2, cv = (r.tlV + r.brV) / 2;
        EXPECT_EQ(pixelNear(tex, r.tlU, r.tlV, cu, cv), red);
        EXPECT_EQ(pixelNear(tex, r.trU, r.trV, cu, cv), green);
        EXPECT_EQ(pixelNear(tex, r.brU, r.brV, cu, cv), blue);
        EXPECT_EQ(pixelNear(tex, r.blU, r.blV, cu, cv), white);
    }
    // The rotated box is 12 wide and 8 tall on the page; its top-left corner is the image's top-right.
    const AtlasRegion& hand = *atlas->findRegion("hand");
    EXPECT_FLOAT_EQ(hand.trU, 16 / 32.f);
    EXPECT_FLOAT_EQ(hand.trV, 0);
    // Diagonally opposite on the page: 16 + 12 = 28 across and 0 + 8 = 8 down, each divided by the
    // page size of 32.
    EXPECT_FLOAT_EQ(hand.blU, 28 / 32.f);
    EXPECT_FLOAT_EQ(hand.blV, 8 / 32.f);
}

TEST_F(SpineAtlas, FourXHeaderLinesAndMissingPageSizeAreHandled) {
    // The version line comes before the page name and must not be taken for a page or a region.
    // The page has no size line, and the region gives its fields in the bounds and offsets form.
    const std::string text =
        "version: 4.0\n"
        "hero.png\n"
        "filter: Linear, Linear\n"
        "body\n"
        "bounds: 2, 4, 6, 8\n"
        "offsets: 1, 1, 8, 10\n"
        "index: 3\n";
    // The second argument is the folder for page images; the third is only a name for the text,
    // which the failure tests look for in the log.
    RefPtr<Atlas> atlas = Atlas::createFromText(text, "spine/", "inline.atlas");
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getPages().size(), 1u);
    EXPECT_EQ(atlas->getPages()[0].width, 32) << "size taken from the image";
    const AtlasRegion& r = atlas->getRegions().at(0);
    EXPECT_EQ(r.name, "body");
    EXPECT_EQ(std::tie(r.x, r.y, r.width, r.height, r.index), std::make_tuple(2, 4, 6, 8, 3));
    // The last two numbers of the offsets line are the original width and height; the first two
    // are the trim offsets.
    EXPECT_EQ(r.originalHeight, 10);
    // The right edge is 2 + 6 = 8 and the bottom edge 4 + 8 = 12, divided by the 32 pixels taken
    // from the image.
    EXPECT_FLOAT_EQ(r.brU, 8 / 32.f);
    EXPECT_FLOAT_EQ(r.brV, 12 / 32.f);
}

TEST_F(SpineAtlas, TwoPagesKeepTheirRegions) {
    // A blank line ends the first page. Both pages name the same image but declare different
    // sizes, so the coordinates show which size was used.
    const std::string text =
        "\nhero.png\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "a\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n"
        "\nhero.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "b\n  rotate: false\n  xy: 32, 32\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n";
    RefPtr<Atlas> atlas = Atlas::createFromText(text, "spine/", "two.atlas");
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getPages().size(), 2u);
    EXPECT_EQ(atlas->findRegion("a")->page, 0);
    EXPECT_EQ(atlas->findRegion("b")->page, 1);
    // 32 / 64 gives 0.5; dividing by the image's real width of 32 would give 1.
    EXPECT_FLOAT_EQ(atlas->findRegion("b")->tlU, 0.5f) << "uses the declared page size";
}

TEST_F(SpineAtlas, FailuresReturnNullAndNameTheFile) {
    struct Case {
        const char* what;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {
        {"missing page image", "\nnothere.png\nsize: 4,4\nr\n  xy: 0, 0\n  size: 4, 4\n", "nothere.png"},
        {"region without size", "\nhero.png\nr\n  xy: 0, 0\n", "region \"r\""},
        {"no pages", "\n\n", "no pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the counts from adding up across cases.
        spinetest::LogCapture logs;
        EXPECT_FALSE(Atlas::createFromText(c.text, "spine/", "bad.atlas"));
        EXPECT_EQ(logs.count("bad.atlas"), 1);
        EXPECT_EQ(logs.count(c.logged), 1);
    }
    spinetest::LogCapture logs;
    EXPECT_FALSE(Atlas::createFromFile("spine/absent.atlas"));
    EXPECT_EQ(logs.count("spine/absent.atlas"), 1);
}

// Numbers are range-checked before they become ints (x + width overflowed for xy: 2147483647, 0), and page
// images are followed only inside the asset folders and only when a texture may be that large.
TEST_F(SpineAtlas, HostileNumbersAndPageNamesAreRefusedWithOneLogLine) {
    // Valid beginnings to which a case adds its bad line, so the refusal can be traced to that
    // line.
    const std::string page = "\nhero.png\nsize: 32,32\n";
    const std::string region = page + "r\n  size: 4, 4\n";
    struct Case {
        std::string text;
        const char* logged;
        // The folder for page images, replaced only by the case whose image lies elsewhere.
        const char* imageDir = "spine/";
    };
    // 2147483647 fits an int yet is refused, so the accepted range is narrower than the type.
    // 4294967386 is 2^32 + 90 and would pass as a rotation of 90 if cut to 32 bits.
    const Case cases[] = {
        {region + "  xy: 2147483647, 0\n", "\"xy\" is not a whole number in range"},
        {region + "  xy: 99999999999999999999, 0\n", "\"xy\" is not a whole number in range"},
        {page + "r\n  size: 2147483647, 4\n", "\"size\" is not a whole number in range"},
        {page + "r\n  bounds: 0, 0, -1, 4\n", "\"bounds\" is not a whole number in range"},
        {region + "  orig: 1e12, 4\n", "\"orig\" is not a whole number in range"},
        {region + "  offsets: 2147483647, 0, 4, 4\n", "\"offsets\" is not a whole number in range"},
        {region + "  rotate: 4294967386\n", "\"rotate\" is not a whole number in range"},
        {region + "  index: 1e15\n", "\"index\" is not a whole number in range"},
        {"\nhero.png\nsize: 2147483648, 4\n", "\"size\" is not a whole number in range"},
        {"\n/etc/passwd\nsize: 4,4\n", "lies outside the asset folders"},
        {"\n../spine/hero.png\nsize: 4,4\n", "climbs out of its folder"},
        {"\nhuge.png\nsize: 16000,16000\n", "page image \"hostile/huge.png\" cannot be loaded", "hostile/"},
        // Found by the atlas fuzzer in the loader of before (bounds: 2147483647^^16, ...); now its second
        // page's size line, "32,32und", is refused first.
        {FileUtils::getInstance().getStringFromFile("hostile/fuzz_bounds.atlas"),
         "\"size\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        spinetest::LogCapture logs;
        EXPECT_FALSE(Atlas::createFromText(c.text, c.imageDir, "bad.atlas"));
        EXPECT_EQ(logs.count("bad.atlas"), 1);
        EXPECT_EQ(logs.count(c.logged), 1);
    }
    spinetest::LogCapture logs;
    // The accepted counterpart: 28 + 4 = 32 ends exactly on the page edge, and an offset may be
    // negative where a size may not.
    EXPECT_TRUE(Atlas::createFromText(region + "  xy: 28, 28\n  offsets: -2, 0, 8, 8\n  rotate: 90\n",
                                      "spine/", "good.atlas"));
    EXPECT_TRUE(logs.lines.empty());
}
