/*
 * Puts two pictures side by side and runs a timed search on them, with most of the work driven by
 * engine actions. startFindWrong resets the finds and launches the bar, the runner, the bomb and a
 * countdown, whose steps come back through callBack. Running out of time goes on to restartWrong,
 * which after a black screen calls startFindWrong again, so attempts form a loop. Touches go from
 * onTouchBegan to findAt and then to find or the miss mark. The last find leaves the loop by
 * stopping the clock and scheduling endGame1.
 */
#include "Classes/layers/FindWrongLayer.h"

#include <string>

#include "Classes/layers/FindMarks.h"
#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/action/ProgressActions.h"
#include "engine/assets/Animation.h"
#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kUnfound = 0;
constexpr int kFound = -1;

constexpr const char* kRunnerAnimation = "tamiro_animation";
constexpr const char* kBombAnimation = "bomb_animation";
constexpr float kAnimationFrame = 0.4f;
constexpr float kExplosionFrame = 0.2f;
constexpr int kExplosionLoops = 3;

constexpr const char* kWarningSound = "sound/snd_time.mp3";
constexpr const char* kBombSound = "sound/snd_bomb.mp3";
constexpr const char* kBombVoiceSound = "sound/character/tamiro_bomb.mp3";
constexpr const char* kReplaySound = "sound/snd_replay.mp3";

// Timer geometry (y measured from the top of the visible height).
constexpr float kTimerX = 636, kTimerFromTop = 571;
constexpr float kRunnerX = 937, kRunnerFromTop = 557;
const Vec2 kBombInBar{0, 45};
const Vec2 kCounterAt{224, 58};
// The bar falls from 100 to 5 percent, a loss of 95, which is where the 0.95 of kRunnerTravel
// comes from; change the two together.
constexpr float kTimerEndPercent = 5;
constexpr float kRunnerTravel = 0.95f;  // of the bar's width: the runner keeps pace with the bar's end

// Tags let one action be stopped while others on the same node go on: the slow pulse leaves the
// bomb's frame animation alone, and the countdown can be cancelled without clearing the layer's
// other actions.
constexpr int kSlowPulseTag = 0;
constexpr int kCountdownTag = 1;
// The timer bar, runner and counter are ordered inside the overlay, the other values inside the
// layer. Black at 100 lies above the found rings at 2 and the bursts at 10.
constexpr int kZOverlay = 1, kZTimerBar = 1, kZRunner = 2, kZCounter = 1, kZMissMark = 10, kZBlack = 100;
constexpr float kBlackWait = 3.0f, kBlackFade = 1.0f;
constexpr float kBombVoiceDelay = 0.5f;

// Looks its two frames up in the frame cache at once, so initWithInfo calls it after loadSheet.
// Two frames of 0.4 s make a cycle of 0.8 s.
void addLoopingAnimation(const char* name, const char* first, const char* second) {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    AnimationCache::getInstance().addAnimation(
        Animation::createWithSpriteFrames(
            {frames.getSpriteFrameByName(first), frames.getSpriteFrameByName(second)}, kAnimationFrame,
            Animation::kLoopForever),
        name);
}

/// Scale to peak and back, each half in half seconds, for ever.
RepeatForever* pulse(float peak, float half) {
    // A full beat lasts twice half: pulse(1.02f, 0.4f) beats every 0.8 s and the warning's
    // pulse(1.1f, 0.2f) every 0.4 s.
    return RepeatForever::create(Sequence::create(ScaleTo::create(half, peak), ScaleTo::create(half, 1.0f)));
}

}  // namespace

FindWrongLayer* FindWrongLayer::create(Sprite* leftPicture, Sprite* rightPicture, const PointList& circles) {
    return createWithInfo<FindWrongLayer>(leftPicture, rightPicture, circles);
}

// The base init must come first: it takes visibleSize, which places the right picture and the
// overlay. A false return makes createWithInfo delete the layer.
bool FindWrongLayer::initWithInfo(Sprite* leftPicture, Sprite* rightPicture, const PointList& circleList) {
    if (!GameFormatLayer::init()) return false;
    if (!leftPicture || !rightPicture) {
        log("FindWrongLayer: both pictures are needed");
        return false;
    }
    addTouchListener()->onTouchBegan = [this](Touch* t, engine::Event* e) { return onTouchBegan(t, e); };

    formatType = kWrong;
    setScreenBling();

    // Finds are recorded in the tags of these copies, so the caller's list is not marked.
    circles = copyCircles(circleList);
    if (circles.empty()) log("FindWrongLayer: no differences to find; the attempt can never be won");
    findmarks::loadSheet();

    leftPicture->setAnchorPoint(Vec2{0, 0});
    leftPicture->setPosition(0, 0);
    addChild(leftPicture);
    rightPicture->setAnchorPoint(Vec2{0, 0});
    // findAt and find add this same half width to reach the right picture; moving the picture
    // means changing them too.
    rightPicture->setPosition(visibleSize.width / 2, 0);
    addChild(rightPicture);

    // Must follow the copying of circles, because the counter's first text is their number.
    buildOverlay();
    addLoopingAnimation(kRunnerAnimation, "wrong_b_7.png", "wrong_b_8.png");
    addLoopingAnimation(kBombAnimation, "wrong_b_3.png", "wrong_b_4.png");
    missMark = findmarks::addMissMark(this, kZMissMark);
    return true;
}

void FindWrongLayer::buildOverlay() {
    const float h = visibleSize.height;
    Sprite* overlay = Sprite::orEmpty(Sprite::createWithSpriteFrameName("wrong_a.png"));
    overlay->setAnchorPoint(Vec2{0, 0});
    overlay->setPosition(0, 0);
    addChild(overlay, kZOverlay);

    // Heights are given from the top, so they are turned round here: at a visible height of 640
    // the timer sits at y = 640 - 571 = 69.
    const Vec2 timerAt{kTimerX, h - kTimerFromTop};
    if (Sprite* frame = Sprite::createWithSpriteFrameName("wrong_b_1.png")) {
        frame->setPosition(timerAt);
        overlay->addChild(frame);
    }
    Sprite* fill = Sprite::createWithSpriteFrameName("wrong_b_2.png");
    timerBar = ProgressTimer::create(Sprite::orEmpty(fill));
    timerBar->setType(ProgressTimer::Type::Bar);
    // A midpoint at the left and a change rate along x only make the bar shrink from its right end
    // towards its left one.
    timerBar->setMidpoint(Vec2{0, 0});
    timerBar->setBarChangeRate(Vec2{1, 0});
    timerBar->setPosition(timerAt);
    timerBar->setPercentage(100);
    overlay->addChild(timerBar, kZTimerBar);

    // Created without a picture; the animation started in startFindWrong supplies the frames. The
    // bomb works the same way.
    runner = Sprite::create();
    runner->setPosition(kRunnerX, h - kRunnerFromTop);
    overlay->addChild(runner, kZRunner);

    bomb = Sprite::create();
    bomb->setPosition(kBombInBar);
    // As a child of the bar the bomb is placed in the bar's coordinates, at x = 0, the end the
    // runner moves towards.
    timerBar->addChild(bomb);

    countLabel = Label::createWithTTF(TTFConfig{"myfont.ttf", 80, 0}, std::to_string(circles.size()));
    countLabel->setTextColor(Color4B{232, 63, 130, 255});
    countLabel->enableOutline(Color4B{255, 255, 255, 255}, 5);
    countLabel->setPosition(kCounterAt);
    overlay->addChild(countLabel, kZCounter);
}

void FindWrongLayer::startFindWrong() {
    // A start while an attempt runs begins it afresh instead of running two clocks at once.
    stopClock();
    count = 0;
    // Clearing the tags makes every difference findable again; it goes with count = 0, since find
    // compares count with the number of circles.
    for (const auto& circle : circles) circle->setTag(kUnfound);
    for (const auto& mark : foundMarks) mark->removeFromParent();
    foundMarks.clear();

    timerBar->setPercentage(100);
    // Time-up hides the runner, and its MoveBy is relative, so it has to be shown and put back at
    // the start or the next run would begin where the last one ended.
    runner->setVisible(true);
    runner->setPosition(kRunnerX, visibleSize.height - kRunnerFromTop);
    AnimationCache& animations = AnimationCache::getInstance();
    runner->runAction(Animate::create(animations.getAnimation(kRunnerAnimation)));
    runner->runAction(RepeatForever::create(
        Sequence::create(ScaleTo::create(0.2f, 1.0f, 0.98f), ScaleTo::create(0.2f, 1.0f, 1.0f))));

    bomb->runAction(Animate::create(animations.getAnimation(kBombAnimation)));
    RepeatForever* slowPulse = pulse(1.02f, 0.4f);
    slowPulse->setTag(kSlowPulseTag);
    bomb->runAction(slowPulse);
    showCount();

    // Bar and runner cover the same share of the width in the same time. For a bar 600 points wide
    // the runner goes 570 points in 120 s, 4.75 points a second, just as the bar's end does.
    timerBar->runAction(ProgressTo::create(kAttemptTime, kTimerEndPercent));
    runner->runAction(
        MoveBy::create(kAttemptTime, Vec2{-kRunnerTravel * timerBar->getContentSize().width, 0}));
    // The second delay counts from the warning: 110 s, then 120 - 110 = 10 s more. The sequence
    // runs on the layer, so clearing the bomb's or the runner's actions does not cancel it.
    Sequence* countdown = Sequence::create(
        DelayTime::create(kWarningTime), CallFunc::create([this] { callBack(kWarning); }),
        DelayTime::create(kAttemptTime - kWarningTime), CallFunc::create([this] { callBack(kTimeUp); }));
    countdown->setTag(kCountdownTag);
    runAction(countdown);
    isPlayEnable = true;
}

// Stops movement but resets nothing: after a win the bar and the runner stay where they were.
// startFindWrong does the resetting.
void FindWrongLayer::stopClock() {
    // The warning's ticking belongs to the clock: a win or a fresh start silences what is left of it.
    AudioPlayer::stop(warningSoundId);
    warningSoundId = AudioPlayer::INVALID_AUDIO_ID;
    timerBar->stopAllActions();
    runner->stopAllActions();
    bomb->stopAllActions();
    stopActionByTag(kCountdownTag);
}

void FindWrongLayer::callBack(int type) {
    switch (type) {
        case kWarning:
            // The id is kept so that stopClock can cut the sound short; it is -1 when the sound
            // switch is off.
            warningSoundId = playEffect(kWarningSound);
            // The slow pulse has to go first, or two actions would set the bomb's scale at the
            // same time.
            bomb->stopActionByTag(kSlowPulseTag);
            bomb->runAction(pulse(1.1f, 0.2f));
            break;
        case kTimeUp: {
            // The bar's action ends at 5 percent, so the remainder is removed here.
            timerBar->setPercentage(0);
            runner->stopAllActions();
            runner->setVisible(false);
            bomb->stopAllActions();
            // The pulse may have been stopped in mid-beat, which would leave the explosion
            // slightly enlarged.
            bomb->setScale(1.0f);
            SpriteFrameCache& frames = SpriteFrameCache::getInstance();
            // Two frames of 0.2 s shown three times take 1.2 s, well inside the 3 s before the
            // screen turns black.
            bomb->runAction(Animate::create(Animation::createWithSpriteFrames(
                {frames.getSpriteFrameByName("wrong_b_5.png"), frames.getSpriteFrameByName("wrong_b_6.png")},
                kExplosionFrame, kExplosionLoops)));
            playEffect(kBombSound);
            runAction(Sequence::create(DelayTime::create(kBombVoiceDelay),
                                       CallFunc::create([this] { callBack(kBombVoice); })));
            // Touches stay off until startFindWrong turns play on again, about 4 s later.
            isPlayEnable = false;
            restartWrong();
            break;
        }
        case kBombVoice:
            playEffect(kBombVoiceSound);
            break;
        case kReplay:
            playEffect(kReplaySound);
            break;
        default:
            log("FindWrongLayer: no timed event %d", type);
    }
}

void FindWrongLayer::restartWrong() {
    LayerColor* black = LayerColor::create(Color4B{0, 0, 0, 255}, visibleSize.width, visibleSize.height);
    // Hidden during the first wait so that the explosion can be seen; Show reveals it.
    black->setVisible(false);
    addChild(black, kZBlack);
    // RemoveSelf has to be last, because it removes the node that runs this sequence and steps
    // after it would be lost.
    black->runAction(
        Sequence::create(DelayTime::create(kBlackWait), Show::create(),
                         CallFunc::create([this] { callBack(kReplay); }), FadeOut::create(kBlackFade),
                         CallFunc::create([this] { startFindWrong(); }), RemoveSelf::create(true)));
}

bool FindWrongLayer::onTouchBegan(Touch* touch, engine::Event*) {
    if (touch->getId() != 0 || !isPlayEnable) return false;
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    // Claimed without counting as a miss. A touch at exactly 120 already belongs to the pictures.
    if (p.y < kStripHeight) return true;
    const int index = findAt(p);
    if (index >= 0)
        find(index);
    else
        findmarks::showMiss(missMark, p);
    return true;
}

// Where circles overlap, the earlier one in the list wins; once found it is skipped, so the next
// touch there reaches the other. With a width of 1280, a circle centred at (200, 300) is also
// tested at (840, 300).
int FindWrongLayer::findAt(const Vec2& p) const {
    const float half = visibleSize.width / 2;
    for (size_t i = 0; i < circles.size(); ++i) {
        if (circles[i]->getTag() == kFound) continue;
        const HitCircle& left = circles[i]->circle;
        const HitCircle right{left.x + half, left.y, left.z};
        if (left.contains(p) || right.contains(p)) return int(i);
    }
    return -1;
}

void FindWrongLayer::find(int index) {
    PointNode* difference = circles[size_t(index)].get();
    // Tagging before anything else keeps findAt from returning this difference again, so count
    // rises once for each difference.
    difference->setTag(kFound);
    ++count;
    showCount();
    findmarks::hideMiss(missMark);
    const HitCircle& c = difference->circle;
    for (const Vec2& at : {Vec2{c.x, c.y}, Vec2{c.x + visibleSize.width / 2, c.y}}) {
        findmarks::addFindBurst(this, at);
        // Rings are remembered so that the next attempt can remove them; one difference gives up
        // to two.
        if (Sprite* ring = findmarks::addFoundRing(this, at)) foundMarks.emplace_back(ring);
    }
    if (count != getDifferenceCount()) return;
    isPlayEnable = false;
    // Without this, a last find at 119.5 s would be followed by time-up half a second later,
    // before endGame1 runs.
    stopClock();
    runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
}

void FindWrongLayer::showCount() {
    // Shows what is left: 7 differences with 2 found give "5".
    countLabel->setString(std::to_string(getDifferenceCount() - count));
}
