/*
 * Runs a sticker page, a squeezing game and a drawing on top of ActivityGame; the squeeze is
 * handled here and the other two by activity layers. A press swells friendSkeleton, letting go
 * shrinks it, and the end of the shrink comes back through callBack, which compares the scale with
 * the limits and may change the form. The third form leaves the screen and finishes the stage.
 * isPlayEnable gates new presses and is off during each shrink and form change; friendSkeleton may
 * be null and is checked before use.
 */
#include "Classes/games/GameTamiro03_20.h"

#include <cstdlib>

#include "Classes/effects/BlingBling.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"

using namespace engine;

namespace {

constexpr const layout::Colouring& kColouringTable = layout::colouring("03_20");
constexpr const layout::Stickers& kStickerTable = layout::stickers("03_20");
/// The stickers' letters, in the order they are made.
const std::vector<int> kLetters = {'d', 'c', 'a', 'b'};

/// Targets the child may leave uncoloured.
constexpr int kSketchSpare = 3;

constexpr float kFriendX = 512, kFriendFromTop = 278;
// One press and release multiplies the scale by 1.1 * 0.83 = 0.913. From 1 the first form goes
// 0.913, 0.834, 0.761 and so changes after three squeezes; the second, starting again at 1, needs
// four to reach 0.695. Changing either factor or limit changes these counts.
constexpr float kPressSwell = 1.1f;
constexpr float kReleaseShrink = 0.83f;
constexpr float kShrinkTime = 0.5f;
/// Below these scales the friend turns into his next form.
constexpr float kSecondFormBelow = 0.8f, kThirdFormBelow = 0.7f;
/// How far below the friend the bubble sits, at his scale: the first form is taller.
constexpr float kFirstBubbleDrop = 230, kLaterBubbleDrop = 170;
constexpr int kZFriend = 1, kZSparkle = 10;

const char* const kStretchSound = "minige_assets/sound/game_base_8.mp3";
const char* const kReleaseSound = "sound/game_base_10.mp3";
const char* const kLeaveSound = "sound/game_base_9.mp3";

}  // namespace

Scene* GameTamiro03_20::createScene() {
    return sceneWith(create(), "GameTamiro03_20");
}

GameTamiro03_20* GameTamiro03_20::create() {
    return createAutoreleased<GameTamiro03_20>();
}

bool GameTamiro03_20::init() {
    if (!initWithFolder("game_Tamiro03_20/")) return false;
    edNarrationCount = 2;

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // onTouchBegan returns false while isPlayEnable is off, so the listener claims no touches
    // during the sticker and drawing stages and they can reach the activity layers.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, this);

    addInfo();
    initOpeningScene(nullptr, "");
    return true;
}

void GameTamiro03_20::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    iconPoints = pointsFromTop(kStickerTable.icons);
    markPoints = pointsFromTop(kStickerTable.marks);
    sketchTargets = pointsFromTop(kColouringTable.targets);
}

void GameTamiro03_20::gameBegin() {
    isPlayEnable = false;
    isPressing = false;
    // One layer for each value of Stage; the enum has no count of its own, so this number must be
    // changed along with it.
    makeContentLayers(3, kFade);
    buildStage();
}

void GameTamiro03_20::makeBg() {
    if (stage == kStickers)
        makeStickers();
    else if (stage == kSqueeze)
        makeSqueeze();
    else if (stage == kColouring)
        makeColouring();
}

void GameTamiro03_20::makeStickers() {
    if (StickerLayer* layer = addLetterStickers(colour(kStickerTable.bar), kLetters, iconPoints, markPoints))
        layer->setPlayEnable(true, false);  // the child may start before the narration
    narrateDelayed({gamePath + "narr_1.mp3", "sound/narr/sticker.mp3"}, 2.0f);
}

void GameTamiro03_20::makeSqueeze() {
    Layer* content = contentLayer(kSqueeze);
    if (!content) return;
    Sprite* bg = picture("wubo_bg.jpg");
    bg->setTag(kSqueezeBgTag);
    // With its anchor and position at the origin, the picture shares the content layer's
    // coordinates. The first form is a child of the picture and the later ones of the layer, yet
    // the same position puts them in the same place.
    bg->setAnchorPoint({0, 0});
    bg->setPosition({0, 0});
    content->addChild(bg);
    Sprite* cushion = frame("wubo_a_1.png");
    cushion->setPosition({visibleSize.width / 2, visibleSize.height / 2});
    bg->addChild(cushion);
    changeForm("wubo_b", kFirstFormTag, bg);
    // The squeeze waits until the sticker scene has faded away.
}

SkeletonAnimation* GameTamiro03_20::changeForm(const char* name, int tag, Node* parent) {
    // The old form goes and the pointer is cleared before anything can fail, so friendSkeleton
    // never points to a removed form. After a failure it stays null, and touches are then refused.
    if (friendSkeleton) friendSkeleton->removeFromParent();
    friendSkeleton = nullptr;
    if (!parent) return nullptr;
    SkeletonAnimation* form =
        SkeletonAnimation::create(gamePath + name + ".json", gamePath + name + ".atlas", 1.0f);
    if (!form) {
        log("GameTamiro03_20: no friend %s", name);
        return nullptr;
    }
    // The tag tells the first form from the later ones; callBack picks the scale limit by it and
    // showBubble the drop.
    form->setTag(tag);
    form->setPosition({kFriendX, visibleSize.height - kFriendFromTop});
    form->setAnimation(0, "1", true);
    // The two moves cancel out, 10 up and 10 down, so the friend does not drift over repeated
    // cycles.
    form->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.4f, {0, 10}), MoveBy::create(0.3f, {0, -10}))));
    parent->addChild(form, kZFriend);
    friendSkeleton = form;
    return form;
}

void GameTamiro03_20::makeColouring() {
    addSketch(kColouringTable, sketchTargets, int(sketchTargets.size()) - kSketchSpare);
    // Play stays off until the squeeze has faded away.
}

void GameTamiro03_20::startStage() {
    // The stickers have no branch here because makeStickers has already enabled them and scheduled
    // their narration.
    if (stage == kSqueeze) {
        isPlayEnable = true;
        narrate({gamePath + "narr_2.mp3"});
    } else if (stage == kColouring) {
        friendSkeleton = nullptr;  // gone with the squeeze
        enableActivity(false);
        narrate({gamePath + "narr_3.mp3", "sound/narr/sketch.mp3"});
    }
}

// --- the squeeze -----------------------------------------------------------------------------

bool GameTamiro03_20::onTouchBegan(Touch* touch, Event*) {
    // Only the finger with id 0 can squeeze, so a second finger cannot swell the friend again
    // during a press.
    if (touch->getId() != 0 || !isPlayEnable || !friendSkeleton) return false;
    const Vec2 p = touch->getLocation();
    log("touchpoint yy = %f", p.y);
    // A press that misses is still claimed, but isPressing stays false, so lifting the finger does
    // nothing.
    if (!onFriend(p)) return true;

    // The id is kept so that release can cut the stretching sound short.
    stretchSoundId = playEffect(kStretchSound);
    playEffect(gamePath + (std::rand() % 2 == 0 ? "snd_wubo2.mp3" : "snd_wubo3.mp3"));
    isPressing = true;
    // Multiplies the current scale rather than setting a fixed one, so the shrinking adds up from
    // squeeze to squeeze.
    friendSkeleton->setScale(friendSkeleton->getScale() * kPressSwell);
    return true;
}

bool GameTamiro03_20::onFriend(const Vec2& location) const {
    if (location.distance(friendSkeleton->getPosition()) <= kReach) return true;
    // The friend hangs below its position (its mouth is where the speech bubble goes), so much of its
    // body lies beyond the reach; a child pressing the belly is pressing the friend all the same.
    const Node* parent = friendSkeleton->getParent();
    // The bounding box is in the parent's coordinates, so the touch has to be brought into them
    // first.
    const Vec2 local = parent ? parent->convertToNodeSpace(location) : location;
    return friendSkeleton->getBoundingBox().containsPoint(local);
}

void GameTamiro03_20::onTouchEnded(Touch*, Event*) {
    // Without this check, lifting a finger that missed the friend would shrink him too.
    if (!isPressing) return;
    isPressing = false;
    release();
}

void GameTamiro03_20::release() {
    SkeletonAnimation* form = friendSkeleton;
    if (!form) return;
    BlingBling::addBurst(this, form->getPosition(), kZSparkle);
    if (stretchSoundId != AudioPlayer::INVALID_AUDIO_ID) {
        AudioPlayer::stop(stretchSoundId);
        MusicPlayer::getInstance()->stopEffect(stretchSoundId);
    }
    playEffect(kReleaseSound);

    // Stays off until kSqueezeEnded arrives; a press during the shrink would start from a
    // half-finished scale.
    isPlayEnable = false;
    // The scale here is still the swollen one: a friend at 1 was pressed to 1.1 and now goes to
    // 0.913. The bubble gets this final value, not the scale at the moment of release.
    const float s = form->getScale() * kReleaseShrink;
    form->runAction(Sequence::create(ScaleTo::create(kShrinkTime, s), CallFuncN::create([this](Node* node) {
                                         callBack(node, kSqueezeEnded);
                                     })));
    showBubble(s);
}

void GameTamiro03_20::showBubble(float s) {
    Node* bg = squeezeBackground();
    if (!bg || !friendSkeleton) return;
    const bool even = std::rand() % 2 == 0;
    Sprite* bubble = frame(even ? "wubo_e_1.png" : "wubo_e_2.png");
    // The anchor is on the bubble's right or left edge, so from the same middle x one picture
    // spreads to the left and the other to the right.
    bubble->setAnchorPoint(even ? Vec2{1, 0.5f} : Vec2{0, 0.5f});
    const float drop = friendSkeleton->getTag() == kFirstFormTag ? kFirstBubbleDrop : kLaterBubbleDrop;
    // The drop shrinks with the friend: at s = 0.913 the first form's bubble sits about 210 below
    // his position, a later form's about 155.
    bubble->setPosition({visibleSize.width / 2, friendSkeleton->getPositionY() - s * drop});
    bubble->setScale(0);
    bubble->setOpacity(50);
    bg->addChild(bubble);
    // The bubble grows during the same half second as the shrink and then removes itself, so none
    // is left when the next press is allowed. Its final scale is s for the first form and s * 170
    // / 230, about 0.74 s, for a later one.
    bubble->runAction(Sequence::create(
        Spawn::create(ScaleTo::create(kShrinkTime, s * drop / kFirstBubbleDrop), FadeIn::create(kShrinkTime)),
        RemoveSelf::create()));
}

Node* GameTamiro03_20::squeezeBackground() const {
    // The tag is looked up only among the content layer's own children. The first form has the
    // same tag value but hangs under the picture, and later forms use another, so neither is
    // mistaken for the background.
    Layer* content = contentLayer(kSqueeze);
    return content ? content->getChildByTag(kSqueezeBgTag) : nullptr;
}

void GameTamiro03_20::callBack(Node* node, int type) {
    switch (type) {
        case kSqueezeEnded: {
            isPlayEnable = true;
            if (!friendSkeleton) return;
            const float scale = friendSkeleton->getScale();
            int next = 0;
            // The first form is tested against 0.8 before the lower limit, so it turns into the
            // second form even if its scale is already below 0.7.
            if (friendSkeleton->getTag() == kFirstFormTag && scale < kSecondFormBelow)
                next = kSecondForm;
            else if (scale < kThirdFormBelow)
                next = kThirdForm;
            if (next) {
                isPlayEnable = false;
                // The change is started as a new action on the friend instead of a direct call,
                // because it removes the very node whose action is running now. Touches stay off
                // until it has run.
                friendSkeleton->runAction(CallFuncN::create([this, next](Node* n) { callBack(n, next); }));
            }
            return;
        }
        case kSecondForm:
            secondForm();
            return;
        case kThirdForm:
            thirdForm();
            return;
        default:
            ActivityGame::callBack(node, type);
    }
}

void GameTamiro03_20::secondForm() {
    playEffect(gamePath + "snd_wubo1.mp3");
    isPlayEnable = true;
    // The new skeleton starts at its own full scale, so the shrinking begins afresh.
    changeForm("wubo_c", kLaterFormTag, contentLayer(kSqueeze));
}

void GameTamiro03_20::thirdForm() {
    playEffect(gamePath + "snd_wubo1.mp3");
    SkeletonAnimation* form = changeForm("wubo_d", kLaterFormTag, contentLayer(kSqueeze));
    // If the last form cannot be made, the whole content layer slides down in its place. Play is
    // not enabled again here, so he cannot be squeezed while leaving.
    Node* leaving = form ? static_cast<Node*>(form) : contentLayer(kSqueeze);
    if (!leaving) return;
    // The leaving is the stage's end, whether or not the last form could be shown.
    leaving->runAction(Sequence::create(
        DelayTime::create(1.0f), CallFunc::create([this] { playEffect(kLeaveSound); }),
        MoveBy::create(1.0f, {0, -500}), CallFuncN::create([this](Node* n) { finishStage(n); })));
}
