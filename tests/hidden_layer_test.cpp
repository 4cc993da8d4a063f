// The hidden-object layer on the virtual clock, hosted by the test game the
// way the games host it: the bar and its pictures, what a touch finds (edge
// of a circle, overlapping circles in list order, found objects), what it
// misses (the cross and its sound, restarted by rapid misses), the bar's
// strip and the second finger, and the end: play off, the bar fading, and
// endFormat once, 4 s after the last find.

#include <string>
#include <vector>

#include "Classes/layers/FindHiidenLayer.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "tests/support/format_fixture.h"
#include "tests/support/layer_probes.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr const char* kMissSound = "sound/game_base_6.mp3";
constexpr const char* kBurstSound = "sound/ui_base_4.mp3";
constexpr const char* kEndSound = "minigame_assets/sound/game_base_7.mp3";
const Color4B kBarColor{71, 122, 243, 255};

/// Three objects: the first two circles overlap around (320, 300).
const HitCircle kCircles[] = {{300, 300, 50}, {340, 300, 50}, {700, 400, 40}};

class HiddenLayer : public FormatFixture {
protected:
    void SetUp() override {
        FormatFixture::SetUp();
        SpriteFrameCache::getInstance().addSpriteFramesWithFile("game_Tamiro03_05/data_item.plist");
        circles = circleNodes(kCircles);
    }

    FindHiidenLayer* start() {
        game = hostActivity([this]() -> GameFormatLayer* {
            std::vector<Sprite*> objects;
            for (int i = 1; i <= int(circles.size()); ++i)
                objects.push_back(
                    Sprite::createWithSpriteFrameName("hidden_2_a_" + std::to_string(i) + ".png"));
            return FindHiidenLayer::create(Sprite::create("game_Tamiro03_05/bg_2.jpg"), kBarColor, objects,
                                           circles);
        });
        return game ? game->activity<FindHiidenLayer>() : nullptr;
    }

    static int foundCount(const FindHiidenLayer* layer) {
        int n = 0;
        for (const auto& object : layer->getObjects()) n += object->getTag() == -1;
        return n;
    }

    PointList circles;
    FormatTestGame* game = nullptr;
};

TEST_F(HiddenLayer, BarShowsTheObjectsEvenlySpacedOverThePicture) {
    FindHiidenLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getFormatType(), GameFormatLayer::kHidden);
    EXPECT_EQ(layer->getObjectCount(), 3);
    EXPECT_EQ(layer->getBlingSize(), (Size{1024 * 0.8f, 614 * 0.8f}));
    EXPECT_EQ(layer->getBlingPosition(), (Vec2{512, 307}));

    LayerColor* bar = layer->getBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), (Size{1024, 120}));
    EXPECT_EQ(bar->getColor(), (Color3B{71, 122, 243}));
    ASSERT_NE(bar->getParent(), nullptr);
    EXPECT_EQ(bar->getParent()->getParent(), layer);  // on the picture
    EXPECT_EQ(bar->getParent()->getAnchorPoint(), (Vec2{0, 0}));

    float widths = 0;
    for (const auto& object : layer->getObjects()) widths += object->getContentSize().width;
    const float gap = (1024 - widths) / 4;
    float left = gap;
    for (const auto& object : layer->getObjects()) {
        EXPECT_EQ(object->getParent(), bar);
        EXPECT_EQ(object->getTag(), 0);
        EXPECT_EQ(object->getAnchorPoint(), (Vec2{0, 0.5f}));
        EXPECT_NEAR(object->getPositionX(), left, 1e-3);
        EXPECT_EQ(object->getPositionY(), 60);
        left += object->getContentSize().width + gap;
    }
    EXPECT_NEAR(left, 1024, 1e-3);  // the last gap ends at the right edge

    ASSERT_NE(layer->getMissMark(), nullptr);
    EXPECT_FALSE(layer->getMissMark()->isVisible());
    EXPECT_EQ(layer->getMissMark()->getResourceName(), "x.png");
}

// Each case is one touch on a fresh layer after the given objects were found (by index, in order).
TEST_F(HiddenLayer, WhatATouchFinds) {
    struct Case {
        const char* what;
        std::vector<int> foundBefore;
        Vec2 at;
        int finds;  // the object found, -1 for a miss, -2 when nothing at all happens
        bool claimed = true;
        int id = 0;
    };
    const Case cases[] = {
        {"on the edge of a circle", {}, {700, 440}, 2},
        {"just outside the edge", {}, {700, 440.05f}, -1},
        {"where circles overlap: the first in the list", {}, {320, 300}, 0},
        {"overlap again: the other one", {0}, {320, 300}, 1},
        {"a found object is a miss", {2}, {700, 400}, -1},
        {"the bar's top line is the bar", {}, {700, 120}, -2},
        {"just above the bar", {}, {700, 120.5f}, -1},
        {"a second finger", {}, {300, 300}, -2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindHiidenLayer* layer = start();
        ASSERT_NE(layer, nullptr);
        for (int index : c.foundBefore) {
            const HitCircle& h = kCircles[index];
            run->tap({h.x, h.y + h.z - 1});  // inside only this circle
        }
        ASSERT_EQ(foundCount(layer), int(c.foundBefore.size()));
        run->advance(2);
        const size_t missesBefore = soundsOf(kMissSound).size();
        const size_t ringsBefore = spritesShowing(layer, "o.png").size();

        UnclaimedTouches unclaimed;
        run->touchDown(c.id, c.at);
        run->touchUp(c.id, c.at);
        run->step(1);
        EXPECT_EQ(unclaimed.count, c.claimed ? 0 : 1);
        const bool missed = c.finds == -1;
        EXPECT_EQ(soundsOf(kMissSound).size() - missesBefore, missed ? 1u : 0u);
        EXPECT_EQ(layer->getMissMark()->isVisible(), missed);
        if (missed) {
            EXPECT_EQ(layer->getMissMark()->getPosition(), c.at);
        }
        if (c.finds >= 0) {
            EXPECT_EQ(layer->getObjects()[size_t(c.finds)]->getTag(), -1);
            EXPECT_EQ(spritesShowing(layer, "o.png").size(), ringsBefore + 2);
        } else {
            EXPECT_EQ(spritesShowing(layer, "o.png").size(), ringsBefore);
        }
        EXPECT_EQ(foundCount(layer), int(c.foundBefore.size()) + (c.finds >= 0));
        EXPECT_EQ(layer->getCount(), foundCount(layer));
    }
}

TEST_F(HiddenLayer, AFindMarksTheObjectAndItsPictureAndStopsTheCross) {
    FindHiidenLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->tap({600, 500});  // a miss first: the cross is flashing
    ASSERT_TRUE(layer->getMissMark()->isVisible());
    run->tap({700, 400});
    EXPECT_FALSE(layer->getMissMark()->isVisible());
    EXPECT_EQ(childrenOfType(layer, "BlingBling"), 1);
    EXPECT_EQ(soundsOf(kBurstSound).size(), 1u);

    const std::vector<Sprite*> marks = spritesShowing(layer, "o.png");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->getPosition(), (Vec2{700, 400}));
    const Sprite* picture = layer->getObjects()[2].get();
    EXPECT_EQ(marks[1]->getPosition(),
              (Vec2{picture->getPositionX() + picture->getContentSize().width / 2, 60}));
    ASSERT_EQ(layer->getFoundMarks().size(), 1u);
    EXPECT_EQ(layer->getFoundMarks()[0].get(), marks[1]);
    for (Sprite* mark : marks) {
        EXPECT_EQ(mark->getLocalZOrder(), 2);
        EXPECT_LT(mark->getOpacity(), 255);  // fading in
    }
    run->advance(0.5);
    for (Sprite* mark : marks) EXPECT_EQ(mark->getOpacity(), 255);

    // The layer searches copies of the game's circles.
    ASSERT_EQ(layer->getCircles().size(), circles.size());
    for (size_t i = 0; i < circles.size(); ++i) {
        EXPECT_NE(layer->getCircles()[i].get(), circles[i].get());
        EXPECT_EQ(layer->getCircles()[i]->circle.z, kCircles[i].z);
    }
}

TEST_F(HiddenLayer, RapidMissesRestartTheCrossAtEachPlace) {
    FindHiidenLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    Sprite* cross = layer->getMissMark();
    run->tap({500, 500});
    run->advance(0.7);  // fully in, waiting
    EXPECT_EQ(cross->getOpacity(), 255);
    run->tap({150, 200});
    EXPECT_EQ(cross->getPosition(), (Vec2{150, 200}));
    EXPECT_LT(cross->getOpacity(), 30);  // fading in again from nothing
    run->advance(1.0);  // 1.7 s after the first miss, its flash would be over; this one is not
    EXPECT_TRUE(cross->isVisible());
    run->advance(0.6);
    EXPECT_FALSE(cross->isVisible());
    EXPECT_EQ(soundsOf(kMissSound).size(), 2u);
}

TEST_F(HiddenLayer, SoundOffMissesSilentlyButShowsTheCross) {
    Util::getInstance()->isBackSound = false;
    FindHiidenLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->tap({500, 500});
    EXPECT_TRUE(layer->getMissMark()->isVisible());
    run->tap({700, 400});
    EXPECT_EQ(foundCount(layer), 1);
    EXPECT_TRUE(soundFiles().empty());
}

TEST_F(HiddenLayer, LastFindEndsPlayFadesTheBarAndReportsOnce) {
    FindHiidenLayer* layer = start();
    ASSERT_NE(layer, nullptr);
    run->tap({300, 260});
    run->tap({340, 340});
    const double lastFind = now();
    run->tap({700, 400});
    EXPECT_FALSE(layer->isPlayEnabled());
    EXPECT_EQ(childrenOfType(layer, "BlingBling"), 3);  // the last find sparkles and marks as usual
    EXPECT_EQ(spritesShowing(layer, "o.png").size(), 6u);

    UnclaimedTouches unclaimed;
    run->tap({600, 500});  // refused: no cross, no sound
    EXPECT_EQ(unclaimed.count, 1);
    EXPECT_FALSE(layer->getMissMark()->isVisible());

    run->advance(0.9);
    EXPECT_EQ(layer->getBar()->getOpacity(), 255);  // the bar waits 1 s
    run->advance(0.6);
    EXPECT_GT(layer->getBar()->getOpacity(), 0);
    EXPECT_LT(layer->getBar()->getOpacity(), 255);
    run->advance(0.6);
    EXPECT_EQ(layer->getBar()->getOpacity(), 0);
    for (const auto& object : layer->getObjects()) EXPECT_EQ(object->getOpacity(), 0);
    for (const auto& mark : layer->getFoundMarks()) EXPECT_EQ(mark->getOpacity(), 0);
    for (Sprite* ring : spritesShowing(layer, "o.png")) {
        if (ring->getPositionY() > 120) {
            EXPECT_EQ(ring->getOpacity(), 255);  // the picture's rings stay
        }
    }

    ASSERT_EQ(soundsOf(kEndSound).size(), 1u);
    EXPECT_NEAR(soundsOf(kEndSound)[0].startedAt - lastFind, 2.0, 2 * kFrameSlack);
    EXPECT_TRUE(game->reports.empty());
    run->advance(2.0);
    ASSERT_EQ(game->reports.size(), 1u);
    EXPECT_EQ(game->reports[0].layer, layer);
    EXPECT_NEAR(game->reports[0].at - lastFind, 4.0, 2 * kFrameSlack);
    run->advance(3.0);
    EXPECT_EQ(game->reports.size(), 1u);
}

}  // namespace
