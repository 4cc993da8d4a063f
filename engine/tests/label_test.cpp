// TrueType labels: sizes known headless (Korean included), wrapping and
// alignment, outline and shadow as drawn, re-rendering only on change, a
// font that cannot be found, and labels sharing pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/tests/support/render_gl.h"

using namespace engine;
using rendertest::GLTest;
using rendertest::Picture;

namespace {

// fonts-nanum is one of the project's packages; the Korean asset fonts are made from it.
const char* kFont = "/usr/share/fonts/truetype/nanum/NanumSquareRoundR.ttf";

/// Columns [first, last] of the picture that hold any pixel brighter than the background, or {-1, -1}.
std::pair<int, int> inkColumns(const Picture& p, int y0, int y1) {
    // Columns are scanned from left to right and a column is left at its first bright pixel. first
    // is set once while last moves on with each inked column, so gaps between letters do not
    // matter. Row y0 is included and y1 is not.
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
        for (int y = y0; y < y1; ++y) {
            const Color4B c = p.at(x, y);
            // The three channels are summed: (20, 20, 20) gives 60 and is background, (21, 20, 20)
            // is ink. Dark ink, such as a black outline, is therefore not seen by this helper.
            if (c.r + c.g + c.b > 60) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

class LabelHeadless : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing font gives this one
    // message and not a string of wrong sizes.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kFont)) << "fonts-nanum is not installed"; }
    void TearDown() override { Director::getInstance()->reset(); }
};

TEST_F(LabelHeadless, MeasuresLatinAndKoreanWithoutGL) {
    Label* one = Label::createWithTTF("Hello", kFont, 30);
    Label* two = Label::createWithTTF("Hello Hello", kFont, 30);
    Label* korean = Label::createWithTTF("안녕하세요", kFont, 30);
    ASSERT_TRUE(one->isValid());
    EXPECT_GT(one->getContentSize().width, 40);
    // The bounds are loose because they test proportions, not the font's exact metrics: size 30
    // may measure 20 to 40 high.
    EXPECT_NEAR(one->getContentSize().height, 30, 10);
    EXPECT_GT(two->getContentSize().width, 1.8f * one->getContentSize().width);
    EXPECT_GT(korean->getContentSize().width, 5 * 20);  // five full-width syllables
    EXPECT_EQ(korean->getString(), "안녕하세요");
    EXPECT_STREQ(korean->getTypeName(), "Label");
    EXPECT_EQ(korean->getDumpInfo(), "안녕하세요");
    EXPECT_EQ(one->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // Kept as a number because the same label is changed next. The new size must be readable
    // straight after the setter, with no draw in between.
    const float before = one->getContentSize().width;
    one->setString("Hello, world");
    EXPECT_GT(one->getContentSize().width, before);
    one->setFontSize(60);
    EXPECT_NEAR(one->getContentSize().height, 60, 20);
}

TEST_F(LabelHeadless, WrapsAtTheMaximumWidth) {
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    // Line counts are ranges because the exact breaks depend on glyph widths. The last two texts
    // hold no spaces, so they can reach their line count only by breaking inside the run.
    struct Case {
        const char* name;
        std::string text;
        float maxWidth;
        int minLines, maxLines;
        bool exactWidth;  // a text that broke is exactly the maximum wide
    } cases[] = {
        {"fits", "short", 600, 1, 1, false},
        {"words", text, 200, 3, 8, true},
        {"newlines only", "one\ntwo\nthree", 0, 3, 3, false},
        {"korean run without spaces", "가나다라마바사아자차카타파하가나다라마바사", 150, 3, 8, true},
        {"one long word", "Supercalifragilisticexpialidocious", 120, 2, 6, true},
    };
    for (const Case& c : cases) {
        // A maximum width of 0 means no limit, so "one\ntwo\nthree" breaks at its two newlines
        // alone and gives 3 lines.
        Label* l =
            Label::createWithTTF(TTFConfig{kFont, 25}, c.text, TextHAlignment::CENTER, int(c.maxWidth));
        EXPECT_GE(l->getStringNumLines(), c.minLines) << c.name;
        EXPECT_LE(l->getStringNumLines(), c.maxLines) << c.name;
        if (c.exactWidth) {
            EXPECT_EQ(l->getContentSize().width, c.maxWidth) << c.name;
        }
        // The unlimited case has to be left out here, since its width would be compared with 0.
        if (c.maxWidth > 0) {
            EXPECT_LE(l->getContentSize().width, c.maxWidth) << c.name;
        }
        EXPECT_NEAR(l->getContentSize().height, l->getStringNumLines() * l->getLineHeight(), 8) << c.name;
    }
    // The message-box habit: measure, then re-lay out at 600 if wider.
    Label* msg = Label::createWithTTF(TTFConfig{kFont, 25}, text + " " + text, TextHAlignment::CENTER);
    // The text is doubled to be wider than 600. If it were not, the limit set next would change
    // nothing and the checks after it would mean nothing.
    ASSERT_GT(msg->getContentSize().width, 600);
    msg->setMaxLineWidth(600);
    EXPECT_EQ(msg->getContentSize().width, 600);
    EXPECT_GE(msg->getStringNumLines(), 2);
    // Wrapping off keeps one line; dimensions fix the box.
    msg->enableWrap(false);
    // The limit of 600 is still set at this point; switching wrapping off overrides it.
    EXPECT_EQ(msg->getStringNumLines(), 1);
    Label* boxed = Label::createWithTTF("hi", kFont, 20, Size(300, 100), TextHAlignment::RIGHT);
    EXPECT_EQ(boxed->getContentSize(), Size(300, 100));
}

TEST_F(LabelHeadless, OutlineWidensTheBoxByTwiceItsWidthAndShadowDoesNot) {
    Label* plain = Label::createWithTTF("Outline", kFont, 45);
    Label* outlined = Label::createWithTTF("Outline", kFont, 45);
    outlined->enableOutline({0, 0, 0, 255}, 5);
    // An outline of 5 adds 5 on each side, 2 × 5 = 10 in both directions, with 1 allowed for
    // rounding.
    EXPECT_NEAR(outlined->getContentSize().width - plain->getContentSize().width, 10, 1);
    EXPECT_NEAR(outlined->getContentSize().height - plain->getContentSize().height, 10, 1);
    const Size withOutline = outlined->getContentSize();
    // The shadow may fall outside the content box: neither its offset of -3 nor its blur of 1 is
    // added to the size, so layout does not shift when a shadow is switched on.
    outlined->enableShadow({0, 0, 0, 255}, Size(0, -3), 1);
    EXPECT_EQ(outlined->getContentSize(), withOutline);
    outlined->disableEffect();
    EXPECT_EQ(outlined->getContentSize(), plain->getContentSize());
}

TEST_F(LabelHeadless, RendersOnlyAfterAChange) {
    Label* l = Label::createWithTTF("Same", kFont, 30);
    // A new picture takes a new place (on its page, or a texture of its own) before the old one is given up.
    const auto place = [l] {
        const Rect r = l->getTextureRect();
        return std::tuple{l->getTexture(), r.origin.x, r.origin.y};
    };
    const auto first = place();
    ASSERT_NE(std::get<0>(first), nullptr);
    EXPECT_EQ(place(), first);
    l->setColor({255, 0, 0});  // the node tint is applied when drawing
    l->setOpacity(100);
    EXPECT_EQ(place(), first);
    l->setString("Same");
    EXPECT_EQ(place(), first);
    l->setString("Other");
    EXPECT_NE(place(), first);
    const auto second = place();
    l->setTextColor({0, 255, 0, 255});
    EXPECT_NE(place(), second);
    l->setString("");
    EXPECT_EQ(l->getTexture(), nullptr);
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
}

TEST_F(LabelHeadless, MissingFontLogsAndShowsNothing) {
    std::string logged;
    const int sink = addLogSink([&](const std::string& line) { logged += line + "\n"; });
    setLogToStderr(false);
    Label* l = Label::createWithTTF("text", "no/such/font.ttf", 20);
    // Logging is put back before the first ASSERT. A fatal failure would otherwise leave a sink
    // that refers to the dead local string.
    setLogToStderr(true);
    removeLogSink(sink);
    // A missing font still yields a label. It keeps its text and reports isValid() false, so
    // callers that do not check get an empty node and not a null pointer.
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isValid());
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    EXPECT_EQ(l->getTexture(), nullptr);
    EXPECT_EQ(l->getString(), "text");
    EXPECT_NE(logged.find("no/such/font.ttf"), std::string::npos) << logged;
}

class LabelDrawn : public GLTest {};

TEST_F(LabelDrawn, OutlineIsDrawnAboutTwiceItsWidthWider) {
    Label* plain = Label::createWithTTF("Outline", kFont, 45);
    Label* outlined = Label::createWithTTF("Outline", kFont, 45);
    // The outline is yellow because inkColumns() counts bright pixels; a black one would vanish
    // into the background.
    outlined->enableOutline({255, 255, 0, 255}, 5);
    plain->setPosition(512, 400);
    outlined->setPosition(512, 200);
    Scene* scene = Scene::create();
    scene->addChild(plain);
    scene->addChild(outlined);
    const Picture p = draw(scene);
    rendertest::savePicture(p, "label_outline");
    const auto a = inkColumns(p, 370, 430), b = inkColumns(p, 170, 230);
    // A band without ink gives {-1, -1}, which the width formula below would turn into -1 - -1 + 1
    // = 1.
    ASSERT_GE(a.first, 0);
    ASSERT_GE(b.first, 0);
    const int widthPlain = a.second - a.first + 1, widthOutlined = b.second - b.first + 1;
    EXPECT_NEAR(widthOutlined - widthPlain, 10, 2) << widthPlain << " vs " << widthOutlined;
    // The outline colour is there, the fill colour too.
    bool yellow = false, white = false;
    for (int x = b.first; x <= b.second; ++x)
        for (int y = 170; y < 230; ++y) {
            const Color4B c = p.at(x, y);
            // Both tests are strict, so blended pixels between fill and outline count as neither
            // colour.
            yellow |= c.r > 240 && c.g > 240 && c.b < 20;
            white |= c.r > 240 && c.g > 240 && c.b > 240;
        }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(white);
}

TEST_F(LabelDrawn, KoreanCaptionWithOutlineAndShadowDraws) {
    // The caption style: white fill, black outline 5, shadow (0, -3) blur 1, centred, over a grey picture.
    Label* caption =
        Label::createWithTTF(TTFConfig{kFont, 45, 5}, "타미로와 친구들\n함께 놀아요", TextHAlignment::CENTER);
    caption->enableOutline({0, 0, 0, 255}, 5);
    caption->enableShadow({0, 0, 0, 255}, Size(0, -3), 1);
    caption->setPosition(512, 307);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create({120, 120, 120, 255}));
    scene->addChild(caption);
    const Picture p = draw(scene);
    rendertest::savePicture(p, "label_korean_caption");
    EXPECT_EQ(caption->getStringNumLines(), 2);
    int white = 0, black = 0;
    // The window reaches 312 to either side of the label's centre at (512, 307) and 107 above and
    // below it.
    for (int y = 200; y < 414; ++y)
        for (int x = 200; x < 824; ++x) {
            const Color4B c = p.at(x, y);
            white += c.r > 245 && c.g > 245 && c.b > 245;
            black += c.r < 10 && c.g < 10 && c.b < 10;
        }
    EXPECT_GT(white, 1500);
    EXPECT_GT(black, 1500);
    // Ink stays within the label's box (outline included) give or take the shadow's blur.
    const Rect box = caption->getBoundingBox();
    // One column on each side, 4 pixels outside the box, must still show the grey background. The
    // 4 pixels leave room for the blur of 1.
    for (int x : {int(box.getMinX()) - 4, int(box.getMaxX()) + 4})
        for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y)
            ASSERT_TRUE(rendertest::near(p.at(x, y), {120, 120, 120, 255}, 2)) << x << "," << y;
}

TEST_F(LabelDrawn, LinesAlignLeftCentreAndRight) {
    // Two lines, the second much shorter; in a 600-wide box the short line sits left, centre or right.
    struct Case {
        TextHAlignment align;
        const char* name;
    } cases[] = {
        {TextHAlignment::LEFT, "left"}, {TextHAlignment::CENTER, "centre"}, {TextHAlignment::RIGHT, "right"}};
    for (const Case& c : cases) {
        Label* l = Label::createWithTTF("WWWWWWWWWW\nII", kFont, 40, Size(600, 0), c.align);
        // With the corner at x = 200 the 600-wide box spans 200 to 800. The short line must then
        // start before 215, centre on 200 + 300 = 500, or end after 785.
        l->setAnchorPoint({0, 0});
        l->setPosition(200, 200);
        const Picture p = draw(l);
        rendertest::savePicture(p, std::string("label_align_") + c.name);
        const float lineH = l->getLineHeight();
        // Bottom line: y from 200 to 200 + lineH.
        const auto ink = inkColumns(p, 200 + 4, int(200 + lineH) - 4);
        ASSERT_GE(ink.first, 0) << c.name;
        const float mid = (ink.first + ink.second) / 2.f;
        if (c.align == TextHAlignment::LEFT) {
            EXPECT_LT(ink.first, 215) << c.name;
        }
        if (c.align == TextHAlignment::CENTER) {
            EXPECT_NEAR(mid, 500, 6) << c.name;
        }
        if (c.align == TextHAlignment::RIGHT) {
            EXPECT_GT(ink.second, 785) << c.name;
        }
    }
}

TEST_F(LabelDrawn, ShadowFallsAtItsOffsetInItsColour) {
    Label* l = Label::createWithTTF("I", kFont, 80);
    l->enableShadow({255, 0, 0, 255}, Size(12, -12), 0);
    l->setPosition(512, 307);
    const Picture p = draw(l);
    rendertest::savePicture(p, "label_shadow");
    // Find a white pixel of the glyph and look 12 right, 12 down for red.
    int hits = 0, checked = 0;
    for (int y = 260; y < 360; ++y)
        for (int x = 480; x < 540; ++x) {
            if (!rendertest::near(p.at(x, y), {255, 255, 255, 255}, 4)) continue;
            // Picture rows count upwards like scene coordinates, so the shadow offset (12, -12) is
            // added to the position as it stands.
            const Color4B s = p.at(x + 12, y - 12);
            // The glyph covers its own shadow, so such a pixel says nothing about the shadow and
            // is not counted.
            if (rendertest::near(s, {255, 255, 255, 255}, 4)) continue;  // the glyph itself
            ++checked;
            hits += s.r > 200 && s.g < 40;
        }
    // Enough samples are required first, so that the share below does not rest on a handful of
    // pixels.
    ASSERT_GT(checked, 20);
    // The share is worked out in whole numbers: 25 samples give 25 * 9 / 10 = 22, so at least 23
    // must be red.
    EXPECT_GT(hits, checked * 9 / 10);
}

// Labels share pages: a screen's texts draw in one call and look as they do from textures of their own,
// at any scale and turn (each text keeps a border of its edge pixels), and a text that changes often
// takes back its old place rather than filling pages.
TEST_F(LabelDrawn, LabelsOnASharedPageDrawInOneCallAndLookTheSame) {
    struct Text {
        const char* text;
        float size, x, y, scale, rotation;
        int outline;
    };
    const Text texts[] = {
        {"네트워크 연결이 불안정해요.", 28, 300, 500, 1, 0, 0},
        {"확인", 30, 700, 500, 1, 0, 3},
        {"Tamiro", 40, 300, 300, 1.37f, 0, 0},
        {"친구들", 24, 700, 300, 0.8f, 17, 2},
        {"Big", 90, 512, 120, 1, 0, 0},
    };
    const auto scene = [&] {
        Scene* s = Scene::create();
        for (const Text& t : texts) {
            Label* l = Label::createWithTTF(TTFConfig{kFont, t.size, t.outline}, t.text);
            if (t.outline) l->enableOutline({40, 20, 0, 255}, t.outline);
            l->setTextColor({255, 230, 120, 255});
            l->setPosition(t.x, t.y);
            l->setScale(t.scale);
            l->setRotation(t.rotation);
            s->addChild(l);
        }
        return s;
    };
    LabelAtlas::setEnabled(false);
    const Picture own = draw(scene());
    const int ownCalls = renderer().getFrameStats().drawCalls;
    LabelAtlas::setEnabled(true);
    const Picture shared = draw(scene());
    EXPECT_EQ(ownCalls, int(std::size(texts)));
    EXPECT_EQ(renderer().getFrameStats().drawCalls, 1);
    EXPECT_EQ(LabelAtlas::getPageCount(), 1);
    int off = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) off += !rendertest::near(own.at(x, y), shared.at(x, y), 1);
    EXPECT_EQ(off, 0) << "pixels more than a level apart";

    Label* counter = Label::createWithTTF("0", kFont, 30);
    counter->setPosition(100, 100);
    for (int i = 0; i < 2000; ++i) {
        counter->setString(std::to_string(i * 7919));
        draw(counter);
    }
    EXPECT_EQ(LabelAtlas::getPageCount(), 1);
    EXPECT_EQ(counter->getTexture(), Label::createWithTTF("x", kFont, 30)->getTexture());
}

}  // namespace

