// The activity layer base, hosted by the test game as the games host it:
// play switching with the spoken instruction, the end sequence from a tap
// to the game's endFormat, its once-only rule, the sound switch, pausing the
// sparkle, a missing delegate and the texture clean-up when the layer goes.

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/layers/PointNode.h"
#include "engine/action/Actions.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr const char* kEndSound = "minigame_assets/sound/game_base_7.mp3";
constexpr const char* kTwinkleSound = "sound/twinkle.mp3";
const Vec2 kTapPoint{400, 300};

std::string narration(const char* name) {
    return std::string("minigame_assets/sound/narr/") + name + ".mp3";
}

class FormatLayer : public FormatFixture {
protected:
    /// The sparkles that are children of layer.
    static int sparklesOf(const Node* layer) {
        int n = 0;
        for (const Node* child : layer->getChildren()) n += std::string(child->getTypeName()) == "BlingBling";
        return n;
    }
};

TEST_F(FormatLayer, NewLayerAndPointNodeStartEmpty) {
    startEmptyScene();
    FormatTapLayer* layer = FormatTapLayer::create(GameFormatLayer::kHidden);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isPlayEnabled() || layer->hasEnded() || layer->isActionCallBackSet());
    EXPECT_EQ(layer->getCount(), 0);
    EXPECT_EQ(layer->delegate, nullptr);
    EXPECT_EQ(layer->getBling(), nullptr);
    EXPECT_EQ(layer->getBlingSize(), (Size{1024 * 0.8f, 614 * 0.8f}));  // from the visible size
    layer->setActionCallBack();
    EXPECT_TRUE(layer->isActionCallBackSet());

    PointNode* p = PointNode::create();
    EXPECT_EQ(p->point, (Vec2{0, 0}));
    EXPECT_EQ(p->endPoint, (Vec2{0, 0}));
    EXPECT_TRUE(p->circle.x == 0 && p->circle.y == 0 && p->circle.z == 0);
}

// Tap → play off, 1 s pause → end sound, sparkle over the activity → endFormat 2 s later, once; the game then
// slides its content layer away and the layer goes.
TEST_F(FormatLayer, TapToReportThroughTheHostingGame) {
    FormatTestGame* game = startFormatGame();
    ASSERT_NE(game, nullptr);
    FormatTapLayer* layer = game->activity();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->delegate, game);
    EXPECT_TRUE(layer->isPlayEnabled());
    EXPECT_EQ(soundsOf(narration("sketch")).size(), 1u);

    run->touchDown(1, kTapPoint);  // a second finger does not play
    run->touchUp(1, kTapPoint);
    EXPECT_EQ(layer->claimedTaps, 0);

    const double tapped = now();
    run->tap(kTapPoint);
    EXPECT_EQ(layer->claimedTaps, 1);
    EXPECT_FALSE(layer->isPlayEnabled());
    run->tap(kTapPoint);
    EXPECT_EQ(layer->claimedTaps, 1);

    run->advance(1.0);
    ASSERT_EQ(soundsOf(kEndSound).size(), 1u);
    EXPECT_NEAR(soundsOf(kEndSound)[0].startedAt - tapped, FormatTapLayer::kEndPause, 2 * kFrameSlack);
    EXPECT_TRUE(layer->hasEnded());
    BlingBling* bling = layer->getBling();
    ASSERT_NE(bling, nullptr);
    EXPECT_EQ(bling->getParent(), layer);
    EXPECT_EQ(bling->getLocalZOrder(), 10);
    EXPECT_EQ(bling->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(bling->getPosition(), (Vec2{512, 307}));
    EXPECT_EQ(bling->getContentSize(), layer->getBlingSize());
    EXPECT_EQ(bling->getStars().size(),
              size_t((819 / 50 + 1) * (491 / 50 + 1)));  // style 1 over 819.2 x 491.2
    float largest = 0;
    for (const auto& star : bling->getStars()) {
        EXPECT_EQ(star->getResourceName(), "twinkle.png");
        largest = std::max(largest, star->getScale());
    }
    EXPECT_NEAR(largest, 0.9f, 1e-5);  // 0.3 + 0.4 x 1.5: the end sparkle's stars are 1.5 times larger
    run->step(1);
    EXPECT_EQ(soundsOf(kTwinkleSound).size(), 1u);
    EXPECT_TRUE(game->reports.empty());

    run->advance(2.5);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_EQ(game->reports[0].layer, layer);
    EXPECT_NEAR(game->reports[0].at - soundsOf(kEndSound)[0].startedAt, 2.0, 2 * kFrameSlack);

    run->advance(FormatTestGame::kSlideAway + 1);
    EXPECT_EQ(game->reports.size(), 1u);
    EXPECT_EQ(FormatTapLayer::alive, 0);  // the game removed the content layer with the activity
}

TEST_F(FormatLayer, SpokenInstructionPerKindAndSwitch) {
    struct Case {
        int formatType;
        bool enable, narrate, soundOn;
        const char* heard;  // null: nothing
    };
    const Case cases[] = {
        {GameFormatLayer::kSketch, true, true, true, "sketch"},
        {GameFormatLayer::kHidden, true, true, true, "hidden"},
        {GameFormatLayer::kWrong, true, true, true, "wrong"},
        {GameFormatLayer::kSticker, true, true, true, "sticker"},
        {GameFormatLayer::kJigsaw, true, true, true, "jigsaw"},
        {GameFormatLayer::kJigsaw, false, true, true, "jigsaw"},  // speaks, but stays untouchable
        {GameFormatLayer::kSticker, true, false, true, nullptr},
        {GameFormatLayer::kHidden, true, true, false, nullptr},
        {7, true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.formatType << " enable " << c.enable << " narrate "
                                        << c.narrate << " sound " << c.soundOn);
        Util::getInstance()->isBackSound = c.soundOn;
        FormatGameOptions options;
        options.formatType = c.formatType;
        options.narrate = false;  // the hosting game's own start stays silent
        FormatTestGame* game = startFormatGame(options);
        ASSERT_NE(game, nullptr);
        FormatTapLayer* layer = game->activity();
        const size_t heardBefore = soundFiles().size();
        layer->setPlayEnable(c.enable, c.narrate);
        EXPECT_EQ(layer->isPlayEnabled(), c.enable);
        run->step(1);
        std::vector<std::string> heard = soundFiles();
        heard.erase(heard.begin(), heard.begin() + long(heardBefore));
        EXPECT_EQ(heard, c.heard ? std::vector<std::string>{narration(c.heard)} : std::vector<std::string>{});

        run->tap(kTapPoint);
        EXPECT_EQ(layer->claimedTaps, c.enable ? 1 : 0);
    }
    EXPECT_GE(logsWith("no spoken instruction for formatType 7"), 1);
}

TEST_F(FormatLayer, SecondEndGame1DoesNothing) {
    FormatGameOptions options;
    options.narrate = false;
    FormatTestGame* game = startFormatGame(options);
    FormatTapLayer* layer = game->activity();
    // Two delayed completions, as the sticker layer can start when its last two stickers land together.
    const double start = now();
    layer->runAction(
        Sequence::create(DelayTime::create(0.2f), CallFunc::create([layer] { layer->endGame1(); })));
    layer->runAction(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([layer] { layer->endGame1(); })));
    run->advance(1.0);
    EXPECT_EQ(sparklesOf(layer), 1);
    EXPECT_EQ(soundsOf(kEndSound).size(), 1u);
    run->advance(2.0);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - start, 2.2, 2 * kFrameSlack);
    run->advance(2.0);
    EXPECT_EQ(game->reports.size(), 1u);
}

TEST_F(FormatLayer, SoundOffStillSparklesAndReports) {
    Util::getInstance()->isBackSound = false;
    FormatTestGame* game = startFormatGame();
    FormatTapLayer* layer = game->activity();
    const double tapped = now();
    run->tap(kTapPoint);
    run->advance(1.1);
    EXPECT_EQ(sparklesOf(layer), 1);
    ASSERT_NE(layer->getBling(), nullptr);
    EXPECT_FALSE(layer->getBling()->getStars().empty());
    run->advance(2.0);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - tapped, FormatTapLayer::kEndPause + 2.0, 2 * kFrameSlack);
    EXPECT_TRUE(soundFiles().empty());
}

TEST_F(FormatLayer, PauseBlingFreezesTheEndSparkle) {
    FormatTestGame* game = startFormatGame();
    FormatTapLayer* layer = game->activity();
    layer->pauseBling();  // no sparkle yet: a log line, nothing else
    EXPECT_EQ(logsWith("pauseBling before the end sparkle exists"), 1);

    run->tap(kTapPoint);
    run->advance(1.2);
    layer->pauseBling();
    BlingBling* bling = layer->getBling();
    ASSERT_NE(bling, nullptr);
    const size_t shown = bling->getChildrenCount();
    const uint8_t opacity = bling->getStars().back()->getOpacity();
    for (const auto& star : bling->getStars()) EXPECT_TRUE(star->isPaused());
    run->advance(1.5);  // the report is due 3 s after the tap; the game then removes the layer
    EXPECT_EQ(bling->getChildrenCount(), shown);
    EXPECT_EQ(bling->getStars().back()->getOpacity(), opacity);
    run->advance(0.5);
    EXPECT_EQ(game->reports.size(), 1u);  // the layer's own report is not held back
}

// Under the open pause menu the activity takes no tap, an end sequence already under way waits where it
// is (its sparkle too, and one made while the menu is open), and resume lets it finish on its own time.
TEST_F(FormatLayer, UnderThePauseMenuTheActivityTakesNoTapAndItsEndWaits) {
    FormatTestGame* game = startFormatGame();
    FormatTapLayer* layer = game->activity();
    run->backKey();
    ASSERT_TRUE(game->isPaused);
    run->tap({150, 500});  // on the activity, beside the menu's box
    run->advance(4.0);
    EXPECT_EQ(layer->claimedTaps, 0);
    EXPECT_TRUE(layer->isPlayEnabled());
    EXPECT_TRUE(traced("format.end").empty());
    pressPauseButton(game, 2);

    const double tapped = now();
    run->tap(kTapPoint);
    ASSERT_EQ(layer->claimedTaps, 1);
    run->advance(1.2);  // the end sequence has begun: sparkle shown, report due 2 s after it
    BlingBling* bling = layer->getBling();
    ASSERT_NE(bling, nullptr);
    run->backKey();
    ASSERT_TRUE(game->isPaused);
    const double pausedAt = now();
    const uint8_t opacity = bling->getStars().back()->getOpacity();
    const size_t shown = bling->getChildrenCount();
    RefPtr<BlingBling> late = BlingBling::create({100, 100}, 2, 1.0f, 0, true);  // made under the menu
    game->addChild(late);
    const Vec2 starAt = late->getStars()[0]->getPosition();
    const size_t twinkles = soundsOf(kTwinkleSound).size();
    run->advance(5.0);
    EXPECT_TRUE(game->reports.empty());
    EXPECT_EQ(bling->getStars().back()->getOpacity(), opacity);
    EXPECT_EQ(bling->getChildrenCount(), shown);
    EXPECT_EQ(late->getStars()[0]->getPosition(), starAt);
    EXPECT_TRUE(soundsOf("sound/ui_base_4.mp3").empty());  // the burst's sound waits with it
    EXPECT_EQ(soundsOf(kTwinkleSound).size(), twinkles);

    pressPauseButton(game, 2);
    const double held = now() - pausedAt;
    run->advance(2.5);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - tapped - held, FormatTapLayer::kEndPause + 2.0, 3 * kFrameSlack);
    EXPECT_NE(late->getStars()[0]->getPosition(), starAt);
    EXPECT_EQ(soundsOf("sound/ui_base_4.mp3").size(), 1u);
}

TEST_F(FormatLayer, NoDelegateIsLoggedNotCalled) {
    Scene* scene = startEmptyScene();
    FormatTapLayer* layer = FormatTapLayer::create(GameFormatLayer::kWrong);
    scene->addChild(layer);
    layer->endGame1();
    run->advance(2.2);
    EXPECT_EQ(logsWith("activity 2 ended without a delegate"), 1);
}

TEST_F(FormatLayer, LeavingDropsTexturesNothingElseUses) {
    assets->writePicture("format_test/only_here.png", 16, 16, 0xff0000, 0x00ff00);
    assets->writePicture("format_test/shared.png", 16, 16, 0x0000ff, 0xffffff);
    Scene* scene = startEmptyScene();
    FormatTapLayer* layer = FormatTapLayer::create(GameFormatLayer::kSticker);
    layer->addChild(Sprite::create("format_test/only_here.png"));
    layer->addChild(Sprite::create("format_test/shared.png"));
    scene->addChild(layer);
    scene->addChild(Sprite::create("format_test/shared.png"));
    run->step(1);
    TextureCache& cache = TextureCache::getInstance();
    ASSERT_NE(cache.getTextureForKey("format_test/only_here.png"), nullptr);

    scene->removeChild(layer);
    run->step(1);
    EXPECT_EQ(FormatTapLayer::alive, 0);
    EXPECT_EQ(cache.getTextureForKey("format_test/only_here.png"), nullptr);
    EXPECT_NE(cache.getTextureForKey("format_test/shared.png"), nullptr);
}

}  // namespace
