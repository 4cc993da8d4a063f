// The sticker activity hosted by the test game: picks only in the bar, the
// 100-point placement rule and the hint pulse, the flight home, the icons'
// pulses, completion with the bar's fade and the 8888 report, and the ways a
// drag can end badly: a pick right after a drop, two last stickers landing
// together, a cancelled touch.

#include <string>
#include <vector>

#include "Classes/layers/StickerLayer.h"
#include "tests/support/drag_activities.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr const char* kClick = "sound/snd_click.mp3";
constexpr const char* kBurstSound = "sound/ui_base_4.mp3";

Vec2 iconAt(size_t i) {
    return stickerSpots()[i].icon;
}
Vec2 markAt(size_t i) {
    return stickerSpots()[i].mark;
}

class Stickers : public FormatFixture {
protected:
    /// The test game hosting the park stickers, play on (silently), placements heard when reports is set.
    StickerLayer* start(bool reports = true) {
        game = hostActivity([] { return makeParkStickers(); },
                            [reports](GameFormatLayer* layer) {
                                if (reports) layer->setActionCallBack();
                                layer->setPlayEnable(true, false);
                            });
        if (!game) return nullptr;
        return game->activity<StickerLayer>();
    }

    /// Picks sticker i from the bar and lets go at drop (one move on the way).
    void dropAt(size_t i, const Vec2& drop) {
        run->touchDown(0, iconAt(i));
        run->touchMove(0, drop);
        run->touchUp(0, drop);
    }

    std::vector<int> placementTags() const {
        std::vector<int> tags;
        for (const auto& p : game->placements) tags.push_back(p.tag);
        return tags;
    }

    FormatTestGame* game = nullptr;
};

TEST_F(Stickers, BuildsTheBarIconsMarksAndHiddenStickers) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getFormatType(), GameFormatLayer::kSticker);
    EXPECT_EQ(layer->getBlingPosition(), (Vec2{512, 307}));
    ASSERT_EQ(layer->getStickerCount(), 6u);
    LayerColor* bar = layer->getBar();
    EXPECT_EQ(bar->getContentSize(), (Size{1024, 120}));
    EXPECT_EQ(bar->getPosition(), (Vec2{0, 0}));
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layer->getIcon(i)->getPosition(), iconAt(i));
        EXPECT_EQ(layer->getIcon(i)->getTag(), StickerLayer::kUnplaced);
        EXPECT_EQ(layer->getMark(i)->getPosition(), markAt(i));
        EXPECT_FALSE(layer->getSticker(i)->isVisible());
        EXPECT_EQ(layer->getSticker(i)->getLocalZOrder(), 1);
        EXPECT_EQ(layer->getSticker(i)->getParent(), layer->getBar()->getParent());  // all on the background
    }
}

TEST_F(Stickers, BadListsGiveNoLayer) {
    startEmptyScene();
    PointList one{PointNode::createWithPoint({1, 1})};
    Sprite* s = Sprite::create();
    EXPECT_EQ(StickerLayer::create(Sprite::create(), {}, {s}, {s}, {}, one, one), nullptr);
    EXPECT_EQ(StickerLayer::create(Sprite::create(), {}, {s}, {nullptr}, {s}, one, one), nullptr);
    EXPECT_EQ(StickerLayer::create(nullptr, {}, {}, {}, {}, {}, {}), nullptr);
    EXPECT_EQ(logsWith("StickerLayer:"), 3);
}

TEST_F(Stickers, PicksOnlyUnplacedIconsInTheBarWithTheFirstFinger) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->touchDown(1, iconAt(0));  // second finger
    EXPECT_EQ(layer->getSelectIndex(), -1);
    run->touchUp(1, iconAt(0));
    run->tap({iconAt(0).x, 121});  // above the bar
    run->tap({960, 60});           // in the bar, beside every icon
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_TRUE(soundsOf(kClick).empty());

    run->touchDown(0, iconAt(2));
    EXPECT_EQ(layer->getSelectIndex(), 2);
    EXPECT_FALSE(layer->getIcon(2)->isVisible());
    EXPECT_TRUE(layer->getSticker(2)->isVisible());
    EXPECT_EQ(layer->getSticker(2)->getPosition(), iconAt(2));
    EXPECT_EQ(soundsOf(kClick).size(), 1u);
    run->touchMove(0, markAt(2));
    run->touchUp(0, markAt(2));
    EXPECT_EQ(layer->getIcon(2)->getTag(), StickerLayer::kPlaced);

    run->touchDown(0, iconAt(2));  // a placed sticker's icon is skipped
    EXPECT_EQ(layer->getSelectIndex(), -1);
    run->touchUp(0, iconAt(2));

    layer->setPlayEnable(false, false);
    run->touchDown(0, iconAt(3));
    EXPECT_EQ(layer->getSelectIndex(), -1);
}

// Only the sticker's own mark counts, within 100 points and no farther; the hint pulse follows the same rule.
TEST_F(Stickers, DropDistanceDecidesPlacementAndHint) {
    struct Case {
        const char* what;
        size_t sticker;
        Vec2 drop;
        bool placed;
    };
    const Case cases[] = {
        {"on the mark", 0, markAt(0), true},
        {"100 points away", 1, markAt(1) + Vec2{60, 80}, true},
        {"100.01 points away", 2, markAt(2) + Vec2{60.006f, 80.008f}, false},
        {"on another sticker's mark", 3, markAt(4), false},
    };
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    int placed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run->touchDown(0, iconAt(c.sticker));
        run->touchMove(0, c.drop);
        EXPECT_EQ(layer->isHintRunning(), c.placed);
        Sprite* sticker = layer->getSticker(c.sticker);
        if (c.placed) {
            run->advance(0.2);
            EXPECT_NEAR(sticker->getScale(), 1.1f, 1e-3);  // half a hint pulse in
        }
        run->touchUp(0, c.drop);
        EXPECT_FALSE(layer->isHintRunning());
        EXPECT_EQ(layer->getSelectIndex(), -1);
        EXPECT_EQ(layer->getIcon(c.sticker)->getTag(),
                  c.placed ? StickerLayer::kPlaced : StickerLayer::kUnplaced);
        placed += c.placed;
        EXPECT_EQ(layer->getCount(), placed);
        if (c.placed) {
            EXPECT_EQ(sticker->getPosition(), markAt(c.sticker));
            EXPECT_EQ(sticker->getOpacity(), 0);
            EXPECT_NEAR(sticker->getScale(), 0.9f, 1e-5);
            EXPECT_EQ(sticker->getLocalZOrder(), 0);
            run->advance(0.55);
            EXPECT_EQ(sticker->getOpacity(), 255);
            EXPECT_NEAR(sticker->getScale(), 1.0f, 1e-5);
            EXPECT_EQ(layer->getMark(c.sticker)->getOpacity(), 0);
        } else {
            EXPECT_FALSE(sticker->isVisible());
            Sprite* icon = layer->getIcon(c.sticker);
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(icon->getLocalZOrder(), 3);
            run->advance(0.12);
            EXPECT_EQ(icon->getPosition(), iconAt(c.sticker));
            EXPECT_EQ(icon->getLocalZOrder(), 0);
        }
    }
    // A sparkle and its sound for each placement, reports of the placed stickers only.
    EXPECT_EQ(soundsOf(kBurstSound).size(), 2u);
    EXPECT_EQ(placementTags(),
              (std::vector<int>{layer->getSticker(0)->getTag(), layer->getSticker(1)->getTag()}));
    ASSERT_EQ(game->placements.size(), 2u);
    EXPECT_EQ(game->placements[1].node, layer->getSticker(1));
}

// Icon i first pulses 3 + 0.1 i s after creation (0.2 s up to 1.2); after a drop the pulses restart with
// 0.05 s steps, counted over the unplaced icons only.
TEST_F(Stickers, IconsPulseOneAfterAnotherAndQuickerAfterADrop) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    const double created = now() - HeadlessRunner::kFrame;  // the layer was made in the frame before
    run->advance(3.0 + 0.2 - (now() - created));
    EXPECT_NEAR(layer->getIcon(0)->getScale(), 1.2f, 0.02f);
    EXPECT_NEAR(layer->getIcon(1)->getScale(), 1.1f, 0.02f);  // 0.1 s behind
    EXPECT_NEAR(layer->getIcon(3)->getScale(), 1.0f, 1e-5);   // not yet
    EXPECT_TRUE(layer->isPulsing(5));

    dropAt(0, markAt(0));  // placed: the pulses stop now and restart when its drop animation ends
    for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(layer->isPulsing(i)) << i;
    EXPECT_NEAR(layer->getIcon(1)->getScale(), 1.0f, 1e-5);
    run->advance(0.5);
    EXPECT_FALSE(layer->isPulsing(0));
    const double restarted = now();
    for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(layer->isPulsing(i)) << i;
    // Icon 1 is the first unplaced one: it blinks 3 s later, up to 1.2 within 0.05 s.
    run->advance(3.05 - (now() - restarted) + 0.001);
    EXPECT_NEAR(layer->getIcon(1)->getScale(), 1.2f, 0.05f);
    run->advance(0.1);
    EXPECT_NEAR(layer->getIcon(1)->getScale(), 1.0f, 0.05f);
}

// A drop away while a placed sticker still settles restarts the pulses, and so does the settling's end a
// moment later: each icon keeps one pulse, not two fighting over its scale.
TEST_F(Stickers, PulsesRestartedTwiceDoNotStack) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    dropAt(0, markAt(0));  // settles over 0.5 s, then restarts the pulses
    run->step(2);
    dropAt(1, {400, 400});  // back at once: restarts them now
    run->advance(1.0);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(layer->getIcon(i)->getNumberOfRunningActions(), 1u) << i;
}

// Fault case: a pick within 0.1 s of another sticker's drop stops only the pulses; the dropped icon still
// lands in the bar, can be picked again, and the activity can still be finished.
TEST_F(Stickers, APickRightAfterADropLetsTheFlightHomeFinish) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    dropAt(0, {400, 400});  // beside every mark: icon 0 flies home over 0.1 s
    run->step(2);
    Sprite* flying = layer->getIcon(0);
    ASSERT_GT(flying->getPositionY(), StickerLayer::kBarHeight);  // still above the bar
    run->touchDown(0, iconAt(1));
    ASSERT_EQ(layer->getSelectIndex(), 1);
    run->advance(0.2);
    EXPECT_EQ(flying->getPosition(), iconAt(0));
    EXPECT_EQ(flying->getLocalZOrder(), 0);
    run->touchMove(0, markAt(1));
    run->touchUp(0, markAt(1));

    for (size_t i : {0, 2, 3, 4, 5}) dropAt(i, markAt(i));
    EXPECT_EQ(layer->getCount(), 6);
    run->advance(5);
    EXPECT_EQ(game->reports.size(), 1u);
}

// Placing everything: the bar waits 1 s after the last drop animation, fades over 1 s, the end sequence
// runs and endFormat comes 2 s later; the 8888 node is reported once, right after the last drop animation.
TEST_F(Stickers, CompletionFadesTheBarAndReportsOnce) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    for (size_t i = 0; i < 5; ++i) {
        dropAt(i, markAt(i));
        run->advance(0.6);
    }
    dropAt(5, markAt(5));
    const double lastDrop = now();
    EXPECT_TRUE(layer->isPlayEnabled());  // play stops when the drop animation ends
    run->advance(0.5 + HeadlessRunner::kFrame);
    EXPECT_FALSE(layer->isPlayEnabled());
    ASSERT_EQ(placementTags().size(), 7u);
    EXPECT_EQ(placementTags().back(), StickerLayer::kAllPlacedTag);
    EXPECT_NEAR(game->placements.back().at - lastDrop, 0.5, kFrameSlack);

    run->advance(1.5);
    EXPECT_GT(layer->getBar()->getOpacity(), 0);
    EXPECT_FALSE(layer->hasEnded());
    run->advance(0.6);
    EXPECT_EQ(layer->getBar()->getOpacity(), 0);
    EXPECT_TRUE(layer->hasEnded());
    run->advance(2.5);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_NEAR(game->reports[0].at - lastDrop, 0.5 + 2 + 2, 2 * kFrameSlack);
    EXPECT_EQ(placementTags().size(), 7u);
}

// Fault case: the last two stickers land within 0.5 s, so both drop animations end after everything is
// placed; completion (play off, the bar's fade, the 8888 report) still happens once.
TEST_F(Stickers, TwoLastStickersLandingTogetherCompleteOnce) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    for (size_t i = 0; i < 4; ++i) {
        dropAt(i, markAt(i));
        run->advance(0.6);
    }
    dropAt(4, markAt(4));
    run->step(2);
    dropAt(5, markAt(5));
    run->advance(6);
    int allPlaced = 0;
    for (int tag : placementTags()) allPlaced += tag == StickerLayer::kAllPlacedTag;
    EXPECT_EQ(allPlaced, 1);
    EXPECT_EQ(traced("format.end").size(), 1u);
    EXPECT_EQ(game->reports.size(), 1u);
}

TEST_F(Stickers, WithoutActionCallBackOnlyTheEndIsHeard) {
    StickerLayer* layer = start(false);
    ASSERT_NE(layer, nullptr);
    for (size_t i = 0; i < 6; ++i) {
        dropAt(i, markAt(i));
        run->advance(0.6);
    }
    run->advance(4.5);
    EXPECT_TRUE(game->placements.empty());
    EXPECT_EQ(game->reports.size(), 1u);
}

// Fault case: a cancelled touch (a system dialog, a gesture) sends the sticker home like a drop beside its
// mark, even over the mark; the next touch picks and places normally.
TEST_F(Stickers, ACancelledTouchSendsTheStickerHome) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->touchDown(0, iconAt(2));
    run->touchMove(0, markAt(2));
    ASSERT_TRUE(layer->isHintRunning());
    run->touchCancel(0, markAt(2));
    EXPECT_EQ(layer->getSelectIndex(), -1);
    EXPECT_FALSE(layer->isHintRunning());
    EXPECT_FALSE(layer->getSticker(2)->isVisible());
    EXPECT_EQ(layer->getIcon(2)->getTag(), StickerLayer::kUnplaced);
    EXPECT_EQ(layer->getCount(), 0);
    run->advance(0.2);
    EXPECT_TRUE(layer->getIcon(2)->isVisible());
    EXPECT_EQ(layer->getIcon(2)->getPosition(), iconAt(2));

    run->touchDown(0, {600, 400});  // a touch that picks nothing moves no stranded sticker
    run->touchMove(0, markAt(2));
    run->touchUp(0, markAt(2));
    EXPECT_FALSE(layer->getSticker(2)->isVisible());
    dropAt(2, markAt(2));
    EXPECT_EQ(layer->getIcon(2)->getTag(), StickerLayer::kPlaced);
}

// A finger that comes down again before its lift was reported: the sticker it carried goes home from
// where it was carried to, and the new touch picks the icon it lands on, not the old sticker's icon
// flying home through that spot.
TEST_F(Stickers, AFingerDownAgainBeforeItsLiftSendsTheCarriedStickerHomeFromWhereItWas) {
    StickerLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    const Vec2 carried{500, 400};
    run->touchDown(0, iconAt(0));
    run->touchMove(0, carried);
    run->touchDown(0, iconAt(2));  // the lift at carried never came
    EXPECT_EQ(layer->getSelectIndex(), 2);
    EXPECT_TRUE(layer->getSticker(2)->isVisible());
    EXPECT_FALSE(layer->getSticker(0)->isVisible());
    EXPECT_TRUE(layer->getIcon(0)->isVisible());
    EXPECT_EQ(layer->getIcon(0)->getPosition(), carried);  // its flight home starts there
    run->advance(0.2);
    EXPECT_EQ(layer->getIcon(0)->getPosition(), iconAt(0));
    EXPECT_EQ(layer->getIcon(0)->getLocalZOrder(), 0);
    run->touchMove(0, markAt(2));
    run->touchUp(0, markAt(2));
    EXPECT_EQ(layer->getIcon(2)->getTag(), StickerLayer::kPlaced);
    EXPECT_EQ(layer->getIcon(0)->getTag(), StickerLayer::kUnplaced);
}

}  // namespace
