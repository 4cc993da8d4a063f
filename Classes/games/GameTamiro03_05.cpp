/*
 * Runs three stages in turn: the catching game is written here, the other two are handed to
 * FindHiidenLayer and SketchLayer. gameBegin creates the layers, and makeBg fills the one that
 * belongs to the current stage. The catching game is a chain of timed actions: tumboAppear runs
 * one peek, and its steps, like the ends of the hero's animations, come back through callBack as
 * numbered types. A touch counts as a catch just while isCatchable is set. kNextPeek leads to
 * another peek, and the last catch goes to winHideAndSeek, which builds the next stage while the
 * friend is still flying.
 */
#include "Classes/games/GameTamiro03_05.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "Classes/effects/BlingBling.h"
#include "Classes/layers/FindHiidenLayer.h"
#include "Classes/layers/SketchLayer.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"

using namespace engine;

namespace {

const Color4B kBarColor{71, 122, 243, 255};

/// Hiding places as (x, distance from the top edge): hidden point, peek point, and the friend's lean.
struct PlaceFromTop {
    Vec2 hidden, peek;
    float rotation;
};
// The row number is what tumboAppear draws and keeps as the friend's tag. A missing row would
// still compile and leave a place of zeros, so the rows must match kHidingPlaces.
const PlaceFromTop kPlaces[GameTamiro03_05::kHidingPlaces] = {
    {{211, 499}, {211, 412}, 0},
    {{433, 275}, {357, 168}, -35},
    {{592, 325}, {658, 269}, 47},
    {{864, 470}, {896, 439}, 47},
};
/// Points a second the friend moves in and out of hiding.
constexpr float kPeekSpeed = 300;
/// Points a second of the friend's flight to the hero after the last catch.
constexpr float kFlightSpeed = 500;

constexpr const layout::Colouring& kColouringTable = layout::colouring("03_05");
/// Targets the child may leave uncoloured.
constexpr int kSketchSpare = 2;

// The friend peeks at 0, behind the scenery at 1, and is raised to 2 for the flight so that he
// passes in front of both scenery and hero.
constexpr int kZFriend = 0, kZScenery = 1, kZHero = 1, kZFriendInFront = 2, kZSparkle = 10;

const char* const kPeekFrame = "hiding_1_a_1.png";
const char* const kCaughtFrame = "hiding_1_a_2.png";
const char* const kEscapedFrame = "hiding_1_a_3.png";

}  // namespace

Scene* GameTamiro03_05::createScene() {
    return sceneWith(create(), "GameTamiro03_05");
}

GameTamiro03_05* GameTamiro03_05::create() {
    return createAutoreleased<GameTamiro03_05>();
}

bool GameTamiro03_05::init() {
    isPlayEnable = false;
    if (!initWithFolder("game_Tamiro03_05/")) return false;

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, this);

    // The stages take their frames and points from what this loads, so it comes before the opening
    // is started.
    addInfo();
    initOpeningScene(nullptr, "");
    return true;
}

void GameTamiro03_05::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    hiddenCircles = circles({{613, 164, 50}, {131, 239, 70}, {87, 483, 50}, {472, 270, 50}, {772, 455, 50}});
    sketchTargets = pointsFromTop(kColouringTable.targets);
}

// An index out of range is clamped to the nearest row. On a screen 600 high, the peek point 412
// from the top becomes scene y 188.
GameTamiro03_05::HidingPlace GameTamiro03_05::hidingPlace(int index) const {
    const PlaceFromTop& p = kPlaces[std::clamp(index, 0, kHidingPlaces - 1)];
    const float H = visibleSize.height;
    return {{p.hidden.x, H - p.hidden.y}, {p.peek.x, H - p.peek.y}, p.rotation};
}

// The speed is fixed, so the time follows from the distance: place 0 has 87 points to go and takes
// 0.29 s, place 3 about 45 points and 0.15 s.
float GameTamiro03_05::peekTime(int index) const {
    const HidingPlace place = hidingPlace(index);
    return place.hidden.distance(place.peek) / kPeekSpeed;
}

void GameTamiro03_05::gameBegin() {
    catchCount = 0;
    // Must come before buildStage, because the stage's pictures go into these layers.
    makeContentLayers(3, kSlide);
    isPlayEnable = false;
    buildStage();
}

void GameTamiro03_05::makeBg() {
    if (stage == kHideAndSeek)
        makeHideAndSeek();
    else if (stage == kHiddenObjects)
        makeHiddenObjects();
    else if (stage == kColouring)
        makeColouring();
}

void GameTamiro03_05::makeHideAndSeek() {
    Layer* content = contentLayer(kHideAndSeek);
    if (!content) return;
    const float H = visibleSize.height;
    Sprite* bg = picture("bg_1.jpg");
    bg->setAnchorPoint({0, 0});
    bg->setPosition({0, 0});
    content->addChild(bg);
    Sprite* scenery = frame("hiding_1_b_1.png");
    scenery->setPosition({462, H - 328});
    content->addChild(scenery, kZScenery);

    hero = SkeletonAnimation::create(gamePath + "hiding_c.json", gamePath + "hiding_c.atlas", 1.0f);
    if (hero) {
        hero->setPosition({465, H - 480});
        hero->setAnimation(kLoopTrack, "1", true);
        // The track number doubles as the callBack type. The end of the crying on kCryTrack
        // arrives as kNextPeek and starts the next peek, while a finished round on kLoopTrack
        // arrives as 100 and goes on to the base class. Renumbering a track therefore changes the
        // course of the game.
        hero->setCompleteListener(
            [this](spine::TrackEntry* entry) { callBack(hero, entry->getTrackIndex()); });
        content->addChild(hero, kZHero);
    } else {
        log("GameTamiro03_05: no hero");
    }
    // Has no picture until tumboAppear gives it the peeking frame.
    friendSprite = Sprite::create();
    content->addChild(friendSprite, kZFriend);  // behind the scenery

    // Touches are accepted after 1 s, and the first peek comes after 7 s, which leaves room for
    // the narration that starts at 2 s.
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { setPlayEnable(true); }),
                               DelayTime::create(6.0f), CallFunc::create([this] { tumboAppear(); })));
    narrateDelayed({gamePath + "narr_1.mp3"}, 2.0f);
}

void GameTamiro03_05::makeHiddenObjects() {
    const std::vector<Sprite*> objects = frames("hidden_2_a_%d.png", {1, 2, 3, 4, 5});
    addActivity(FindHiidenLayer::create(picture("bg_2.jpg"), kBarColor, objects, hiddenCircles));
}

void GameTamiro03_05::makeColouring() {
    // With 12 targets, for example, 10 coloured ones are enough.
    const int goal = int(sketchTargets.size()) - kSketchSpare;
    addActivity(SketchLayer::create(picture("bg_3.jpg"), frame("sketch_3_a_2.png"), frame("sketch_3_a_1.png"),
                                    fromTop(kColouringTable.centre), sketchTargets, goal));
}

void GameTamiro03_05::startStage() {
    if (stage == kHideAndSeek) return;
    hero = nullptr;  // gone with the hide-and-seek
    friendSprite = nullptr;
    enableActivity(true);
}

// --- hide-and-seek ---------------------------------------------------------------------------

void GameTamiro03_05::tumboAppear() {
    // The delays that lead here run on the game itself and not on the hide-and-seek layer, so the
    // stage and the sprite are tested before they are used.
    if (!friendSprite || stage != kHideAndSeek) return;
    const int k = std::rand() % kHidingPlaces;
    const int r = std::rand();
    const HidingPlace place = hidingPlace(k);
    const float t = peekTime(k);
    // catchFriend reads the place back from the tag to send the friend into the same hiding place.
    friendSprite->setTag(k);
    friendSprite->setSpriteFrame(kPeekFrame);
    friendSprite->setPosition(place.hidden);
    friendSprite->setRotation(place.rotation);
    friendSprite->setOpacity(255);
    playEffect(gamePath + "snd_appear.mp3");
    // The friend can be caught between the two callbacks, once he is fully out: 0.5 to 0.9 s, for
    // instance 0.8 s when r % 5 is 3. After kEscape he still moves back in view, but touching him
    // no longer counts.
    friendSprite->runAction(Sequence::create(Show::create(), MoveTo::create(t, place.peek),
                                             CallFuncN::create([this](Node* n) { callBack(n, kCatchable); }),
                                             DelayTime::create(0.5f + 0.1f * float(r % 5)),
                                             CallFuncN::create([this](Node* n) { callBack(n, kEscape); }),
                                             MoveTo::create(t, place.hidden), Hide::create()));
}

void GameTamiro03_05::callBack(Node* node, int type) {
    switch (type) {
        case kCatchable:
            isCatchable = true;
            return;
        case kEscape:
            isCatchable = false;
            if (friendSprite) friendSprite->setSpriteFrame(kEscapedFrame);
            playEffect("sound/character/tamiro_cry.mp3");
            if (hero) {
                // The loop lies on a higher track and would hide the crying under it.
                hero->clearTrack(kLoopTrack);
                // Played once and not looped, so that its end reaches the complete listener and
                // brings kNextPeek.
                hero->setAnimation(kCryTrack, "3", false);
            }
            return;
        case kNextPeek:
            // Reached from the end of the crying and from the end of a caught friend's retreat. In
            // both cases the hero goes back to his idle loop.
            if (hero) {
                hero->clearTrack(kCryTrack);
                hero->setToSetupPose();
                hero->setAnimation(kLoopTrack, "1", true);
            }
            runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { tumboAppear(); })));
            return;
        case kInFront:
            if (friendSprite) friendSprite->setLocalZOrder(kZFriendInFront);
            return;
        default:
            ActivityGame::callBack(node, type);
    }
}

bool GameTamiro03_05::onTouchBegan(Touch* touch, Event*) {
    if (touch->getId() != 0 || !isPlayEnable || stage != kHideAndSeek) return false;
    const Vec2 p = touch->getLocation();
    showEffect(p);
    // The bounding box is in the parent's coordinates, so the touch point is converted to the
    // parent's space before the test.
    if (isCatchable && friendSprite && friendSprite->getParent() &&
        friendSprite->getBoundingBox().containsPoint(friendSprite->getParent()->convertToNodeSpace(p)))
        catchFriend();
    return true;
}

// Expects a friendSprite that is not null, which onTouchBegan has checked. isCatchable is cleared
// at once, so a second touch during the shiver doesn't count as another catch.
void GameTamiro03_05::catchFriend() {
    Layer* content = contentLayer(kHideAndSeek);
    if (content) BlingBling::addBurst(content, friendSprite->getPosition(), kZSparkle);
    isCatchable = false;
    friendSprite->stopAllActions();  // the escape no longer comes
    friendSprite->setSpriteFrame(kCaughtFrame);
    playEffect("sound/character/tumbo_cry.mp3");
    ++catchCount;
    if (hero) hero->setToSetupPose();
    friendSprite->runAction(wobble());

    if (catchCount >= kCatchesToWin) {
        winHideAndSeek();
        return;
    }
    if (hero) hero->setAnimation(kLoopTrack, "2", true);
    playEffect("sound/character/tamiro_smile.mp3");
    const int k = friendSprite->getTag();
    // The 1.5 s wait is the length of the shiver. Stopping the actions also dropped the way back
    // into hiding, so it is run here again with the same travel time.
    friendSprite->runAction(Sequence::create(
        DelayTime::create(1.5f), MoveTo::create(peekTime(k), hidingPlace(k).hidden), Hide::create(),
        DelayTime::create(0.5f), CallFuncN::create([this](Node* n) { callBack(n, kNextPeek); })));
}

// Five moves of 0.1 s, three times over, last 1.5 s. The targets are absolute points around the
// present position, so this must be called while the friend stands still, and another move must
// wait until it is done.
FiniteTimeAction* GameTamiro03_05::wobble() const {
    // The shuffle generator, so the shuffle leaves the game's rand() sequence alone.
    std::array<Vec2, 4> offsets = {Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, -1}, Vec2{-1, 1}};
    std::shuffle(offsets.begin(), offsets.end(), engine::shuffleGenerator());
    const Vec2 at = friendSprite->getPosition();
    std::vector<FiniteTimeAction*> steps;
    for (const Vec2& offset : offsets) steps.push_back(MoveTo::create(0.1f, at + offset));
    steps.push_back(MoveTo::create(0.1f, at));
    return Repeat::create(Sequence::create(steps), 3);
}

void GameTamiro03_05::winHideAndSeek() {
    isPlayEnable = false;
    if (hero) hero->setAnimation(kLoopTrack, "2", true);
    playEffect("sound/character/tamiro_yaho.mp3");

    const Vec2 from = friendSprite->getPosition();
    // Without a hero the friend's own position is used, which makes the flight time 0.
    const Vec2 heroAt = hero ? hero->getPosition() : from;
    // From the peek point of place 3 to the hero it is about 433 points, so the flight takes 0.87
    // s and the landing comes 2.37 s after the catch.
    const float flight = heroAt.distance(from) / kFlightSpeed;
    const float landed = flight + 1.5f;
    playEffectDelayed("sound/game_base_7.mp3", landed);
    if (Layer* content = contentLayer(kHideAndSeek))
        BlingBling::addCentred(content, {visibleSize.width / 2, visibleSize.height / 2}, kZSparkle,
                               visibleSize * 0.8f, 1, 1.5f, landed);

    // The stage changes before the flight begins. Touches and new peeks test for kHideAndSeek and
    // are shut out from here on, while the old layer stays in view until kChangeStage.
    stage = kHiddenObjects;
    buildStage();  // off screen to the right

    // The friend runs to the hero in an arc over the top of the screen, and jumps for joy there.
    const Vec2 to{heroAt.x + 120, heroAt.y};
    // Used for both control points, which lifts the middle of the curve three quarters of the way
    // to the top edge.
    const Vec2 top{from.x + (to.x - from.x) / 2, visibleSize.height};
    // The 1.5 s lets the shiver finish first, since its absolute moves would pull against the
    // curve. The 2 s after landing cover the jumps of the next action, which take 1 s.
    friendSprite->runAction(Sequence::create(
        DelayTime::create(1.5f), CallFuncN::create([this](Node* n) { callBack(n, kInFront); }),
        Spawn::create(BezierTo::create(flight, BezierConfig{to, top, top}), RotateTo::create(flight / 2, 0)),
        DelayTime::create(2.0f), CallFuncN::create([this](Node* n) { callBack(n, kChangeStage); })));
    friendSprite->runAction(Sequence::create(
        DelayTime::create(landed), CallFunc::create([this] { playEffect("sound/character/tumbo_cry.mp3"); }),
        JumpBy::create(1.0f, {0, 0}, 10, 3)));
    // Three sounds 0.3 s apart, roughly in time with the three jumps within one second.
    auto jump = [this] { playEffect("sound/snd_jump.mp3"); };
    runAction(Sequence::create(DelayTime::create(landed), CallFunc::create(jump), DelayTime::create(0.3f),
                               CallFunc::create(jump), DelayTime::create(0.3f), CallFunc::create(jump)));
}
