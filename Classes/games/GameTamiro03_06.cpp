/*
 * Scrolls a sky past a plane that the child drags about, and counts the apples it touches until
 * kGoal is reached. The variable distance drives the world: update adds to it, and the cloud and
 * item layers sit at minus distance. Each frame update copies the items into frameItems_, and
 * scanItems passes at most one of them to a hit handler. The handlers set flags that decide the
 * speed, the dragging and what later hits do. Callbacks at the end of the plane's action sequences
 * clear these flags, so stopping its actions also cancels a pending end.
 */
#include "Classes/games/GameTamiro03_06.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// An order counts just among children of the same parent: the sky to the gauge icon lie in
// gameLayer, the jumping copy in the game itself, and the poison cloud inside its item.
constexpr int kZSky = 0;
constexpr int kZClouds = 1;
constexpr int kZPlane = 3;
constexpr int kZGaugeFrame = 4;
constexpr int kZGauge = 5;
constexpr int kZGaugeIcon = 6;
constexpr int kZJumpingCopy = 3;  // in the scene: above gameLayer, so above the gauge
constexpr int kZPoisonCloud = 100;
constexpr int kTagDecoration = 0;

// Sky and ground pictures are each cut into two halves of this width, which take turns on the
// screen.
constexpr float kHalfWidth = 1024;
constexpr float kSkyHeight = 614;
constexpr float kGroundHeight = 174;
// Twice 1023, one point less than a half's width for each half, which gives the overlap used in
// scrollWorld.
constexpr int kScrollPeriod = 2046;
constexpr float kDecoPeriod = 2048;
constexpr float kSpeed = 250;
constexpr float kFeverSpeed = 680;

constexpr int kCloudsPerBand = 20;
// A new band starts this far ahead of the distance travelled, and a cloud is dropped once it is
// 300 points past the left edge.
constexpr float kCloudLead = 1324;
constexpr float kCloudGone = -300;
// At 20 items or fewer another batch is laid out. Taken items count too until they are removed.
constexpr size_t kItemsLow = 20;
constexpr int kItemsPerBatch = 20;
constexpr float kItemGone = -500;
// A place in the item layer, far below the screen. Its x of 0 falls behind kItemGone once distance
// passes 500, so items parked here are cleared away by the ordinary scan.
const Vec2 kOutOfSight{0, -1000};

constexpr float kPlaneX = 202, kPlaneFromTop = 321;
constexpr float kGaugeX = 258, kGaugeFromTop = 82, kGaugeIconX = 80;

const char* const kAppleSound = "sound/game_base_2.mp3";
const char* const kGoalSound = "sound/game_base_9.mp3";

// Two-frame animations fill the third slot with null, which addInfo skips.
struct FrameAnimation {
    const char* name;
    const char* frames[3];
    float secondsPerFrame;
};

const FrameAnimation kAnimations[] = {
    {"normal_plane", {"apple_b_1.png", "apple_b_2.png", "apple_b_3.png"}, 1.0f / 12},
    {"poison_plane", {"apple_b_4.png", "apple_b_5.png", "apple_b_6.png"}, 1.0f / 12},
    {"booster_effect", {"apple_b_7.png", "apple_b_8.png", nullptr}, 0.0625f},
    {"poison_effect", {"apple_b_9.png", "apple_b_10.png", nullptr}, 0.125f},
    {"poison_apple", {"apple_c_2.png", "apple_c_3.png", nullptr}, 0.5f},
};

/// One run of a cached animation; null when it is missing or has no frames (so nothing loops on nothing).
Animate* animateOf(const char* name) {
    Animation* animation = AnimationCache::getInstance().getAnimation(name);
    if (!animation || animation->getFrames().empty()) return nullptr;
    return Animate::create(animation);
}

void runForever(Node* node, const char* animation) {
    if (Animate* once = animateOf(animation)) node->runAction(RepeatForever::create(once));
}

void runOnce(Node* node, const char* animation) {
    if (Animate* once = animateOf(animation)) node->runAction(once);
}

}  // namespace

Scene* GameTamiro03_06::createScene() {
    GameTamiro03_06* game = create();
    if (!game) {
        log("GameTamiro03_06: the game could not be created");
        return nullptr;
    }
    Scene* scene = Scene::create();
    scene->addChild(game);
    return scene;
}

GameTamiro03_06* GameTamiro03_06::create() {
    return createAutoreleased<GameTamiro03_06>();
}

bool GameTamiro03_06::init() {
    isPlayEnable = false;
    gamePath = "game_Tamiro03_06/";
    if (!GameScene::init()) return false;
    hasStartCountdown = true;

    // The clock counts in whole seconds, so two games started within the same second draw the same
    // items and clouds.
    std::srand(unsigned(engine::wallClockSeconds()));

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, this);

    // Creates gameLayer, which gameBegin empties and fills, so it has to run before the opening is
    // started.
    addInfo();

    initOpeningScene(picture("op.jpg"), "");
    return true;
}

void GameTamiro03_06::addInfo() {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    frames.addSpriteFramesWithFile(gamePath + "data_item.plist", gamePath + "data_item.png");

    for (const FrameAnimation& anim : kAnimations) {
        std::vector<SpriteFrame*> list;
        for (const char* name : anim.frames)
            if (name) list.push_back(frames.getSpriteFrameByName(name));
        Animation* animation = Animation::createWithSpriteFrames(list, anim.secondsPerFrame, 1);
        // An empty animation is left out of the cache. animateOf then gives null for its name, and
        // the sprite simply runs no animation.
        if (animation->getFrames().empty()) {
            log("GameTamiro03_06: animation %s has no frames", anim.name);
            continue;
        }
        AnimationCache::getInstance().addAnimation(animation, anim.name);
    }

    gameLayer = Layer::create();
    addChild(gameLayer);

    MusicPlayer* effects = MusicPlayer::getInstance();
    for (const char* name : {"game_fly_2.mp3", "game_fly_3.mp3", "game_fly_5.mp3"})
        effects->preloadEffect(gamePath + name);
    effects->preloadEffect(kAppleSound);

    // Room taken once, so the copies made every frame don't normally allocate memory.
    frameItems_.reserve(256);
    cloudScratch_.reserve(256);
}

// Clears the layer and sets every counter and flag back, so a new round starts from nothing. The
// positions must be reset before makeBg, because makeItem lays out its items from nextItemX.
void GameTamiro03_06::gameBegin() {
    gameLayer->removeAllChildren();
    distance = 0;
    nextDecoX = 1024;
    // At normal speed the first item needs 8 s to travel from here to the left edge.
    nextItemX = 2000;
    isFever = isStuck = isReady = isPlayEnable = false;
    appleCount = 7;  // 33 apples to go: the first one shows 20 %
    scheduleUpdate();
    makeBg();
}

// --- the playing field ------------------------------------------------------------------

void GameTamiro03_06::makeBg() {
    const std::string sky = gamePath + "apple_bg.jpg", ground = gamePath + "apple_a_1.png";
    bgFirst = Sprite::orEmpty(Sprite::create(sky, Rect(0, 0, kHalfWidth, kSkyHeight)));
    bgSecond = Sprite::orEmpty(Sprite::create(sky, Rect(kHalfWidth, 0, kHalfWidth, kSkyHeight)));
    groundFirst = Sprite::orEmpty(Sprite::create(ground, Rect(0, 0, kHalfWidth, kGroundHeight)));
    groundSecond = Sprite::orEmpty(Sprite::create(ground, Rect(kHalfWidth, 0, kHalfWidth, kGroundHeight)));
    Sprite* halves[] = {bgFirst, bgSecond, groundFirst, groundSecond};
    // Even entries are left halves at x 0, odd ones right halves at 1024. All share one order, so
    // the ground, added last, is drawn over the sky.
    for (int i = 0; i < 4; ++i) {
        halves[i]->setAnchorPoint({0, 0});
        halves[i]->setPosition(i % 2 == 0 ? 0 : kHalfWidth, 0);
        gameLayer->addChild(halves[i], kZSky);
    }

    // A child of the first sky half, so it scrolls and wraps along with it and needs no moving of
    // its own.
    Sprite* decoration = frame("apple_a_3.png");
    decoration->setTag(kTagDecoration);
    decoration->setPosition(300, float(250 + std::rand() % 200));
    bgFirst->addChild(decoration);

    cloudLayer = Layer::create();
    gameLayer->addChild(cloudLayer, kZClouds);
    makeCloudBand(0);

    // The same order as the clouds; being added later puts the items in front of them.
    itemLayer = Layer::create();
    gameLayer->addChild(itemLayer, kZClouds);
    makeItem(40);

    const float h = visibleSize.height;
    Sprite* gaugeFrame = frame("apple_d_1.png");
    gaugeFrame->setPosition(kGaugeX, h - kGaugeFromTop);
    gameLayer->addChild(gaugeFrame, kZGaugeFrame);

    gauge = ProgressTimer::create(frame("apple_d_2.png"));
    gauge->setType(ProgressTimer::Type::Bar);
    // Midpoint and change rate together make the bar grow from left to right while its height
    // stays full.
    gauge->setMidpoint({0, 0});
    gauge->setBarChangeRate({1, 0});
    gauge->setPercentage(0);
    gauge->setAnchorPoint({0.5f, 0.5f});
    gauge->setPosition(gaugeFrame->getPosition());
    gameLayer->addChild(gauge, kZGauge);

    Sprite* icon = frame("apple_d_3.png");
    icon->setPosition(kGaugeIconX, gaugeFrame->getPositionY());
    gameLayer->addChild(icon, kZGaugeIcon);

    plane = Sprite::create();
    // The sprite is created without a picture, and this loop supplies its frames.
    runForever(plane, "normal_plane");
    plane->setPosition(kPlaneX, h - kPlaneFromTop);
    gameLayer->addChild(plane, kZPlane);

    isPlayEnable = true;
    // The flight is the game's one stage, playing from the start as a first stage does.
    traceGame("game.stage", 0);
    // The narration list looks at the sound switch when the file starts, 2 s from now.
    const std::string narration[] = {gamePath + "narr_1.mp3"};
    playEffectsDelayed(narration, 1, 2.0f);
}

// Spreads the clouds over x from baseX to baseX + 1899, each 30 points lower than the one before:
// the first lies at y 490 to 510, the twentieth at -80 to -60.
void GameTamiro03_06::makeCloudBand(float baseX) {
    for (int k = 0; k < kCloudsPerBand; ++k) {
        Sprite* cloud = frame("apple_a_2.png");
        // Drawn in this order: scale, the two parts of x, y.
        const float scale = 0.4f + 0.2f * float(std::rand() % 4);
        const int column = std::rand() % 10;
        const int jitter = std::rand() % 100;
        const int lift = std::rand() % 21;
        cloud->setScale(scale);
        cloud->setPosition(baseX + float(200 * column + jitter), float(490 - 30 * k + lift));
        cloudLayer->addChild(cloud);
    }
}

void GameTamiro03_06::makeBackCloud() {
    makeCloudBand(distance + kCloudLead);
}

void GameTamiro03_06::makeItem(int count) {
    for (int i = 0; i < count; ++i) {
        const float y = std::rand() % 2 == 1 ? 400 : 200;
        const int k = std::rand() % 50;
        // Of 50 equally likely draws, 6 give a booster, 15 a poison and 29 an apple: 12, 30 and 58
        // percent.
        const int tag = k < 6 ? kTagBooster : (k < 21 ? kTagPoison : kTagApple);
        addItem(tag, nextItemX, y);
        // The gap belongs to the item just placed: 150 to 330 points after an apple or booster,
        // 300 to 480 after a poison, which leaves time to steer away. nextItemX carries on from
        // batch to batch, so a new one joins the last without a break.
        nextItemX += float((tag == kTagPoison ? 300 : 150) + 20 * (std::rand() % 10));
    }
}

Sprite* GameTamiro03_06::addItem(int tag, float x, float y) {
    Sprite* item = tag == kTagApple    ? frame("apple_c_1.png")
                   : tag == kTagPoison ? frame("apple_c_4.png")
                                       : Sprite::create();
    item->setPosition(x, y);
    item->setTag(tag);
    itemLayer->addChild(item);
    // Up 5 points and back, then down 5 and back, so the item bobs without drifting from its
    // place.
    item->runAction(RepeatForever::create(
        Sequence::create(JumpBy::create(0.7f, {0, 0}, 5, 1), JumpBy::create(0.7f, {0, 0}, -5, 1))));
    // Despite its name, this animation is what a booster looks like; it was created without a
    // frame. The poison item uses a still picture.
    if (tag == kTagBooster) runOnce(item, "poison_apple");  // keeps its last frame
    return item;
}

// --- each frame ---------------------------------------------------------------------------

void GameTamiro03_06::update(float dt) {
    // Leaving the game replaces the scene through a fade during which this one still runs; the flight
    // stops there, so no hit behind the fade plays a sound or turns the menu's music down.
    if (Director::getInstance()->getRunningScene() != getParent()) {
        isPlayEnable = false;
        unscheduleUpdate();
        return;
    }
    // Scaled by the frame time, so the flight is equally fast at any frame rate. A boost of 4 s
    // covers 2720 points instead of 1000.
    distance += (isFever ? kFeverSpeed : kSpeed) * dt;
    scrollWorld();

    if (distance >= nextDecoX) {
        // The first change comes at 1024, just after the first half has jumped to the right at
        // 1023, so the decoration gets its new height out of view.
        nextDecoX += kDecoPeriod;
        if (Node* decoration = bgFirst->getChildByTag(kTagDecoration))
            decoration->setPositionY(float(250 + std::rand() % 200));
    }

    manageClouds();

    // Handlers and makeItem change the layer's list of children, so the scan walks over a copy.
    // Items added below are not in it and are first tested in the next frame.
    const std::vector<Node*>& items = itemLayer->getChildren();
    frameItems_.assign(items.begin(), items.end());
    if (frameItems_.size() <= kItemsLow) makeItem(kItemsPerBatch);
    scanItems();
    frameItems_.clear();
}

// At distance 1000 the first half is at -1000 and the second at 23. At 1023 the first jumps to
// 1023 while the second reaches 0, and the two have changed roles. Cutting to whole numbers keeps
// the halves exactly 1023 points apart.
void GameTamiro03_06::scrollWorld() {
    // The halves leapfrog over 2046 points; the one-point overlap hides the seam.
    const float first = float(1023 - int(distance + 1023) % kScrollPeriod);
    const float second = float(1023 - int(distance) % kScrollPeriod);
    bgFirst->setPositionX(first);
    groundFirst->setPositionX(first);
    bgSecond->setPositionX(second);
    groundSecond->setPositionX(second);
    cloudLayer->setPositionX(-distance);
    itemLayer->setPositionX(-distance);
}

void GameTamiro03_06::manageClouds() {
    const std::vector<Node*>& clouds = cloudLayer->getChildren();
    // As soon as one cloud of the last 20 has gone, a whole new band is added beyond the right
    // edge, so the number swings between 19 and 39. Removal waits for the next frame.
    if (clouds.size() < size_t(kCloudsPerBand)) {
        makeBackCloud();
        return;
    }
    // Copied because removeFromParent changes the list being walked.
    cloudScratch_.assign(clouds.begin(), clouds.end());
    for (Node* cloud : cloudScratch_)
        if (cloud->getPositionX() - distance < kCloudGone) cloud->removeFromParent();
    cloudScratch_.clear();
}

Rect GameTamiro03_06::planeHitBox() const {
    const Rect box = plane->getBoundingBox();
    return Rect(box.origin.x + 110, box.origin.y + 50, box.size.width - 220, box.size.height - 100);
}

void GameTamiro03_06::scanItems() {
    const Rect hitBox = planeHitBox();
    for (Node* node : frameItems_) {
        auto* item = static_cast<Sprite*>(node);
        // A tag below zero keeps an item out of the hit test, but it still goes through the
        // removal check below.
        if (item->getTag() >= 0) {
            Rect box = item->getBoundingBox();
            // Turns the item's place in its layer into a place on the screen, where the plane's
            // box is.
            box.origin.x -= distance;
            if (hitBox.intersectsRect(box)) {
                // Every handler ends the scan, even one that does nothing: one item per frame.
                switch (item->getTag()) {
                    case kTagApple:
                        hitApple(item);
                        break;
                    case kTagBooster:
                        hitBooster(item);
                        break;
                    case kTagPoison:
                        hitPoison(item);
                        break;
                    default:
                        break;
                }
                return;
            }
        }
        // One removal ends the scan as well; others that are due follow in later frames.
        if (item->getPositionX() - distance < kItemGone) {
            item->removeFromParent();
            return;
        }
    }
}

// --- hits -------------------------------------------------------------------------------------

void GameTamiro03_06::makeJumpingCopy(Sprite* item) {
    Sprite* copy = Sprite::createWithSpriteFrame(item->getSpriteFrame());
    if (!copy) return;
    // Standing on its lower edge, the copy starts with its foot at the item's position and jumps
    // up from there.
    copy->setAnchorPoint({0.5f, 0});
    copy->setPosition(item->getPositionX() - distance, item->getPositionY());
    // Added to the game and not to itemLayer, so it stays in place on the screen while the world
    // scrolls on. It must be made before the item is moved out of sight, since it takes the item's
    // position.
    addChild(copy, kZJumpingCopy);
    copy->runAction(Sequence::create(JumpBy::create(0.8f, {0, 0}, 100, 1), RemoveSelf::create()));
    copy->runAction(FadeOut::create(0.6f));
}

void GameTamiro03_06::hitApple(Sprite* apple) {
    if (isStuck) return;  // it stays takeable
    apple->setTag(kTagTaken);
    makeJumpingCopy(apple);
    ++appleCount;
    // The count starts at 7, so the first apple gives 8 of 40, or 20 percent.
    gauge->setPercentage(float(appleCount) / float(kGoal) * 100.0f);
    playEffect(kAppleSound);
    if (appleCount == kGoal) reachGoal();
    apple->setPosition(kOutOfSight);  // a later frame's scan removes it
}

// Ignored during a boost, so boosts neither add up nor get longer. A blinking plane may take one.
void GameTamiro03_06::hitBooster(Sprite* booster) {
    if (isFever || isStuck) return;
    booster->setTag(kTagTaken);
    playEffect(gamePath + "game_fly_3.mp3");
    isFever = true;
    plane->runAction(ScaleTo::create(0.5f, 1.5f));
    // 3.6 s and 0.4 s of shrinking make a boost of 4 s. The flag falls once the plane is back at
    // its normal size.
    plane->runAction(Sequence::create(DelayTime::create(3.6f), ScaleTo::create(0.4f, 1.0f),
                                      CallFunc::create([this] { endFever(); })));

    Sprite* effect = Sprite::create();
    effect->setPosition(plane->getContentSize().width / 2, 80);
    // As a child of the plane, the effect follows its moves and its scale, and it fades in step
    // with the shrinking.
    plane->addChild(effect);
    runOnce(effect, "booster_effect");
    effect->runAction(Sequence::create(DelayTime::create(3.6f), FadeOut::create(0.4f), RemoveSelf::create()));

    makeJumpingCopy(booster);
    booster->setPosition(kOutOfSight);
}

void GameTamiro03_06::hitPoison(Sprite* poison) {
    if (isReady) return;  // the blinking plane passes through
    poison->setTag(kTagTaken);
    // Unlike an apple, the item isn't moved away: it scrolls on and fades over 1.5 s, as long as
    // its cloud takes to grow, stay and shrink.
    poison->runAction(Sequence::create(DelayTime::create(0.5f), FadeOut::create(1.0f)));

    Sprite* cloud = Sprite::create();
    const Size& size = poison->getContentSize();
    cloud->setPosition(size.width / 2, size.height / 2);
    cloud->setOpacity(0);
    cloud->setScale(0);
    poison->addChild(cloud, kZPoisonCloud);
    runForever(cloud, "poison_effect");
    cloud->runAction(Sequence::create(
        Spawn::create(FadeIn::create(0.5f), ScaleTo::create(0.5f, 1.0f)), DelayTime::create(0.5f),
        Spawn::create(FadeOut::create(0.5f), ScaleTo::create(0.5f, 0.0f)), RemoveSelf::create()));

    // A boosted or already stunned plane uses up the poison with no more than a sound, so a stun
    // is never prolonged.
    if (isFever || isStuck) {
        playEffect(gamePath + "game_fly_5.mp3");
        return;
    }
    playEffect(gamePath + "game_fly_2.mp3");
    if (sound::isOn()) MusicPlayer::getInstance()->setBackgroundMusicVolume(0.5f);
    isStuck = true;
    // No boost or blink can be running at this point, since isFever and isReady have both been
    // tested. What stops here is the normal flying loop, which would otherwise fight the poison
    // loop over the frames.
    plane->stopAllActions();
    playPlaneLoop("poison_plane");

    std::vector<FiniteTimeAction*> shake;
    for (int i = 0; i < 4; ++i) {
        const float dx = float(10 * (std::rand() % 8) - 40);  // x is drawn before y
        const float dy = float(10 * (std::rand() % 8) - 40);
        // Each shift is -40 to 30 points in steps of ten. The moves are relative and nothing takes
        // them back, so the plane may end up somewhere else; the next drag starts from there.
        shake.push_back(MoveBy::create(0.05f, {dx, dy}));
    }
    // Four shifts of 0.05 s and this wait make a stun of 2 s.
    shake.push_back(DelayTime::create(1.8f));
    shake.push_back(CallFunc::create([this] { endStuck(); }));
    plane->runAction(Sequence::create(shake));
}

// Has to be called from within scanItems, because frameItems_ holds the items just until update
// clears it.
void GameTamiro03_06::reachGoal() {
    isPlayEnable = false;
    isFever = false;
    for (Node* item : frameItems_) {
        item->stopAllActions();
        item->setPosition(kOutOfSight);
    }
    // Ends the scrolling and the hit tests, so the count can't go past kGoal during the plane's
    // last flight.
    unscheduleUpdate();
    playEffectDelayed(kGoalSound, 1.0f);

    plane->setScale(1.0f);
    // Also drops the pending ends of a boost or a blink, so what they would have restored, scale
    // and opacity, is set here directly.
    plane->stopAllActions();
    plane->removeAllChildren();
    plane->setOpacity(255);  // a blink cut short must not leave the plane faded for its flight
    // The goal sound is delayed by 1 s too, and so starts together with the flight off the screen.
    // The ending comes after 4 s.
    plane->runAction(Sequence::create(DelayTime::create(1.0f), MoveTo::create(2.0f, {1000, -500}),
                                      DelayTime::create(1.0f), CallFunc::create([this] { endGame(); })));
}

void GameTamiro03_06::endGame() {
    Sprite* keep = Sprite::create(gamePath + "op.jpg");
    initEndingScene(picture("ed.jpg"), keep, "");
}

// --- stun, boost and blinking -----------------------------------------------------------------

void GameTamiro03_06::playPlaneLoop(const char* animation) {
    runForever(plane, animation);
}

// Ten blinks of 0.2 s give 2 s during which hitPoison lets the plane pass. endReady ends this, so
// isReady must be set before the call.
void GameTamiro03_06::blinkPlane() {
    plane->runAction(Sequence::create(
        Repeat::create(Sequence::create(FadeTo::create(0.1f, 100), FadeTo::create(0.1f, 255)), 10),
        FadeIn::create(0), CallFunc::create([this] { endReady(); })));
}

void GameTamiro03_06::endStuck() {
    isStuck = false;
    isReady = true;
    if (sound::isOn()) MusicPlayer::getInstance()->setBackgroundMusicVolume(1.0f);
    // The poison loop runs forever and has to be stopped before the normal one starts.
    plane->stopAllActions();
    playPlaneLoop("normal_plane");
    blinkPlane();
}

// The flying loop needs no restart here, as the boost never stopped it.
void GameTamiro03_06::endFever() {
    isFever = false;
    isReady = true;
    blinkPlane();
}

void GameTamiro03_06::endReady() {
    isReady = false;
}

// --- touch ------------------------------------------------------------------------------------

bool GameTamiro03_06::onTouchBegan(Touch* touch, Event*) {
    // Just the first finger steers, so a second one can't pull the plane about.
    if (touch->getId() != 0 || !isPlayEnable) return false;
    touchPoint = touch->getLocation();
    if (!isStuck) {
        showEffect(touchPoint);
        lastTouchPoint = touchPoint;
    }
    return true;  // claimed while stunned as well
}

void GameTamiro03_06::onTouchMoved(Touch* touch, Event*) {
    touchPoint = touch->getLocation();
    playGame(1);
}

void GameTamiro03_06::playGame(int phase) {
    if (!isPlayEnable || isStuck) return;
    if (phase == 0) {
        showEffect(touchPoint);
    } else if (phase == 1) {
        // The plane moves by as much as the finger did and doesn't jump to it, so it can be
        // steered from anywhere on the screen. A finger going from (500, 200) to (530, 180) takes
        // a plane at (202, 300) to (232, 280).
        Vec2 p = plane->getPosition() + (touchPoint - lastTouchPoint);
        p.x = std::clamp(p.x, 0.0f, visibleSize.width);
        p.y = std::clamp(p.y, 0.0f, visibleSize.height);
        plane->setPosition(p);
    } else {
        return;
    }
    // Updated even when the plane was held at an edge, so it follows at once when the finger turns
    // back.
    lastTouchPoint = touchPoint;
}
