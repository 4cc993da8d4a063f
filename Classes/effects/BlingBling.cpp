/*
 * Builds a one-shot sparkle: create sizes the node and calls initWithBling, which reseeds the C
 * generator, schedules the sound and lets one of the two make functions place the stars. The
 * content size has to be set before that call, because the make functions read the area from the
 * node and not from the argument. Each star takes its random values from std::rand in a fixed
 * order, so the same seed and area repeat them, while burst directions come from the separate
 * shuffle generator. A star is both a child and an entry in stars_, and its action sequence ends
 * by removing it from the node only.
 */
#include "Classes/effects/BlingBling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/action/Actions.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/WallClock.h"

using namespace engine;

namespace {

constexpr const char* kTwinkleImage = "twinkle.png";
constexpr const char* kBurstImage = "blingbling.png";
constexpr const char* kTwinkleSound = "sound/twinkle.mp3";
constexpr const char* kBurstSound = "sound/ui_base_4.mp3";

constexpr float kTwinkleCell = 50;  // one star per started 50 points of each side
constexpr int kTwinkleGrid = 21;    // star positions: 21 x 21 grid points from (0,0) to about the far corner
constexpr float kTwinkleStep = 0.05f;
constexpr float kTwinkleFadeInStep = 0.025f;  // star i takes i times this to fade in
constexpr float kTwinkleFadeOut = 0.3f;

constexpr float kBurstCell = 70;
constexpr float kBurstSpeed = 200;  // points per second
constexpr float kHalfSqrt2 = 0.70710677f;

std::time_t wallClock() {
    return engine::wallClockSeconds();
}
// Never null, since setSeedClock puts wallClock in place of null; initWithBling calls it
// unchecked.
BlingBling::SeedClock g_seedClock = wallClock;

}  // namespace

// kHalfSqrt2 gives the diagonals length 1 like the other four. The shuffle decides which
// directions are left out when a burst has fewer than eight stars.
std::vector<Vec2> BlingBling::burstDirections() {
    std::vector<Vec2> table = {{-1, 0},
                               {1, 0},
                               {0, 1},
                               {0, -1},
                               {kHalfSqrt2, kHalfSqrt2},
                               {kHalfSqrt2, -kHalfSqrt2},
                               {-kHalfSqrt2, kHalfSqrt2},
                               {-kHalfSqrt2, -kHalfSqrt2}};
    std::shuffle(table.begin(), table.end(), engine::shuffleGenerator());
    return table;
}

namespace {

/// Stars along one side: trunc(side / cell) + extra, none for a negative or unusable side.
int starsAlong(float side, float cell, int extra) {
    // The negated test also refuses NaN. The upper bound keeps the star count in range: 1e6 / 50 +
    // 1 is 20001 a side, and its square, about 4e8, still fits an int.
    if (!(side >= 0) || side > 1e6f) return 0;
    return int(side / cell) + extra;
}

}  // namespace

BlingBling* BlingBling::create(const Size& area, int style, float scale, float delay, bool withSound) {
    auto* bling = new BlingBling();
    bling->setContentSize(area);
    if (!bling->initWithBling(area, style, scale, delay, withSound)) {
        delete bling;
        return nullptr;
    }
    bling->autorelease();
    return bling;
}

BlingBling* BlingBling::addCentred(Node* parent, const Vec2& centre, int z, const Size& area, int style,
                                   float scale, float delay) {
    BlingBling* bling = create(area, style, scale, delay, true);
    if (!bling) return nullptr;
    bling->setAnchorPoint(Vec2{0.5f, 0.5f});
    bling->setPosition(centre);
    parent->addChild(bling, z);
    return bling;
}

BlingBling* BlingBling::addBurst(Node* parent, const Vec2& centre, int z) {
    return addCentred(parent, centre, z, Size{100, 100}, 2);
}

BlingBling::~BlingBling() {
    stars_.clear();
}

void BlingBling::setSeedClock(SeedClock clock) {
    g_seedClock = clock ? clock : wallClock;
}

bool BlingBling::initWithBling(const Size& area, int style, float scale, float delay, bool withSound) {
    if (!Node::init()) return false;
    // The generator is process-wide, so this restarts the sequence for other std::rand callers
    // too, even when the style is unknown.
    std::srand(unsigned(g_seedClock()));
    if (style != 1 && style != 2) return true;

    // A bad size costs only the stars; the sound and the trace event still follow.
    if (!(area.width >= 0 && area.height >= 0))
        log("BlingBling: area %gx%g is not a size, no stars", double(area.width), double(area.height));
    if (withSound) {
        const std::string sound = style == 2 ? kBurstSound : kTwinkleSound;
        // The action runs on the node, not on a star, so pauseBlingAction does not hold the sound
        // back. The path is captured by value because the local is gone when the delay ends.
        runAction(
            Sequence::create(DelayTime::create(delay), CallFunc::create([this, sound] { playSnd(sound); })));
    }
    if (style == 2)
        makeBurst(delay);
    else
        makeTwinkleField(scale, delay);
    TraceEvent("bling")
        .integer("style", style)
        .integer("stars", int64_t(stars_.size()))
        .num("width", area.width)
        .num("height", area.height)
        .num("delay", delay)
        .emit();
    return true;
}

bool BlingBling::starImageUsable(const char* file) {
    if (TextureCache::getInstance().addImage(file)) return true;
    log("BlingBling: star image %s cannot be loaded, the sparkle shows no stars", file);
    return false;
}

void BlingBling::makeTwinkleField(float scale, float delay) {
    const Size& area = getContentSize();
    // An area of 100 x 120 gives (2 + 1) * (2 + 1) = 9 stars.
    const int count = starsAlong(area.width, kTwinkleCell, 1) * starsAlong(area.height, kTwinkleCell, 1);
    const bool usable = count > 0 && starImageUsable(kTwinkleImage);
    // Truncated to whole points: a width of 110 gives a step of 5, so the stars lie between 0 and
    // 20 * 5 = 100. A side under 20 gives step 0 and lines them all up at 0.
    const int stepX = int(area.width * double(kTwinkleStep));
    const int stepY = int(area.height * double(kTwinkleStep));
    stars_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int r1 = std::rand();
        const int r2 = std::rand();
        // The draws go on without a picture, so whoever draws next sees the same sequence.
        Sprite* star = usable ? Sprite::create(kTwinkleImage) : nullptr;
        const int size = std::rand() % 5;
        if (!star) continue;
        star->setPosition(float(r1 % kTwinkleGrid * stepX), float(r2 % kTwinkleGrid * stepY));
        // Only the random part is multiplied by scale: at 1 the sizes run from 0.3 to 0.7, at 2
        // from 0.3 to 1.1.
        star->setScale(0.3f + 0.1f * float(size) * scale);
        // Invisible from the start, or the star would show during the delay before its fade-in.
        star->setOpacity(0);
        addChild(star);
        // Later stars fade in more slowly, star 8 in 0.2 s, so the field goes out one star after
        // another.
        star->runAction(Sequence::create(DelayTime::create(delay),
                                         FadeIn::create(float(i) * kTwinkleFadeInStep),
                                         FadeOut::create(kTwinkleFadeOut), RemoveSelf::create(true)));
        stars_.emplace_back(star);
    }
}

void BlingBling::makeBurst(float delay) {
    const Size& area = getContentSize();
    const std::vector<Vec2> directions = burstDirections();
    // 100 x 100 gives (1 + 2) * (1 + 2) = 9 stars; the ninth reuses the first direction with its
    // own random offset.
    const int count = starsAlong(area.width, kBurstCell, 2) * starsAlong(area.height, kBurstCell, 2);
    const bool usable = count > 0 && starImageUsable(kBurstImage);
    const Vec2 centre{area.width / 2, area.height / 2};
    stars_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int e = std::rand();
        const int f = std::rand();
        const int g = std::rand();
        const Vec2& d = directions[size_t(i) % directions.size()];
        // Each component is shifted by -0.1, 0 or 0.1 before scaling. Direction (1, 0) with draws
        // f % 3 = 2 and g % 3 = 0 on 100 x 100 travels (110, -10), about 110 points, which takes
        // 0.55 s.
        const Vec2 travel{(d.x + float(f % 3 - 1) / 10) * area.width,
                          (d.y + float(g % 3 - 1) / 10) * area.height};
        Sprite* star = usable ? Sprite::create(kBurstImage) : nullptr;
        const float seconds = std::sqrt(travel.x * travel.x + travel.y * travel.y) / kBurstSpeed;
        const float spin = std::rand() % 2 == 0 ? 1.f : -1.f;
        const float wait = float(std::rand() % 3) / 10;
        // All five draws come before this test, so a missing picture does not change the sequence.
        if (!star) continue;
        star->setPosition(centre);
        star->setScale(0.5f + float(e % 3 - 1) / 10);
        addChild(star);
        // These stars are not hidden first, so they wait on the centre through both delays. Each
        // then flies out while making a half turn either way, and the zero-length fade hides it on
        // arrival.
        star->runAction(Sequence::create(
            DelayTime::create(delay), DelayTime::create(wait),
            Spawn::create(MoveBy::create(seconds, travel), RotateBy::create(seconds, spin * 180)),
            FadeOut::create(0), RemoveSelf::create(true)));
        stars_.emplace_back(star);
    }
}

void BlingBling::playSnd(const std::string& path) {
    sound::playEffect(path);
}

void BlingBling::pauseBlingAction() {
    for (const RefPtr<Sprite>& star : stars_) star->pause();
}
