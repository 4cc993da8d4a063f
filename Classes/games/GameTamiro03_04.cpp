/*
 * Runs a sticker stage with a friend in the picture, then a jigsaw that slides in from the right.
 * addInfo puts the friend's dance into the animation cache before any stage is built, and
 * actionFormat fetches it by the same name when the all-placed report comes. friendSprite points
 * into the sticker scene, so it is set while that scene is built and cleared when the jigsaw
 * starts.
 */
#include "Classes/games/GameTamiro03_04.h"

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr const layout::Stickers& kStickerTable = layout::stickers("03_04");
const char* const kDance = "gadiAnimation";

}  // namespace

Scene* GameTamiro03_04::createScene() {
    return sceneWith(create(), "GameTamiro03_04");
}

GameTamiro03_04* GameTamiro03_04::create() {
    return createAutoreleased<GameTamiro03_04>();
}

bool GameTamiro03_04::init() {
    if (!initWithFolder("game_Tamiro03_04/")) return false;
    opNarrationCount = 2;
    addInfo();
    initOpeningScene(picture("op.jpg"), "");
    return true;
}

void GameTamiro03_04::addInfo() {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithFile(gamePath + "data_item.plist", gamePath + "data_item.png");
    iconPoints = pointsFromTop(kStickerTable.icons);
    markPoints = pointsFromTop(kStickerTable.marks);

    // Frames that are not found are left out. With both present one round of the dance takes 2 x
    // 0.3 = 0.6 s; with none nothing is cached, which is why actionFormat tests the animation
    // before running it.
    std::vector<SpriteFrame*> dance;
    for (const char* name : {"sticker_a_1.png", "sticker_a_2.png"})
        if (SpriteFrame* f = cache.getSpriteFrameByName(name)) dance.push_back(f);
    if (dance.empty())
        log("GameTamiro03_04: the friend's dance has no frames");
    else
        AnimationCache::getInstance().addAnimation(Animation::createWithSpriteFrames(dance, 0.3f, 1), kDance);
}

void GameTamiro03_04::gameBegin() {
    makeContentLayers(2, kSlide);
    buildStage();
}

void GameTamiro03_04::makeBg() {
    if (stage == kStickers)
        makeStickers();
    else if (stage == kJigsaw)
        makeJigsaw();
}

void GameTamiro03_04::makeStickers() {
    narrateDelayed({gamePath + "narr_1.mp3"}, 1.0f);
    Sprite* bg = picture("sticker_bg.jpg");
    // The same frame comes first in the dance, so the friend starts dancing from the picture
    // already shown.
    friendSprite = frame("sticker_a_1.png");
    friendSprite->setPosition(885, visibleSize.height - 303);
    bg->addChild(friendSprite);

    const StickerFrames f =
        stickerFrames("sticker_d_%d.png", "sticker_b_%d.png", "sticker_c_%d.png", {1, 2, 3, 4, 5, 6});
    // Index 2 belongs to value 3, so sticker_b_3.png is the one that brings the spoken thanks in
    // actionFormat.
    f.stickers[2]->setTag(kThanksTag);
    StickerLayer* layer = addActivity(
        StickerLayer::create(bg, colour(kStickerTable.bar), f.icons, f.stickers, f.marks, iconPoints, markPoints));
    if (!layer) {
        friendSprite = nullptr;  // gone with the unused background
        return;
    }
    layer->setActionCallBack();
    // startStage does nothing for this stage, so play has to be enabled here.
    layer->setPlayEnable(true, false);
}

// The stage test keeps the dance from starting once finishStage has moved stage on, although
// friendSprite stays set until the slide ends.
void GameTamiro03_04::actionFormat(Node* node) {
    if (!node) return;
    if (node->getTag() == kThanksTag) {
        playEffect("sound/character/gadi_thanks.mp3");
    } else if (node->getTag() == StickerLayer::kAllPlacedTag && stage == kStickers && friendSprite) {
        if (Animation* dance = AnimationCache::getInstance().getAnimation(kDance))
            friendSprite->runAction(RepeatForever::create(Animate::create(dance)));
    }
}

void GameTamiro03_04::makeJigsaw() {
    // Built off-screen; play waits for the slide and the narration.
    addActivity(Jigsaw_PuzzleLayer::create(picture("puzzle_bg.jpg"), picture("puzzle_b_1.jpg")));
}

void GameTamiro03_04::startStage() {
    if (stage != kJigsaw) return;
    friendSprite = nullptr;  // left with the sticker scene
    narrate({gamePath + "narr_2.mp3"});
    enableActivity(false);
}

void GameTamiro03_04::endGame() {
    // Called 1 s after the jigsaw's report, with its layer still in place; op.jpg is passed where
    // the default ending passes null.
    initEndingScene(picture("ed.jpg"), picture("op.jpg"), "");
}
