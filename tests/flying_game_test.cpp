// The flying game: set-up and field, items and clouds, the scrolling, the
// one-hit-per-frame scan, apples and the gauge up to the goal and the ending,
// stun, boost and blinking, and the touch control.
//
// Most scans are run with update(0): the world stands still, so a test puts
// an item exactly where it wants it. Timed behaviour runs on the director's
// virtual clock.

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "Classes/games/GameTamiro03_06.h"
#include "Classes/menu/GameLauncher.h"
#include "engine/action/Animate.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/support/game_fixture.h"

using namespace engine;
using namespace gametest;

namespace {

constexpr float kPlaneX = 202, kPlaneY = 614 - 321;
const char* const kAppleSound = "sound/game_base_2.mp3";
const char* const kStunSound = "game_Tamiro03_06/game_fly_2.mp3";
const char* const kBoostSound = "game_Tamiro03_06/game_fly_3.mp3";
const char* const kSpentPoisonSound = "game_Tamiro03_06/game_fly_5.mp3";

/// The game with its state in reach of the tests.
class FlyingProbe : public GameTamiro03_06 {
public:
    static FlyingProbe* create() { return createAutoreleased<FlyingProbe>(); }

    using GameScene::hasStartCountdown;
    using GameScene::isEnding;
    using GameScene::openingLayer;
    using GameTamiro03_06::addItem;
    using GameTamiro03_06::appleCount;
    using GameTamiro03_06::bgFirst;
    using GameTamiro03_06::bgSecond;
    using GameTamiro03_06::cloudLayer;
    using GameTamiro03_06::distance;
    using GameTamiro03_06::gameLayer;
    using GameTamiro03_06::gauge;
    using GameTamiro03_06::groundFirst;
    using GameTamiro03_06::groundSecond;
    using GameTamiro03_06::isFever;
    using GameTamiro03_06::isPlayEnable;
    using GameTamiro03_06::isReady;
    using GameTamiro03_06::isStuck;
    using GameTamiro03_06::itemLayer;
    using GameTamiro03_06::lastTouchPoint;
    using GameTamiro03_06::nextDecoX;
    using GameTamiro03_06::nextItemX;
    using GameTamiro03_06::plane;
    using GameTamiro03_06::planeHitBox;
    using GameTamiro03_06::touchPoint;
};

bool shows(const Sprite* sprite, const char* frame) {
    return sprite->isFrameDisplayed(SpriteFrameCache::getInstance().findSpriteFrame(frame));
}

class Flying : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        game = FlyingProbe::create();
        ASSERT_NE(game, nullptr);
        startInScene(game);
    }

    /// Taps through the opening; the flight is built with the generator seeded to seed.
    void begin(unsigned seed = 7) {
        std::srand(seed);
        run->advance(3.1);
        run->tap({512, 307});
        for (int i = 0; i < 10 && !game->plane; ++i) run->step();
        ASSERT_NE(game->plane, nullptr);
        begunAt = now();
    }

    /// begin() with the items cleared and later ones made far ahead: only a test's own items meet the plane.
    void beginEmpty(unsigned seed = 7) {
        begin(seed);
        game->itemLayer->removeAllChildren();
        game->nextItemX = 1e7f;
    }

    /// An item of a kind over the plane's centre (offset by dx, dy).
    Sprite* atPlane(int tag, float dx = 0, float dy = 0) {
        const Vec2 p = game->plane->getPosition();
        return game->addItem(tag, game->distance + p.x + dx, p.y + dy);
    }

    /// One scan with the world standing still.
    void scan() { game->update(0); }

    size_t heard(const char* file) const { return soundsOf(file).size(); }

    /// Steps frames until seconds have passed since since (a clock time).
    void until(double since, double seconds) { run->advance(since + seconds - now()); }

    FlyingProbe* game = nullptr;
    double begunAt = 0;
};

// --- set-up and field ---------------------------------------------------------------------------

TEST_F(Flying, SetUpBuildsAnimationsAndOpensWithThePicture) {
    EXPECT_STREQ(game->getTypeName(), "GameTamiro03_06");
    EXPECT_TRUE(game->hasStartCountdown);
    EXPECT_FALSE(game->isPlayEnable);
    EXPECT_NE(game->openingLayer, nullptr);
    ASSERT_NE(game->gameLayer, nullptr);
    EXPECT_EQ(game->gameLayer->getParent(), game);
    EXPECT_EQ(game->gameLayer->getChildrenCount(), 0u);

    struct Expected {
        const char* name;
        std::vector<const char*> frames;
        float delay;
    };
    const Expected animations[] = {
        {"normal_plane", {"apple_b_1.png", "apple_b_2.png", "apple_b_3.png"}, 1.0f / 12},
        {"poison_plane", {"apple_b_4.png", "apple_b_5.png", "apple_b_6.png"}, 1.0f / 12},
        {"booster_effect", {"apple_b_7.png", "apple_b_8.png"}, 0.0625f},
        {"poison_effect", {"apple_b_9.png", "apple_b_10.png"}, 0.125f},
        {"poison_apple", {"apple_c_2.png", "apple_c_3.png"}, 0.5f},
    };
    for (const Expected& e : animations) {
        SCOPED_TRACE(e.name);
        Animation* animation = AnimationCache::getInstance().getAnimation(e.name);
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->getFrames().size(), e.frames.size());
        for (size_t i = 0; i < e.frames.size(); ++i)
            EXPECT_EQ(animation->getFrames()[i]->getSpriteFrame(),
                      SpriteFrameCache::getInstance().findSpriteFrame(e.frames[i]));
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), e.delay);
        EXPECT_EQ(animation->getLoops(), 1);
    }

    // The menu's fourth icon makes this game.
    Scene* fromMenu = createGameScene(gameSlotIndex("GameTamiro03_06"));
    ASSERT_NE(fromMenu, nullptr);
    ASSERT_EQ(fromMenu->getChildrenCount(), 1u);
    EXPECT_STREQ(fromMenu->getChildren()[0]->getTypeName(), "GameTamiro03_06");
}

TEST_F(Flying, BeginLaysOutTheFieldAndSchedulesTheNarration) {
    begin();
    EXPECT_EQ(game->appleCount, 7);
    EXPECT_EQ(game->nextDecoX, 1024);
    EXPECT_TRUE(game->isPlayEnable);
    EXPECT_FALSE(game->isFever || game->isStuck || game->isReady);
    EXPECT_EQ(heard("sound/game_base_1.mp3"), 1u);  // the countdown

    // Sky, sky, ground, ground at z 0 in that order, each half its own rectangle of the picture.
    const std::vector<Node*>& field = game->gameLayer->getChildren();
    ASSERT_GE(field.size(), 4u);
    Sprite* halves[] = {game->bgFirst, game->bgSecond, game->groundFirst, game->groundSecond};
    const Rect rects[] = {{0, 0, 1024, 614}, {1024, 0, 1024, 614}, {0, 0, 1024, 174}, {1024, 0, 1024, 174}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(field[size_t(i)], halves[i]);
        EXPECT_EQ(halves[i]->getLocalZOrder(), 0);
        EXPECT_EQ(halves[i]->getAnchorPoint(), (Vec2{0, 0}));
        EXPECT_EQ(halves[i]->getTextureRect(), rects[i]);
    }
    Node* decoration = game->bgFirst->getChildByTag(0);
    ASSERT_NE(decoration, nullptr);
    EXPECT_EQ(decoration->getPositionX(), 300);
    EXPECT_GE(decoration->getPositionY(), 250);
    EXPECT_LT(decoration->getPositionY(), 450);

    EXPECT_EQ(game->cloudLayer->getLocalZOrder(), 1);
    EXPECT_EQ(game->itemLayer->getLocalZOrder(), 1);
    EXPECT_GT(game->itemLayer->getOrderOfArrival(), game->cloudLayer->getOrderOfArrival());  // items above
    EXPECT_EQ(game->cloudLayer->getChildrenCount(), 20u);
    EXPECT_EQ(game->itemLayer->getChildrenCount(), 40u);

    struct Placed {
        const char* frame;
        Vec2 position;
        int z;
    };
    const Placed hud[] = {{"apple_d_1.png", {258, 532}, 4}, {"apple_d_3.png", {80, 532}, 6}};
    for (const Placed& p : hud) {
        SCOPED_TRACE(p.frame);
        Sprite* found = nullptr;
        for (Node* child : field)
            if (auto* s = dynamic_cast<Sprite*>(child); s && shows(s, p.frame)) found = s;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getPosition(), p.position);
        EXPECT_EQ(found->getLocalZOrder(), p.z);
    }
    EXPECT_EQ(game->gauge->getPosition(), (Vec2{258, 532}));
    EXPECT_EQ(game->gauge->getLocalZOrder(), 5);
    EXPECT_EQ(game->gauge->getPercentage(), 0);
    EXPECT_EQ(game->gauge->getMidpoint(), (Vec2{0, 0}));
    EXPECT_EQ(game->gauge->getBarChangeRate(), (Vec2{1, 0}));
    EXPECT_EQ(game->plane->getPosition(), (Vec2{kPlaneX, kPlaneY}));
    EXPECT_EQ(game->plane->getLocalZOrder(), 3);
    EXPECT_EQ(game->plane->getContentSize(), (Size{300, 180}));  // the plane's frames are showing

    const char* narration = "game_Tamiro03_06/narr_1.mp3";
    until(begunAt, 1.9);
    EXPECT_EQ(heard(narration), 0u);
    until(begunAt, 2.1);
    ASSERT_EQ(heard(narration), 1u);
    EXPECT_NEAR(soundsOf(narration)[0].startedAt - begunAt, 2.0, 0.02);
}

TEST_F(Flying, ItemsTakeTheirSharesGapsLanesAndBob) {
    beginEmpty(11);
    game->nextItemX = 0;
    constexpr int kItems = 2000;
    game->makeItem(kItems);
    const std::vector<Node*>& items = game->itemLayer->getChildren();
    ASSERT_EQ(items.size(), size_t(kItems));

    std::map<int, int> kinds;
    std::set<float> lanes;
    for (size_t i = 0; i < items.size(); ++i) {
        const int tag = items[i]->getTag();
        ++kinds[tag];
        lanes.insert(items[i]->getPositionY());
        if (i + 1 == items.size()) break;
        const int gap = int(items[i + 1]->getPositionX() - items[i]->getPositionX());
        const int base = tag == GameTamiro03_06::kTagPoison ? 300 : 150;
        EXPECT_TRUE(gap >= base && gap <= base + 180 && (gap - base) % 20 == 0)
            << "item " << i << " gap " << gap;
    }
    EXPECT_EQ(lanes, (std::set<float>{200, 400}));
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_NEAR(kinds[GameTamiro03_06::kTagApple], kItems * 29 / 50, 80);
    EXPECT_NEAR(kinds[GameTamiro03_06::kTagPoison], kItems * 15 / 50, 80);
    EXPECT_NEAR(kinds[GameTamiro03_06::kTagBooster], kItems * 6 / 50, 50);

    // One of each kind: look and bobbing (5 points up, back, 5 down, over 1.4 s).
    std::map<int, Sprite*> sample;
    for (Node* n : items) sample.emplace(n->getTag(), static_cast<Sprite*>(n));
    const float y0 = sample[GameTamiro03_06::kTagApple]->getPositionY();
    const double start = now();
    until(start, 0.35);
    EXPECT_NEAR(sample[GameTamiro03_06::kTagApple]->getPositionY(), y0 + 5, 0.3);
    until(start, 1.05);
    EXPECT_NEAR(sample[GameTamiro03_06::kTagApple]->getPositionY(), y0 - 5, 0.3);
    until(start, 1.1);  // the booster's animation (two frames of 0.5 s) has ended on its last frame
    EXPECT_TRUE(shows(sample[GameTamiro03_06::kTagApple], "apple_c_1.png"));
    EXPECT_TRUE(shows(sample[GameTamiro03_06::kTagPoison], "apple_c_4.png"));
    EXPECT_TRUE(shows(sample[GameTamiro03_06::kTagBooster], "apple_c_3.png"));
}

// --- scrolling and clouds ----------------------------------------------------------------------

TEST_F(Flying, ScrollPositionsAtChosenDistances) {
    begin();
    struct Case {
        float distance, first, second;
    };
    // first = 1023 - trunc(d + 1023) mod 2046, second = 1023 - trunc(d) mod 2046, worked out by hand.
    const Case cases[] = {
        {0, 0, 1023},        {500.5f, -500, 523}, {1022.9f, -1022, 1}, {1023, 1023, 0},
        {2045.5f, 1, -1022}, {2046, 0, 1023},     {3000.9f, -954, 69}, {40920, 0, 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        game->distance = c.distance;
        game->update(0);
        EXPECT_EQ(game->bgFirst->getPositionX(), c.first);
        EXPECT_EQ(game->groundFirst->getPositionX(), c.first);
        EXPECT_EQ(game->bgSecond->getPositionX(), c.second);
        EXPECT_EQ(game->groundSecond->getPositionX(), c.second);
        EXPECT_EQ(game->cloudLayer->getPositionX(), -c.distance);
        EXPECT_EQ(game->itemLayer->getPositionX(), -c.distance);
    }

    // Speed: 250 points a second, 680 while boosted.
    game->distance = 100;
    for (bool fever : {false, true}) {
        game->isFever = fever;
        const float from = game->distance;
        run->step(60);
        EXPECT_NEAR(game->distance - from, fever ? 680 : 250, 0.05);
    }
    game->isFever = false;

    // The decoration moves when the distance reaches the mark, and the mark steps on by 2048.
    game->nextDecoX = 50000;
    game->distance = 49999.f;
    game->update(0);
    EXPECT_EQ(game->nextDecoX, 50000);
    game->distance = 50000;
    game->update(0);
    EXPECT_EQ(game->nextDecoX, 52048);
}

TEST_F(Flying, CloudBandsAndTheirRemoval) {
    begin(3);
    game->distance = 1000;
    game->cloudLayer->removeAllChildren();
    game->makeBackCloud();
    const std::vector<Node*>& clouds = game->cloudLayer->getChildren();
    ASSERT_EQ(clouds.size(), 20u);
    for (size_t k = 0; k < clouds.size(); ++k) {
        SCOPED_TRACE(k);
        const Node* c = clouds[k];
        EXPECT_GE(c->getPositionX(), 2324);
        EXPECT_LE(c->getPositionX(), 2324 + 1800 + 99);
        EXPECT_GE(c->getPositionY(), 490 - 30 * float(k));
        EXPECT_LE(c->getPositionY(), 490 - 30 * float(k) + 20);
        const float steps = (c->getScale() - 0.4f) / 0.2f;
        EXPECT_NEAR(steps, std::round(steps), 1e-4) << c->getScale();
        EXPECT_GE(std::lround(steps), 0);
        EXPECT_LE(std::lround(steps), 3);
    }

    // 19 left, one of them out of view: a new band comes and nothing is removed in that frame.
    RefPtr<Node> gone = clouds[0];
    gone->setPositionX(game->distance - 301);
    game->cloudLayer->removeChild(clouds[1]);
    game->update(0);
    EXPECT_EQ(game->cloudLayer->getChildrenCount(), 39u);
    EXPECT_EQ(gone->getParent(), game->cloudLayer);
    game->update(0);
    EXPECT_EQ(game->cloudLayer->getChildrenCount(), 38u);
    EXPECT_EQ(gone->getParent(), nullptr);
    // Exactly 300 to the left stays.
    game->cloudLayer->getChildren()[0]->setPositionX(game->distance - 300);
    game->update(0);
    EXPECT_EQ(game->cloudLayer->getChildrenCount(), 38u);
}

// --- the scan ------------------------------------------------------------------------------------

TEST_F(Flying, HitBoxIsThePlaneShrunkByMargins) {
    beginEmpty();
    game->distance = 1000;  // whole numbers: the edges meet exactly
    EXPECT_EQ(game->planeHitBox(), (Rect{kPlaneX - 150 + 110, kPlaneY - 90 + 50, 80, 80}));
    // An apple (72 wide) whose box just touches the hit box is taken; one a point further is not.
    struct Case {
        float dx;
        bool taken;
    };
    const Case cases[] = {{-76, true}, {-77, false}, {76, true}, {77, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        game->itemLayer->removeAllChildren();
        Sprite* apple = atPlane(GameTamiro03_06::kTagApple, c.dx);
        ASSERT_EQ(apple->getContentSize().width, 72);
        scan();
        EXPECT_EQ(apple->getTag() == GameTamiro03_06::kTagTaken, c.taken);
    }
}

TEST_F(Flying, TwoOverlappingItemsGiveOneHitPerFrame) {
    beginEmpty();
    Sprite* older = atPlane(GameTamiro03_06::kTagApple);
    Sprite* younger = atPlane(GameTamiro03_06::kTagApple, 10);
    scan();
    EXPECT_EQ(older->getTag(), GameTamiro03_06::kTagTaken);
    EXPECT_EQ(younger->getTag(), GameTamiro03_06::kTagApple);
    EXPECT_EQ(game->appleCount, 8);
    EXPECT_EQ(heard(kAppleSound), 1u);
    scan();  // still over the plane: taken in the next frame
    EXPECT_EQ(younger->getTag(), GameTamiro03_06::kTagTaken);
    EXPECT_EQ(game->appleCount, 9);

    // A poison apple behind an apple does not stun in the apple's frame.
    Sprite* apple = atPlane(GameTamiro03_06::kTagApple);
    Sprite* poison = atPlane(GameTamiro03_06::kTagPoison);
    scan();
    EXPECT_EQ(apple->getTag(), GameTamiro03_06::kTagTaken);
    EXPECT_EQ(poison->getTag(), GameTamiro03_06::kTagPoison);
    EXPECT_FALSE(game->isStuck);
}

TEST_F(Flying, AFrameThatRemovesAnItemHandlesNoHit) {
    beginEmpty();
    game->distance = 1000;
    struct Case {
        float screenX;
        bool removed;
    };
    for (const Case& c : {Case{-501, true}, Case{-500, false}}) {
        SCOPED_TRACE(c.screenX);
        game->itemLayer->removeAllChildren();
        RefPtr<Sprite> old = game->addItem(GameTamiro03_06::kTagBooster, game->distance + c.screenX, 200);
        RefPtr<Sprite> apple = atPlane(GameTamiro03_06::kTagApple);
        const int before = game->appleCount;
        scan();
        EXPECT_EQ(old->getParent() == nullptr, c.removed);
        EXPECT_EQ(game->appleCount, before + (c.removed ? 0 : 1));
        scan();
        EXPECT_EQ(apple->getTag(), GameTamiro03_06::kTagTaken);
    }

    // A taken item waits out of sight until a scan reaches it first, then goes.
    game->itemLayer->removeAllChildren();
    RefPtr<Sprite> taken = atPlane(GameTamiro03_06::kTagApple);
    scan();
    EXPECT_EQ(taken->getPosition(), (Vec2{0, -1000}));
    EXPECT_EQ(taken->getParent(), game->itemLayer);
    scan();
    EXPECT_EQ(taken->getParent(), nullptr);
}

// --- apples, gauge, goal and ending ----------------------------------------------------------------

TEST_F(Flying, FirstAppleShowsTwentyPercentAndTheThirtyThirdEndsTheGame) {
    beginEmpty();
    Sprite* first = atPlane(GameTamiro03_06::kTagApple, 0, 20);
    const Vec2 firstOnScreen{first->getPositionX() - game->distance, first->getPositionY()};
    scan();
    EXPECT_EQ(game->appleCount, 8);
    EXPECT_FLOAT_EQ(game->gauge->getPercentage(), 20);
    EXPECT_EQ(first->getPosition(), (Vec2{0, -1000}));
    EXPECT_EQ(heard(kAppleSound), 1u);

    // The hopping copy sits in the scene above the gauge, where the apple was, and goes after 0.8 s.
    Sprite* copy = nullptr;
    for (Node* child : game->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child); s && child->getLocalZOrder() == 3) copy = s;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAnchorPoint(), (Vec2{0.5f, 0}));
    EXPECT_EQ(copy->getPosition(), firstOnScreen);
    EXPECT_TRUE(shows(copy, "apple_c_1.png"));
    RefPtr<Sprite> watched = copy;
    const double takenAt = now();
    until(takenAt, 0.7);
    EXPECT_EQ(watched->getOpacity(), 0);
    EXPECT_EQ(watched->getParent(), game);
    until(takenAt, 0.85);
    EXPECT_EQ(watched->getParent(), nullptr);

    for (int n = 2; n <= 32; ++n) {
        atPlane(GameTamiro03_06::kTagApple);
        scan();
        ASSERT_EQ(game->appleCount, 7 + n);
        ASSERT_TRUE(game->isPlayEnable);
    }
    EXPECT_FLOAT_EQ(game->gauge->getPercentage(), 97.5f);

    // The last one comes during a boost: the boost ends with the goal.
    atPlane(GameTamiro03_06::kTagBooster);
    scan();
    ASSERT_TRUE(game->isFever);
    ASSERT_EQ(game->plane->getChildrenCount(), 1u);
    RefPtr<Node> inList;  // one of the far items, untaken
    for (Node* n : game->itemLayer->getChildren())
        if (!inList && n->getTag() >= 0) inList = n;
    ASSERT_TRUE(inList);
    Sprite* last = atPlane(GameTamiro03_06::kTagApple);
    scan();
    EXPECT_EQ(game->appleCount, 40);
    EXPECT_FLOAT_EQ(game->gauge->getPercentage(), 100);
    EXPECT_FALSE(game->isPlayEnable || game->isFever);
    EXPECT_EQ(last->getPosition(), (Vec2{0, -1000}));
    EXPECT_EQ(inList->getPosition(), (Vec2{0, -1000}));
    EXPECT_EQ(inList->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(game->plane->getScale(), 1.0f);
    EXPECT_EQ(game->plane->getChildrenCount(), 0u);
    EXPECT_EQ(heard(kAppleSound), 33u);

    const double goalAt = now();
    const float distanceAtGoal = game->distance;
    until(goalAt, 0.95);
    EXPECT_EQ(heard("sound/game_base_9.mp3"), 0u);
    EXPECT_EQ(game->distance, distanceAtGoal);  // the flight has stopped
    until(goalAt, 1.05);
    EXPECT_EQ(heard("sound/game_base_9.mp3"), 1u);
    until(goalAt, 3.05);
    EXPECT_EQ(game->plane->getPosition(), (Vec2{1000, -500}));
    EXPECT_FALSE(game->isEnding);
    until(goalAt, 4.05);
    EXPECT_TRUE(game->isEnding);
    EXPECT_EQ(heard("sound/game_base_4.mp3"), 1u);
    until(goalAt, 5.6);
    EXPECT_EQ(heard("game_Tamiro03_06/narr_ed.mp3"), 1u);

    // The ending's tap (enabled after 3 s) returns to the menu.
    until(goalAt, 7.1);
    run->tap({512, 307});
    run->advance(4.5);
    EXPECT_EQ(runningLayerType(), "MainScene");
}

// --- stun, boost, blinking ----------------------------------------------------------------------------

TEST_F(Flying, StunFreezesControlAndApplesPassUntaken) {
    beginEmpty(5);
    Sprite* poison = atPlane(GameTamiro03_06::kTagPoison);
    const Vec2 before = game->plane->getPosition();
    scan();
    const double stunAt = now();
    EXPECT_TRUE(game->isStuck);
    EXPECT_EQ(poison->getTag(), GameTamiro03_06::kTagTaken);
    EXPECT_EQ(heard(kStunSound), 1u);
    EXPECT_EQ(heard(kSpentPoisonSound), 0u);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 0.5f);
    ASSERT_EQ(poison->getChildrenCount(), 1u);
    EXPECT_EQ(poison->getChildren()[0]->getLocalZOrder(), 100);

    // The shake: four moves of 0.05 s by multiples of 10 between -40 and 30 on each axis.
    until(stunAt, 0.25);
    const Vec2 shaken = game->plane->getPosition() - before;
    for (float d : {shaken.x, shaken.y}) {
        EXPECT_EQ(std::fmod(d, 10.0f), 0.0f) << d;
        EXPECT_GE(d, -160);
        EXPECT_LE(d, 120);
    }
    EXPECT_TRUE(shows(game->plane, "apple_b_4.png") || shows(game->plane, "apple_b_5.png") ||
                shows(game->plane, "apple_b_6.png"));

    // Control is frozen: a drag does not move the plane.
    const Vec2 stuckAt = game->plane->getPosition();
    run->touchDown(0, {500, 300});
    run->touchMove(0, {600, 400});
    run->touchUp(0, {600, 400});
    EXPECT_EQ(game->plane->getPosition(), stuckAt);

    // An apple flies through the plane untaken.
    RefPtr<Sprite> apple = atPlane(GameTamiro03_06::kTagApple, 40);
    for (int i = 0; i < 40; ++i) {
        run->step();
        ASSERT_EQ(apple->getTag(), GameTamiro03_06::kTagApple) << "frame " << i;
    }
    EXPECT_LT(apple->getBoundingBox().getMaxX() - game->distance, game->planeHitBox().getMinX());
    EXPECT_EQ(game->appleCount, 7);
    EXPECT_EQ(heard(kAppleSound), 0u);

    until(stunAt, 1.5);
    EXPECT_EQ(poison->getOpacity(), 0);  // faded, still in the layer
    EXPECT_EQ(poison->getParent(), game->itemLayer);
    EXPECT_EQ(poison->getChildrenCount(), 0u);  // the cloud came and went
    until(stunAt, 1.95);
    EXPECT_TRUE(game->isStuck);
    until(stunAt, 2.05);
    EXPECT_FALSE(game->isStuck);
    EXPECT_TRUE(game->isReady);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), 1.0f);
    run->step(2);
    EXPECT_TRUE(shows(game->plane, "apple_b_1.png") || shows(game->plane, "apple_b_2.png") ||
                shows(game->plane, "apple_b_3.png"));
    EXPECT_LT(game->plane->getOpacity(), 255);  // blinking
    until(stunAt, 3.95);
    EXPECT_TRUE(game->isReady);
    until(stunAt, 4.05);
    EXPECT_FALSE(game->isReady);
    EXPECT_EQ(game->plane->getOpacity(), 255);
}

TEST_F(Flying, BoostGrowsThePlaneSpeedsUpAndEndsInBlinking) {
    beginEmpty();
    Sprite* booster = atPlane(GameTamiro03_06::kTagBooster);
    scan();
    const double boostAt = now();
    EXPECT_TRUE(game->isFever);
    EXPECT_EQ(booster->getTag(), GameTamiro03_06::kTagTaken);
    EXPECT_EQ(booster->getPosition(), (Vec2{0, -1000}));
    EXPECT_EQ(heard(kBoostSound), 1u);
    ASSERT_EQ(game->plane->getChildrenCount(), 1u);
    RefPtr<Node> effect = game->plane->getChildren()[0];
    EXPECT_EQ(effect->getPosition(), (Vec2{150, 80}));

    until(boostAt, 0.55);
    EXPECT_FLOAT_EQ(game->plane->getScale(), 1.5f);
    EXPECT_EQ(game->planeHitBox().size, (Size{450 - 220, 270 - 100}));  // the hit box grows with the plane
    const float from = game->distance;
    run->step(6);
    EXPECT_NEAR(game->distance - from, 68, 0.01);

    until(boostAt, 3.95);
    EXPECT_TRUE(game->isFever);
    EXPECT_LT(game->plane->getScale(), 1.5f);
    until(boostAt, 4.05);
    EXPECT_FALSE(game->isFever);
    EXPECT_TRUE(game->isReady);
    EXPECT_EQ(game->plane->getScale(), 1.0f);
    EXPECT_EQ(effect->getParent(), nullptr);
    until(boostAt, 6.05);
    EXPECT_FALSE(game->isReady);
}

/// What the plane is doing when an item meets it.
enum class PlaneState { Stunned, Boosted, Blinking };

struct StateCase {
    const char* name;
    PlaneState state;
    int tag;
    bool used;          // the item is taken or used up
    const char* sound;  // the one sound it makes, or null
};

class FlyingStates : public Flying, public ::testing::WithParamInterface<StateCase> {};

TEST_P(FlyingStates, ItemMeetsThePlane) {
    const StateCase& c = GetParam();
    beginEmpty(9);
    atPlane(c.state == PlaneState::Boosted ? GameTamiro03_06::kTagBooster : GameTamiro03_06::kTagPoison);
    scan();
    if (c.state == PlaneState::Blinking) {
        run->advance(2.1);
        ASSERT_TRUE(game->isReady && !game->isStuck);
    }
    const bool stuck = game->isStuck, fever = game->isFever;
    const size_t soundsBefore = soundFiles().size();
    const int applesBefore = game->appleCount;

    Sprite* item = atPlane(c.tag);
    scan();
    EXPECT_EQ(item->getTag() == GameTamiro03_06::kTagTaken, c.used);
    const std::vector<std::string> files = soundFiles();
    const std::vector<std::string> made(files.begin() + long(soundsBefore), files.end());
    if (c.sound)
        EXPECT_EQ(made, std::vector<std::string>{c.sound});
    else
        EXPECT_TRUE(made.empty());
    EXPECT_EQ(game->appleCount, applesBefore + (c.used && c.tag == GameTamiro03_06::kTagApple ? 1 : 0));
    // Poison never stuns a stunned, boosted or blinking plane.
    EXPECT_EQ(game->isStuck, stuck);
    if (c.tag != GameTamiro03_06::kTagBooster) {
        EXPECT_EQ(game->isFever, fever);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plane, FlyingStates,
    ::testing::Values(
        StateCase{"StunnedApple", PlaneState::Stunned, GameTamiro03_06::kTagApple, false, nullptr},
        StateCase{"StunnedBooster", PlaneState::Stunned, GameTamiro03_06::kTagBooster, false, nullptr},
        StateCase{"StunnedPoison", PlaneState::Stunned, GameTamiro03_06::kTagPoison, true, kSpentPoisonSound},
        StateCase{"BoostedBooster", PlaneState::Boosted, GameTamiro03_06::kTagBooster, false, nullptr},
        StateCase{"BoostedPoison", PlaneState::Boosted, GameTamiro03_06::kTagPoison, true, kSpentPoisonSound},
        StateCase{"BoostedApple", PlaneState::Boosted, GameTamiro03_06::kTagApple, true, kAppleSound},
        StateCase{"BlinkingPoison", PlaneState::Blinking, GameTamiro03_06::kTagPoison, false, nullptr},
        StateCase{"BlinkingApple", PlaneState::Blinking, GameTamiro03_06::kTagApple, true, kAppleSound},
        StateCase{"BlinkingBooster", PlaneState::Blinking, GameTamiro03_06::kTagBooster, true, kBoostSound}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// --- touch ----------------------------------------------------------------------------------------------

TEST_F(Flying, DragMovesThePlaneAndASecondFingerIsIgnored) {
    run->touchDown(0, {100, 100});  // before play: not claimed
    run->touchUp(0, {100, 100});
    EXPECT_EQ(game->lastTouchPoint, (Vec2{0, 0}));

    beginEmpty();
    const Vec2 start = game->plane->getPosition();
    const size_t bursts = game->getChildrenCount();
    run->touchDown(0, {500, 300});
    EXPECT_EQ(game->lastTouchPoint, (Vec2{500, 300}));
    EXPECT_EQ(game->getChildrenCount(), bursts + 1);  // a star burst where the finger went down
    run->touchMove(0, {530, 280});
    EXPECT_EQ(game->plane->getPosition(), start + Vec2(30, -20));
    EXPECT_EQ(game->lastTouchPoint, (Vec2{530, 280}));

    run->touchDown(1, {800, 500});
    run->touchMove(1, {900, 100});
    run->touchUp(1, {900, 100});
    EXPECT_EQ(game->plane->getPosition(), start + Vec2(30, -20));
    EXPECT_EQ(game->lastTouchPoint, (Vec2{530, 280}));
    run->touchUp(0, {530, 280});
}

TEST_F(Flying, ThePlanesCentreClampsAtTheEdges) {
    beginEmpty();
    struct Case {
        const char* name;
        Vec2 by;
        Vec2 expected;
    };
    const Case cases[] = {
        {"left", {-500, 0}, {0, kPlaneY}},      {"right", {1000, 0}, {1024, kPlaneY}},
        {"down", {0, -400}, {kPlaneX, 0}},      {"up", {0, 500}, {kPlaneX, 614}},
        {"to a corner", {-300, 400}, {0, 614}}, {"exactly to the edge", {-202, 0}, {0, kPlaneY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->plane->setPosition(kPlaneX, kPlaneY);
        const Vec2 from{512, 300};
        run->touchDown(0, from);
        run->touchMove(0, from + c.by);
        run->touchUp(0, from + c.by);
        EXPECT_EQ(game->plane->getPosition(), c.expected);
    }
    // Back from the edge by the finger's way from where it last was applied.
    game->plane->setPosition(0, kPlaneY);
    run->touchDown(0, {100, 300});
    run->touchMove(0, {50, 300});
    run->touchMove(0, {80, 300});
    EXPECT_EQ(game->plane->getPosition(), (Vec2{30, kPlaneY}));
    run->touchUp(0, {80, 300});
}

TEST_F(Flying, ATouchBegunWhileStunnedKeepsTheLastPoint) {
    beginEmpty(5);
    run->touchDown(0, {300, 300});
    run->touchMove(0, {320, 310});
    run->touchUp(0, {320, 310});
    ASSERT_EQ(game->lastTouchPoint, (Vec2{320, 310}));

    atPlane(GameTamiro03_06::kTagPoison);
    scan();
    ASSERT_TRUE(game->isStuck);
    const size_t children = game->getChildrenCount();
    run->touchDown(0, {600, 200});  // claimed, but no burst and no new last point
    EXPECT_EQ(game->touchPoint, (Vec2{600, 200}));
    EXPECT_EQ(game->lastTouchPoint, (Vec2{320, 310}));
    EXPECT_EQ(game->getChildrenCount(), children);
    run->advance(2.1);
    ASSERT_FALSE(game->isStuck);

    // The first move after the stun carries the plane the whole way from the point before it.
    const Vec2 p = game->plane->getPosition();
    run->touchMove(0, {610, 205});
    EXPECT_EQ(game->plane->getPosition(), p + Vec2(290, -105));
    run->touchUp(0, {610, 205});
}

TEST_F(Flying, PauseFreezesTheFlightAndLeavingStopsIt) {
    beginEmpty();
    game->menuStopCallback(nullptr);
    const float pausedAt = game->distance;
    run->advance(1.0);
    EXPECT_EQ(game->distance, pausedAt);
    run->touchDown(0, {300, 300});  // the game hears no touch while paused
    EXPECT_EQ(game->lastTouchPoint, (Vec2{0, 0}));
    run->touchUp(0, {300, 300});

    // Home: the menu fades in over 3 s while this scene still runs; the flight does not go on behind it.
    game->menuExitCallback(nullptr);
    run->step(2);
    const float leftAt = game->distance;
    atPlane(GameTamiro03_06::kTagApple);
    atPlane(GameTamiro03_06::kTagPoison, 0, 1);
    run->advance(1.0);
    EXPECT_EQ(game->distance, leftAt);
    EXPECT_FALSE(game->isPlayEnable);
    EXPECT_EQ(game->appleCount, 7);
    EXPECT_FALSE(game->isStuck);
    EXPECT_EQ(heard(kAppleSound) + heard(kStunSound), 0u);
    run->advance(2.5);
    EXPECT_EQ(runningLayerType(), "MainScene");
}

// The flight's narration is due 2 s into it; the switch turned off in the pause menu before then silences
// it, since the switch is looked at when the narration starts.
TEST_F(Flying, SoundSwitchedOffBeforeTheNarrationStartsSilencesIt) {
    beginEmpty();
    until(begunAt, 1.0);
    game->menuStopCallback(nullptr);
    pressPauseButton(game, 1);  // sound off
    pressPauseButton(game, 2);  // resume
    until(now(), 2.0);
    EXPECT_EQ(heard("game_Tamiro03_06/narr_1.mp3"), 0u);
}

TEST_F(Flying, SoundOffKeepsTheFlightSilent) {
    Util::getInstance()->isBackSound = false;
    beginEmpty();
    const float volume = MusicPlayer::getInstance()->getBackgroundMusicVolume();
    until(begunAt, 2.5);
    EXPECT_EQ(heard("game_Tamiro03_06/narr_1.mp3"), 0u);
    atPlane(GameTamiro03_06::kTagApple);
    scan();
    atPlane(GameTamiro03_06::kTagPoison);
    scan();  // removes the taken apple, out of view by now
    scan();
    EXPECT_EQ(game->appleCount, 8);
    EXPECT_TRUE(game->isStuck);
    EXPECT_EQ(heard(kAppleSound) + heard(kStunSound), 0u);
    EXPECT_EQ(MusicPlayer::getInstance()->getBackgroundMusicVolume(), volume);
}

}  // namespace
