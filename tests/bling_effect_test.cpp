// The sparkle: how many stars each style makes, the order of its random
// draws, its timing (delay, fade-ins, travel), the star list outliving the
// stars' own removal, pausing, sound, and drawing in one batch.

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "engine/platform/WallClock.h"
#include "engine/render/OffscreenContext.h"
#include "tests/support/format_fixture.h"

using namespace engine;
using namespace formattest;

namespace {

constexpr const char* kTwinkleSound = "sound/twinkle.mp3";
constexpr const char* kBurstSound = "sound/ui_base_4.mp3";

class Bling : public FormatFixture {
protected:
    void SetUp() override {
        FormatFixture::SetUp();
        scene = startEmptyScene();
    }

    // Returns null, with nothing added, when creation fails. Otherwise the scene holds the node,
    // so the returned pointer must not be used once the node has been removed from it.
    BlingBling* add(const Size& area, int style, float scale = 1, float delay = 0, bool withSound = true) {
        BlingBling* bling = BlingBling::create(area, style, scale, delay, withSound);
        if (bling) scene->addChild(bling);
        return bling;
    }

    /// Steps until every star has left the node (at most limit seconds); the clock time each star left,
    /// measured from now.
    std::vector<double> removalTimes(BlingBling* bling, double limit) {
        const double start = now();
        // A star that has not left by the limit keeps -1, which then fails the callers' time
        // comparisons.
        std::vector<double> at(bling->getStars().size(), -1);
        // One step is a sixtieth of a second, so a limit of 3 allows 180 frames.
        for (int frame = 0; frame < int(limit * 60) && bling->getChildrenCount() > 0; ++frame) {
            run->step(1);
            // Goes through the node's star list and not its children, because a star that has left
            // is no longer a child. A star already gone before the call is recorded at the first
            // frame, so callers must leave those out.
            for (size_t i = 0; i < at.size(); ++i)
                if (at[i] < 0 && !bling->getStars()[i]->getParent()) at[i] = now() - start;
        }
        return at;
    }

    Scene* scene = nullptr;
};

TEST_F(Bling, StarCountsAndSoundPerStyleAndArea) {
    struct Case {
        int style;
        float w, h;
        size_t stars;
        const char* sound;  // null: nothing is heard
    };
    // Style 1 fits (w / 50 + 1) × (h / 50 + 1) in whole numbers: 1000 × 600 gives 21 × 13 = 273.
    // Style 2 fits (w / 70 + 2) × (h / 70 + 2): 140 × 69 gives 4 × 2. Sizes such as 149 and 69 sit
    // just below a step to pin the rounding down.
    const Case cases[] = {
        {2, 100, 100, 9, kBurstSound}, {1, 1000, 600, 273, kTwinkleSound}, {1, 0, 0, 1, kTwinkleSound},
        {2, 0, 0, 4, kBurstSound},     {1, 149, 99, 3 * 2, kTwinkleSound}, {2, 140, 69, 4 * 2, kBurstSound},
        {0, 100, 100, 0, nullptr},     {3, 100, 100, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " " << c.w << "x" << c.h);
        // The record of sounds keeps growing across the cases, so the earlier ones are cut off
        // before comparing.
        const size_t heardBefore = soundFiles().size();
        BlingBling* bling = add(Size{c.w, c.h}, c.style);
        // An unknown style still yields a node; it just has no stars and no sound.
        ASSERT_NE(bling, nullptr);
        EXPECT_EQ(bling->getContentSize(), (Size{c.w, c.h}));
        EXPECT_EQ(bling->getStars().size(), c.stars);
        EXPECT_EQ(bling->getChildrenCount(), c.stars);
        run->step(2);
        std::vector<std::string> heard = soundFiles();
        heard.erase(heard.begin(), heard.begin() + long(heardBefore));
        if (c.sound)
            EXPECT_EQ(heard, std::vector<std::string>{c.sound});
        else
            EXPECT_TRUE(heard.empty());
        scene->removeChild(bling);
    }
}

TEST_F(Bling, ZeroAreaStarsStayAtTheCorner) {
    BlingBling* field = add(Size{0, 0}, 1);
    BlingBling* burst = add(Size{0, 0}, 2);
    ASSERT_EQ(field->getStars().size(), 1u);
    EXPECT_EQ(field->getStars()[0]->getPosition(), (Vec2{0, 0}));
    // Positions and travel both scale with the area, so with no area the burst stars have nowhere
    // to go, whatever direction and jitter they drew.
    for (const auto& star : burst->getStars()) EXPECT_EQ(star->getPosition(), (Vec2{0, 0}));
    run->advance(0.5);  // longest extra wait 0.2 s, no travel
    EXPECT_EQ(burst->getChildrenCount(), 0u);
    for (const auto& star : burst->getStars()) EXPECT_EQ(star->getPosition(), (Vec2{0, 0}));
}

// Each star draws x, y, then size; positions sit on a 21 x 21 grid; star i fades in over i x 0.025 s and out
// over 0.3 s, then leaves the node, which still holds it.
TEST_F(Bling, TwinkleFieldDrawsInOrderAndTimesEachStar) {
    const float scale = 1.5f;
    BlingBling* bling = add(Size{1000, 600}, 1, scale);
    const auto& stars = bling->getStars();
    ASSERT_EQ(stars.size(), 273u);

    // Creating the node seeds the generator with the same value, so seeding again here replays its
    // draws from the start. An extra draw in the effect, or a different order, would shift all
    // later values.
    std::srand(unsigned(kSeed));
    for (size_t i = 0; i < stars.size(); ++i) {
        const int r1 = std::rand(), r2 = std::rand(), size = std::rand();
        SCOPED_TRACE(i);
        // The grid has 20 steps a side, 1000 / 20 = 50 and 600 / 20 = 30, and a remainder of 20
        // reaches the far edge.
        EXPECT_EQ(stars[i]->getPosition(), (Vec2{float(r1 % 21 * 50), float(r2 % 21 * 30)}));
        // The scale affects only the random part: a remainder of 4 gives 0.3 + 0.4 × 1.5 = 0.9,
        // while a remainder of 0 gives 0.3 at any scale.
        EXPECT_NEAR(stars[i]->getScale(), 0.3f + 0.1f * float(size % 5) * scale, 1e-5);
        EXPECT_EQ(stars[i]->getOpacity(), 0);
        EXPECT_EQ(stars[i]->getResourceName(), "twinkle.png");
        // A shared texture is what allows the stars to be drawn in one batch, as the last test
        // checks.
        EXPECT_EQ(stars[i]->getTexture(), stars[0]->getTexture());
    }

    run->step(1);
    // No fade-in for the first star: a frame in, it is already one frame into its fade-out.
    EXPECT_NEAR(stars[0]->getOpacity(), 255 * (1 - (1.0 / 60) / 0.3), 1.5);
    EXPECT_NEAR(stars[1]->getOpacity(), 255 * (1.0 / 60) / 0.025, 1.5);  // two thirds into its fade-in
    // Takes off the frame already stepped, so that exactly 1.25 s have passed in total.
    run->advance(1.25 - 1.0 / 60);
    EXPECT_NEAR(stars[100]->getOpacity(), 127, 4);  // half way through its 2.5 s

    // The last star, number 272, leaves at 272 × 0.025 + 0.3 = 7.1 s, well inside the limit of 10.
    const std::vector<double> gone = removalTimes(bling, 10);
    const double elapsedBefore = 1.25;
    for (size_t i = 0; i < gone.size(); ++i) {
        const double expected = double(i) * 0.025 + 0.3;
        // Star 37, due at 1.225 s, is the last one skipped. Its removal was not watched, so its
        // recorded time means nothing.
        if (expected < elapsedBefore) continue;  // already gone before the watch began
        EXPECT_NEAR(gone[i] + elapsedBefore, expected, 2 * kFrameSlack) << "star " << i;
    }
    EXPECT_EQ(bling->getChildrenCount(), 0u);
    ASSERT_EQ(stars.size(), 273u);
    for (const auto& star : stars) {
        EXPECT_EQ(star->getParent(), nullptr);
        EXPECT_EQ(star->getReferenceCount(), 1u);  // the list's own reference
    }

    // The node gives the stars back when it goes.
    RefPtr<Sprite> first = stars[0].get();
    // The extra reference taken above keeps this one star alive so that its count can be read
    // afterwards. Neither bling nor the stars reference may be used from here on.
    scene->removeChild(bling);
    run->step(1);
    EXPECT_EQ(first->getReferenceCount(), 1u);
}

// Each burst star draws size, x jitter, y jitter, spin, extra wait; the eight directions come from a shuffle
// of their own (star 8 reuses star 0's); travel runs at 200 points a second after the wait; scale is ignored.
TEST_F(Bling, BurstDrawsInOrderAndFliesOutInShuffledDirections) {
    BlingBling* bling = add(Size{100, 100}, 2, /*scale*/ 3.0f);
    const auto& stars = bling->getStars();
    ASSERT_EQ(stars.size(), 9u);
    for (const auto& star : stars) {
        EXPECT_EQ(star->getPosition(), (Vec2{50, 50}));
        EXPECT_EQ(star->getResourceName(), "blingbling.png");
    }

    // What one star is expected to have drawn, already turned into the values the effect uses.
    struct Draw {
        float scale, jx, jy, spin, wait;
    };
    std::vector<Draw> draws;
    // The replay works only because the direction shuffle does not draw from this generator.
    std::srand(unsigned(kSeed));
    for (size_t i = 0; i < stars.size(); ++i) {
        const int e = std::rand(), f = std::rand(), g = std::rand(), s = std::rand(), w = std::rand();
        // A remainder of 3 less 1 gives -1, 0 or 1, so the size is 0.4, 0.5 or 0.6 and each jitter
        // is -0.1, 0 or 0.1. The spin is a sign for a half turn, and the wait is 0, 0.1 or 0.2 s.
        draws.push_back({0.5f + float(e % 3 - 1) / 10, float(f % 3 - 1) / 10, float(g % 3 - 1) / 10,
                         s % 2 == 0 ? 1.f : -1.f, float(w % 3) / 10});
    }
    for (size_t i = 0; i < stars.size(); ++i) EXPECT_NEAR(stars[i]->getScale(), draws[i].scale, 1e-6) << i;

    const std::vector<double> gone = removalTimes(bling, 3);
    const float h = 0.70710677f;
    // The eight unit directions; h is one over the square root of two, so diagonals are as long as
    // the straight ones.
    const std::vector<Vec2> table = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {h, h}, {h, -h}, {-h, h}, {-h, -h}};
    std::vector<int> slot;
    for (size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec2 travel = stars[i]->getPosition() - Vec2{50, 50};
        // Undoes the travel formula, area × (direction + jitter), to recover the bare direction.
        // With a jitter of 0.1 a star that went -90 across gives -0.9 - 0.1 = -1, which is in the
        // table.
        const Vec2 d{travel.x / 100 - draws[i].jx, travel.y / 100 - draws[i].jy};
        int found = -1;
        for (size_t k = 0; k < table.size(); ++k)
            if (std::abs(d.x - table[k].x) < 1e-4f && std::abs(d.y - table[k].y) < 1e-4f) found = int(k);
        EXPECT_NE(found, -1) << d.x << "," << d.y;
        slot.push_back(found);
        EXPECT_NEAR(stars[i]->getRotation(), draws[i].spin * 180, 1e-3);
        // Jitter changes the distance and therefore the flight time: 110 points take 0.55 s where
        // 100 take 0.5 s.
        const double seconds = std::hypot(travel.x, travel.y) / 200;
        EXPECT_NEAR(gone[i], draws[i].wait + seconds, 2 * kFrameSlack);
    }
    // The first eight stars use each direction once; a repeat among them would make the set
    // smaller.
    EXPECT_EQ(std::set<int>(slot.begin(), slot.begin() + 8).size(), 8u);
    EXPECT_EQ(slot[8], slot[0]);
}

TEST_F(Bling, SameSecondSameDrawsWhateverCameBetween) {
    auto positions = [](BlingBling* b) {
        std::vector<std::pair<Vec2, float>> out;
        for (const auto& star : b->getStars()) out.emplace_back(star->getPosition(), star->getScale());
        return out;
    };
    BlingBling* a = add(Size{400, 300}, 1);
    // Moves the generator on between the two nodes. They still match only because creating a node
    // seeds it afresh.
    for (int i = 0; i < 7; ++i) (void)std::rand();
    BlingBling* b = add(Size{400, 300}, 1);
    EXPECT_EQ(positions(a), positions(b));
    seedTime = kSeed + 1;
    BlingBling* c = add(Size{400, 300}, 1);
    EXPECT_NE(positions(a), positions(c));
}

TEST_F(Bling, BurstDirectionsDoNotFollowTheSeed) {
    // Same second every time: the draws repeat, the direction shuffle does not.
    std::set<std::vector<std::pair<float, float>>> orders;
    for (int n = 0; n < 20; ++n) {
        BlingBling* b = add(Size{100, 100}, 2, 1, 0, false);
        // Long enough for the slowest star: a wait of at most 0.2 s and a flight of under 0.6 s.
        // The positions read below are therefore final.
        run->advance(1.2);
        std::vector<std::pair<float, float>> order;
        for (const auto& star : b->getStars())
            order.emplace_back(star->getPosition().x, star->getPosition().y);
        orders.insert(order);
        scene->removeChild(b);
    }
    // Size, jitter and wait repeat with the seed, so only the shuffle can make two results differ.
    // Twenty equal shuffles by chance are practically impossible.
    EXPECT_GT(orders.size(), 1u);
}

// Every direction is as likely in every slot: 80,000 shuffles put each of the eight in each slot
// 10,000 times, give or take a few hundred (the standard deviation is 94). A shuffle that leaves a slot
// out or draws from the wrong range is off by thousands.
TEST_F(Bling, BurstDirectionsAreShuffledUniformly) {
    const float h = 0.70710677f;
    const std::vector<Vec2> table = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {h, h}, {h, -h}, {-h, h}, {-h, -h}};
    pinWallClock(1766448000);
    int counts[8][8] = {};
    constexpr int kShuffles = 80000;
    for (int n = 0; n < kShuffles; ++n) {
        const std::vector<Vec2> d = BlingBling::burstDirections();
        ASSERT_EQ(d.size(), 8u);
        for (size_t slot = 0; slot < 8; ++slot) {
            size_t k = 0;
            while (k < 8 && !(std::abs(d[slot].x - table[k].x) < 1e-6f && std::abs(d[slot].y - table[k].y) < 1e-6f))
                ++k;
            ASSERT_LT(k, 8u) << "not one of the eight directions";
            ++counts[slot][k];
        }
    }
    pinWallClock(0);
    for (int slot = 0; slot < 8; ++slot)
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(counts[slot][k], kShuffles / 8, 500) << "direction " << k << " in slot " << slot;
}

TEST_F(Bling, DelayPostponesSoundAndStarsAlike) {
    for (int style : {1, 2}) {
        SCOPED_TRACE(style);
        const char* sound = style == 1 ? kTwinkleSound : kBurstSound;
        const size_t heardBefore = soundsOf(sound).size();
        const double created = now();
        BlingBling* bling = add(Size{300, 200}, style, 1, /*delay*/ 0.5f);
        const std::vector<Vec2> start = [&] {
            std::vector<Vec2> v;
            for (const auto& s : bling->getStars()) v.push_back(s->getPosition());
            return v;
        }();

        run->advance(0.45);
        EXPECT_EQ(soundsOf(sound).size(), heardBefore);
        for (size_t i = 0; i < start.size(); ++i) {
            // While waiting, twinkling stars are fully transparent, but burst stars already show
            // at full opacity in their starting place.
            EXPECT_EQ(bling->getStars()[i]->getOpacity(), style == 1 ? 0 : 255);
            EXPECT_EQ(bling->getStars()[i]->getPosition(), start[i]);
        }

        // Now 0.6 s after creation, 0.1 s past the delay. The first twinkling star has no fade-in
        // and is only a third through its fade-out, so it must be visible.
        run->advance(0.15);
        ASSERT_EQ(soundsOf(sound).size(), heardBefore + 1);
        EXPECT_NEAR(soundsOf(sound).back().startedAt - created, 0.5, kFrameSlack);
        if (style == 1) {
            EXPECT_GT(bling->getStars()[0]->getOpacity(), 0);
        } else {
            int moved = 0;
            for (size_t i = 0; i < start.size(); ++i)
                moved += bling->getStars()[i]->getPosition() != start[i];
            // Only some movement can be asked for, since stars with an extra wait of their own may
            // not have set off yet.
            EXPECT_GT(moved, 0);
        }
        scene->removeChild(bling);
    }
}

TEST_F(Bling, PauseFreezesEveryStarShownOrGone) {
    BlingBling* bling = add(Size{100, 100}, 2);
    // Stops the burst part way, while some stars are still in flight.
    run->advance(0.3);
    bling->pauseBlingAction();
    std::vector<std::pair<Vec2, float>> frozen;
    for (const auto& star : bling->getStars()) {
        EXPECT_TRUE(star->isPaused());
        frozen.emplace_back(star->getPosition(), star->getRotation());
    }
    const size_t shown = bling->getChildrenCount();
    EXPECT_GT(shown, 0u);
    // Without the pause, two seconds would be plenty for the remaining stars to finish and leave.
    run->advance(2);
    EXPECT_EQ(bling->getChildrenCount(), shown);
    for (size_t i = 0; i < frozen.size(); ++i) {
        EXPECT_EQ(bling->getStars()[i]->getPosition(), frozen[i].first);
        EXPECT_EQ(bling->getStars()[i]->getRotation(), frozen[i].second);
    }

    // A field whose stars have all gone: the list still reaches them.
    BlingBling* field = add(Size{0, 0}, 1);
    run->advance(0.5);
    ASSERT_EQ(field->getChildrenCount(), 0u);
    field->pauseBlingAction();
    EXPECT_TRUE(field->getStars()[0]->isPaused());
}

TEST_F(Bling, SoundSwitchOffStillSparkles) {
    Util::getInstance()->isBackSound = false;
    BlingBling* field = add(Size{200, 200}, 1);
    BlingBling* burst = add(Size{100, 100}, 2);
    // The field's 25th star is gone after 24 × 0.025 + 0.3 = 0.9 s and the burst is over sooner,
    // so both effects have run out.
    run->advance(1.0);
    EXPECT_TRUE(soundFiles().empty());
    EXPECT_EQ(field->getStars().size(), 25u);
    EXPECT_EQ(burst->getStars().size(), 9u);
    EXPECT_EQ(field->getStars()[0]->getParent(), nullptr);  // shown and gone
    EXPECT_EQ(burst->getChildrenCount(), 0u);
}

TEST_F(Bling, AllStarsOfASparkleDrawInOneCall) {
    auto gl = OffscreenContext::create(1024, 614);
    // A machine without an offscreen context skips the test instead of failing it.
    if (!gl) GTEST_SKIP() << "no offscreen GL: " << OffscreenContext::lastError();
    BlingBling* bling = add(Size{1000, 600}, 1, 1.5f);
    bling->setAnchorPoint(Vec2{0.5f, 0.5f});
    bling->setPosition(512, 307);
    run->advance(1.0);
    gl->renderScene(scene);
    EXPECT_EQ(gl->getRenderer().getFrameStats().drawCalls, 1);
    // Some stars have already left after one second, so the quads are compared with the children
    // that remain and not with the full 273.
    EXPECT_EQ(size_t(gl->getRenderer().getFrameStats().quads), bling->getChildrenCount());
}

}  // namespace
