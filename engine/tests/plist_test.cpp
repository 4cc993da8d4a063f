// Plist sheets: geometry strings, formats 0-3, rotation, trimming, aliases,
// texture naming, purges, and a corpus of broken files.

#include <gtest/gtest.h>

#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Director.h"
#include "support/sprites_fixture.h"

using namespace engine;
using engine::testing::SpritesFixture;

namespace {

// The sheet is square, so one divisor serves both axes: a pixel edge at 10 becomes the texture
// coordinate 10 / 64 = 0.15625.
constexpr float kTex = 64;  // the test sheet is 64 x 64

// One row of a parser table. Rows that must be rejected leave a to d at zero, because the loops
// compare numbers only when ok is true.
struct GeometryCase {
    const char* text;
    bool ok;
    float a = 0, b = 0, c = 0, d = 0;  // point/size use a, b
};

// The trace puts the corner's name into a failure message, which would otherwise point only at the
// two lines in here, whichever corner was being checked.
void expectUV(const Vec2& uv, float u, float v, const char* corner) {
    SCOPED_TRACE(corner);
    EXPECT_FLOAT_EQ(uv.x, u);
    EXPECT_FLOAT_EQ(uv.y, v);
}

}  // namespace

// Each text goes through both the point and the size parser, so the two must accept exactly the
// same grammar. Spaces, tabs, signs and exponents are allowed; trailing text, missing or extra
// numbers and values that are not finite are refused. 1e999, for instance, is too large for a
// double.
TEST(PlistGeometry, PointsAndSizes) {
    const GeometryCase cases[] = {
        {"{1,2}", true, 1, 2},
        {" { -3.5 , +4 } ", true, -3.5f, 4},
        {"{.5,-.25}", true, 0.5f, -0.25f},
        {"{1e1,\t2}", true, 10, 2},
        {"", false},
        {"{}", false},
        {"{1}", false},
        {"{1,2,3}", false},
        {"{1,2", false},
        {"1,2", false},
        {"{a,b}", false},
        {"{1,2}x", false},
        {"{1 2}", false},
        {"{1,,2}", false},
        {"{1-2,3}", false},
        {"{nan,1}", false},
        {"{inf,1}", false},
        {"{1e999,1}", false},
        {"{{1,2},{3,4}}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so a parser that reports success without writing its result fails the
        // comparisons below. What the outputs hold after a rejected text is left unchecked.
        Vec2 p{-7, -7};
        Size s{-7, -7};
        EXPECT_EQ(parsePointString(c.text, p), c.ok);
        EXPECT_EQ(parseSizeString(c.text, s), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(p.x, c.a);
            EXPECT_FLOAT_EQ(p.y, c.b);
            EXPECT_FLOAT_EQ(s.width, c.a);
            EXPECT_FLOAT_EQ(s.height, c.b);
        }
    }
}

// The four numbers are read in the order x, y, width, height, and the inner pairs need their own
// braces: {1,2,3,4} has enough numbers but is refused.
TEST(PlistGeometry, Rects) {
    const GeometryCase cases[] = {
        {"{{1,2},{3,4}}", true, 1, 2, 3, 4},
        {"{ {10, 12}, {28, 26} }", true, 10, 12, 28, 26},
        {"{{-1.5,2e1},{0.25,4}}", true, -1.5f, 20, 0.25f, 4},
        {"{{1,2},{3}}", false},
        {"{{1,2}{3,4}}", false},
        {"{{1,2},{3,4}", false},
        {"{{1,2},{3,4}}}", false},
        {"{1,2,3,4}", false},
        {"{{1,2},{3,4},{5,6}}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Rect r;
        ASSERT_EQ(parseRectString(c.text, r), c.ok);
        if (c.ok) {
            // All the expected numbers have an exact binary form, so the comparison needs no
            // tolerance.
            EXPECT_EQ(r, Rect(c.a, c.b, c.c, c.d));
        }
    }
}

TEST(PlistParse, ValuesAndNesting) {
    PlistValue v;
    std::string error;
    // An integer element holding "twelve" does not fail the parse. Number text is judged only when
    // toNumber is called, so one bad value leaves the rest of the document readable. This is an
    // ASSERT because the lines below dereference what find returns.
    ASSERT_TRUE(
        parsePlist("<plist><dict><key>n</key><integer>-3</integer><key>r</key><real>2.5</real>"
                   "<key>t</key><true/><key>s</key><string>x &amp; y</string>"
                   "<key>a</key><array><integer>1</integer><string>2</string></array>"
                   "<key>bad</key><integer>twelve</integer></dict></plist>",
                   v, error))
        << error;
    double d = 0;
    bool b = false;
    ASSERT_TRUE(v.isDict());
    EXPECT_TRUE(v.find("n")->toNumber(d));
    EXPECT_EQ(d, -3);
    EXPECT_TRUE(v.find("r")->toNumber(d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(v.find("t")->toBool(b));
    EXPECT_TRUE(b);
    EXPECT_EQ(v.find("s")->text, "x & y");
    ASSERT_EQ(v.find("a")->items.size(), 2u);
    // The second item is a string element, yet it converts, since conversion goes by the text and
    // not by the element's tag.
    EXPECT_TRUE(v.find("a")->items[1].toNumber(d));
    EXPECT_FALSE(v.find("bad")->toNumber(d));
    // A missing key gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(v.find("missing"), nullptr);

    // Hostile nesting ends in an error, not a stack overflow.
    std::string deep = "<plist>";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    // With no closing tags the text is malformed at any depth, so this call checks only that
    // parsing fails and returns.
    EXPECT_FALSE(parsePlist(deep, v, error));
    // Closing every array makes the document well formed. Depth is then the only reason left to
    // refuse it, which is why the error text can be checked for "deep".
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(parsePlist(deep, v, error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

// Adds nothing to the fixture, which supplies logs, allLogs() and logsMentioning(); the class only
// gives these tests a suite name of their own.
class PlistSheets : public SpritesFixture {};

// One trimmed sprite written in each of the four formats loads to the same frame.
TEST_F(PlistSheets, OneSpriteInEveryFormat) {
    auto& cache = SpriteFrameCache::getInstance();
    for (const char* file : {"sprites/sheet_f0.plist", "sprites/sheet_f1.plist", "sprites/sheet_f2.plist",
                             "sprites/sheet_f3.plist"}) {
        SCOPED_TRACE(file);
        // All four sheets use the name hero.png. Without this a frame left by the previous format
        // could answer the lookup and hide a failure in the current one.
        cache.removeSpriteFrames();
        ASSERT_TRUE(cache.addSpriteFramesWithFile(file)) << allLogs();
        SpriteFrame* f = cache.getSpriteFrameByName("hero.png");
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->getTexture(), nullptr);
        EXPECT_EQ(f->getTexture()->getPixelsWide(), 64);
        EXPECT_EQ(f->getRect(), Rect(10, 12, 28, 26));
        EXPECT_FALSE(f->isRotated());
        // formats.md example: a 32 x 32 original with colour rect {{4,5},{28,26}} has offset {2,-2}.
        EXPECT_EQ(f->getOffset(), Vec2(2, -2));
        // The size before trimming, not the 28 x 26 left on the sheet. The offset above runs from
        // centre to centre with y pointing up: the colour rect's centre is (4 + 14, 5 + 13) = (18,
        // 18) and the original's is (16, 16), which gives (18 - 16, 16 - 18) = (2, -2).
        EXPECT_EQ(f->getOriginalSize(), Size(32, 32));
        const FrameUVs uv = f->getUVs();
        // Here v grows downwards from the top of the sheet, so the top corners take the smaller v.
        // The far edges are 10 + 28 = 38 and 12 + 26 = 38.
        expectUV(uv.tl, 10 / kTex, 12 / kTex, "tl");
        expectUV(uv.tr, 38 / kTex, 12 / kTex, "tr");
        expectUV(uv.br, 38 / kTex, 38 / kTex, "br");
        expectUV(uv.bl, 10 / kTex, 38 / kTex, "bl");
    }
    // Logs are not cleared inside the loop, so a warning from any of the four formats fails here.
    EXPECT_TRUE(logs.empty()) << allLogs();
}

// Stored turned clockwise: the picture's top edge runs down the right side of its box on the sheet. Format 3
// also gives textureRect as the rotated footprint, so the frame must take spriteSize for its size.
TEST_F(PlistSheets, RotatedFramesTurnClockwise) {
    auto& cache = SpriteFrameCache::getInstance();
    for (const char* file : {"sprites/sheet_f2.plist", "sprites/sheet_f3.plist"}) {
        SCOPED_TRACE(file);
        cache.removeSpriteFrames();
        ASSERT_TRUE(cache.addSpriteFramesWithFile(file));
        SpriteFrame* f = cache.getSpriteFrameByName("rot.png");
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isRotated());
        // The rect keeps the upright 20 x 12 size although the sprite covers an area 12 wide and
        // 20 high on the sheet. Code that needs the covered area must swap the two.
        EXPECT_EQ(f->getRect(), Rect(40, 2, 20, 12));
        EXPECT_EQ(f->getOriginalSize(), Size(20, 12));
        // The box on the sheet uses the swapped size: 40 + 12 = 52 across and 2 + 20 = 22 down.
        const float u1 = 40 / kTex, v1 = 2 / kTex, u2 = 52 / kTex, v2 = 22 / kTex;
        const FrameUVs uv = f->getUVs();
        // Each corner of the picture moves one step clockwise round the box: top left lands on the
        // box's top right, top right on its bottom right, and so on.
        expectUV(uv.tl, u2, v1, "tl");
        expectUV(uv.tr, u2, v2, "tr");
        expectUV(uv.br, u1, v2, "br");
        expectUV(uv.bl, u1, v1, "bl");
    }
}

TEST_F(PlistSheets, AliasesTextureNamesAndReloads) {
    auto& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    // Comparing pointers shows that an alias leads to the very same frame object and not to an
    // equal copy.
    EXPECT_EQ(cache.getSpriteFrameByName("hero_alias.png"), cache.getSpriteFrameByName("hero.png"));
    // textureFileName is relative to the plist's folder; without metadata the plist's own name with .png is
    // used.
    EXPECT_NE(TextureCache::getInstance().getTextureForKey("sprites/sheet.png"), nullptr);
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f0.plist"));
    EXPECT_NE(TextureCache::getInstance().getTextureForKey("sprites/sheet_f0.png"), nullptr);
    // Both sheets define hero.png and the first was not removed, so the texture name shows that
    // the sheet loaded later takes over a shared name.
    EXPECT_EQ(cache.getSpriteFrameByName("hero.png")->getTexture()->getName(), "sprites/sheet_f0.png");

    // An explicit texture file wins over the metadata.
    cache.removeSpriteFrames();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f1.plist", "sprites/broken/sheet.png"));
    EXPECT_EQ(cache.getSpriteFrameByName("hero.png")->getTexture()->getName(), "sprites/broken/sheet.png");

    // A sheet already loaded is not read again, so frames replaced in code stay.
    SpriteFrame* mine = SpriteFrame::create(nullptr, Rect(0, 0, 1, 1));
    cache.addSpriteFrame(mine, "hero.png");
    // The call still returns true when it skips the reading, so true means the sheet is loaded,
    // not that its frames were just written.
    EXPECT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f1.plist"));
    EXPECT_EQ(cache.getSpriteFrameByName("hero.png"), mine);
}

TEST_F(PlistSheets, RemovalAndPurge) {
    auto& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    // This frame comes from code and belongs to no sheet, so removing by file has to leave it
    // alone.
    cache.addSpriteFrame(SpriteFrame::create(nullptr, Rect(0, 0, 2, 2)), "loose.png");
    cache.removeSpriteFramesFromFile("sprites/sheet_f3.plist");
    EXPECT_EQ(cache.findSpriteFrame("hero.png"), nullptr);
    EXPECT_EQ(cache.findSpriteFrame("hero_alias.png"), nullptr);
    EXPECT_NE(cache.findSpriteFrame("loose.png"), nullptr);
    // The loaded mark must go together with the frames. If it stayed, the next add would return
    // true without reading anything and hero.png would remain missing.
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist"));

    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    // The RefPtr keeps the frame alive through the purge, so its texture can still be asked for
    // afterwards.
    RefPtr<SpriteFrame> held = cache.getSpriteFrameByName("hero.png");
    Director::getInstance()->purgeCachedData();
    // loose.png was still cached before the purge, so a count of zero shows that frames added from
    // code are dropped too.
    EXPECT_EQ(cache.getSpriteFrameCount(), 0u);
    EXPECT_EQ(cache.findSpriteFrame("hero.png"), nullptr);
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("sprites/sheet_f3.plist"));
    EXPECT_NE(held->getTexture(), nullptr);  // a frame in use keeps its texture alive
    // After a purge the sheet loads again.
    EXPECT_TRUE(cache.addSpriteFramesWithFile("sprites/sheet_f3.plist"));
    EXPECT_NE(cache.findSpriteFrame("hero.png"), nullptr);
}

TEST_F(PlistSheets, UnknownFrameIsNullWithOneLogLine) {
    EXPECT_EQ(SpriteFrameCache::getInstance().getSpriteFrameByName("nobody.png"), nullptr);
    // The total rules out a second line, and the next check ties the single line to the missing
    // name.
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(logsMentioning({"nobody.png"}), 1);
}

// One broken sheet and its expected outcome. A null goodFrame means the cache must end up empty,
// so a sheet that is refused may not leave some of its frames behind.
struct BrokenCase {
    const char* file;
    bool loads;
    const char* mentions;   // a word the log line about the file carries
    const char* goodFrame;  // a frame that still loads, if any
};

// Each broken sheet logs a line naming it and leaves the cache sane; frames that can be read still load.
TEST_F(PlistSheets, BrokenCorpus) {
    const BrokenCase cases[] = {
        {"not_xml.plist", false, "XML", nullptr},
        {"empty.plist", false, "XML", nullptr},
        {"truncated.plist", false, "XML", nullptr},
        {"no_frames.plist", false, "frames", nullptr},
        {"frames_array.plist", false, "frames", nullptr},
        {"root_array.plist", false, "frames", nullptr},
        {"bad_format.plist", false, "format", nullptr},
        {"missing_texture.plist", false, "nope.png", nullptr},
        {"corrupt_texture.plist", false, "corrupt.png", nullptr},
        {"absent.plist", false, "not found", nullptr},
        {"wrong_types.plist", true, "f0.png", "f0_ok.png"},
        {"outside_texture.plist", true, "outside", "far.png"},
        {"bad_frames.plist", true, "short_rect.png", "good.png"},
    };
    auto& cache = SpriteFrameCache::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Logs and frames are both reset for each row, so neither an earlier message nor an
        // earlier frame can satisfy the checks below.
        logs.clear();
        cache.removeSpriteFrames();
        const std::string path = std::string("sprites/broken/") + c.file;
        EXPECT_EQ(cache.addSpriteFramesWithFile(path), c.loads) << allLogs();
        // At least one, not exactly one, because a sheet with several faults may log several
        // matching lines. Exact counts are checked for bad_frames.plist in the next test.
        EXPECT_GE(logsMentioning({c.file, c.mentions}), 1) << allLogs();
        if (c.goodFrame)
            EXPECT_NE(cache.findSpriteFrame(c.goodFrame), nullptr);
        else
            EXPECT_EQ(cache.getSpriteFrameCount(), 0u);
    }
}

TEST_F(PlistSheets, EveryBadFrameIsNamedAndSkipped) {
    auto& cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/broken/bad_frames.plist"));
    // The single survivor is good.png, the frame that BrokenCorpus finds in this same sheet.
    EXPECT_EQ(cache.getSpriteFrameCount(), 1u);
    for (const char* bad :
         {"short_rect.png", "letters.png", "unclosed.png", "trailing.png", "huge.png", "nan.png",
          "negative.png", "number_frame.png", "no_frame_key.png", "string_instead.png", "dangling_key.png"}) {
        // Exactly one line per name: a bad frame may be neither dropped silently nor reported
        // twice.
        EXPECT_EQ(logsMentioning({"bad_frames.plist", bad, "skipped"}), 1) << bad << "\n" << allLogs();
        EXPECT_EQ(cache.findSpriteFrame(bad), nullptr);
    }
    SpriteFrame* ok = cache.findSpriteFrame("f0_ok.png");
    EXPECT_EQ(ok, nullptr);  // belongs to another sheet
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprites/broken/wrong_types.plist"));
    ok = cache.findSpriteFrame("f0_ok.png");
    ASSERT_NE(ok, nullptr);
    // The fractional 2.5 must come through as it is, not rounded to a whole pixel.
    EXPECT_EQ(ok->getRect(), Rect(1, 2.5f, 4, 4));  // numbers written as strings still read
}

TEST_F(PlistSheets, DeeplyNestedSheetInMemory) {
    std::string deep = "<plist><dict><key>frames</key>";
    for (int i = 0; i < 5000; ++i) deep += "<dict><key>k</key>";
    for (int i = 0; i < 5000; ++i) deep += "</dict>";
    deep += "</dict></plist>";
    // Handing in a texture means the load cannot fail for want of one, so the refusal has to come
    // from the sheet's text. The tags are balanced, which leaves the 5000 levels of nesting.
    Texture2D* tex = Texture2D::createRenderTarget(4, 4);
    EXPECT_FALSE(SpriteFrameCache::getInstance().addSpriteFramesWithData(deep, "deep.plist", tex));
    EXPECT_EQ(logsMentioning({"deep.plist"}), 1) << allLogs();
}

// The texture a sheet names comes from the file: it is followed only into the asset roots and the app's
// writable folder, never to /etc/passwd or up and out with "..".
TEST_F(PlistSheets, TextureNamesStayInsideTheAssetFolders) {
    FileUtils& files = FileUtils::getInstance();
    const std::string dir = files.getWritablePath() + "sheets/";
    ASSERT_TRUE(files.createDirectory(dir));
    const std::string picture = files.getStringFromFile("sprites/sheet.png");
    // The picture really exists beside the generated plist. "../sheets/sheet.png" would therefore
    // lead to a real file, so its refusal must come from the form of the name and not from a
    // failed read.
    ASSERT_TRUE(files.writeStringToFile(picture, dir + "sheet.png"));
    const std::string sheet = files.getStringFromFile("sprites/sheet_f1.plist");
    const std::string fromSheet = "<string>sheet.png</string>";
    // The replacement in the loop depends on this exact text. If it were absent, find would return
    // npos and replace would throw std::out_of_range.
    ASSERT_NE(sheet.find(fromSheet), std::string::npos);

    struct Case {
        std::string texture;
        const char* logged;  // null: loads
    };
    // Absolute paths are not refused as such: the last two rows load because they point into the
    // writable folder and the test data. The ".." row is refused even though it would end up back
    // in the same folder.
    const Case cases[] = {
        {"/etc/passwd", "lies outside the asset folders"},
        {"../../../../../../../../etc/passwd", "climbs out of its folder"},
        {"../sheets/sheet.png", "climbs out of its folder"},
        {"sub\\sheet.png", "backslash"},
        {"sheet.png", nullptr},
        {dir + "sheet.png", nullptr},
        {TAMIRO_TEST_DATA_DIR "/sprites/sheet.png", nullptr},
    };
    auto& cache = SpriteFrameCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        std::string text = sheet;
        text.replace(text.find(fromSheet), fromSheet.size(), "<string>" + c.texture + "</string>");
        ASSERT_TRUE(files.writeStringToFile(text, dir + "named.plist"));
        logs.clear();
        // Every row reuses the path named.plist, so a sheet still marked as loaded would return
        // true without being read. Textures are dropped as well, so that the count below starts
        // from zero.
        cache.removeSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        EXPECT_EQ(cache.addSpriteFramesWithFile(dir + "named.plist"), c.logged == nullptr) << allLogs();
        if (c.logged) {
            EXPECT_EQ(logsMentioning({"named.plist", c.logged}), 1) << allLogs();
            // With no texture cached, the name was turned down without leaving a loaded picture
            // behind.
            EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
        } else {
            EXPECT_NE(cache.findSpriteFrame("hero.png"), nullptr);
        }
    }
}
