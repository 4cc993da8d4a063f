/*
 * Runs a sticker stage with two animated friends, then a colouring stage uncovered as the first
 * one fades. The friends' reactions share callBack with the stage changes: actionFormat starts a
 * reaction on each friend's own track, and once that track is empty the end listener passes its
 * number to callBack as the type, which puts the friend back to rest. leftCharacter and
 * rightCharacter are plain pointers into the sticker scene, so they are cleared when the colouring
 * starts.
 */
#include "Classes/games/GameTamiro03_03.h"

#include "Classes/layers/SketchLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonAnimation.h"

using namespace engine;

namespace {

constexpr const layout::Colouring& kColouringTable = layout::colouring("03_03");
constexpr const layout::Stickers& kStickerTable = layout::stickers("03_03");

/// Targets the child may leave uncoloured.
constexpr int kSketchSpare = 3;

}  // namespace

Scene* GameTamiro03_03::createScene() {
    return sceneWith(create(), "GameTamiro03_03");
}

GameTamiro03_03* GameTamiro03_03::create() {
    return createAutoreleased<GameTamiro03_03>();
}

bool GameTamiro03_03::init() {
    if (!initWithFolder("game_Tamiro03_03/")) return false;
    addInfo();
    initOpeningScene(nullptr, "");
    return true;
}

void GameTamiro03_03::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    iconPoints = pointsFromTop(kStickerTable.icons);
    markPoints = pointsFromTop(kStickerTable.marks);
    sketchTargets = pointsFromTop(kColouringTable.targets);
}

void GameTamiro03_03::gameBegin() {
    makeContentLayers(2, kFade);
    // Called directly, so startStage does not run for the stickers; makeStickers narrates and
    // enables play itself.
    buildStage();
}

void GameTamiro03_03::makeBg() {
    if (stage == kStickers)
        makeStickers();
    else if (stage == kColouring)
        makeColouring();
}

void GameTamiro03_03::makeStickers() {
    narrateDelayed({gamePath + "narr_1.mp3"}, 2.0f);
    Sprite* bg = picture("sticker_bg.jpg");
    const float H = visibleSize.height;
    // Heights are taken down from the top edge: in a layer 768 high the left friend is placed at y
    // 425 and the right one at y 403.
    leftCharacter = makeFriend("sticker_d", {118, H - 343});
    rightCharacter = makeFriend("sticker_e", {893, H - 365});
    if (leftCharacter) bg->addChild(leftCharacter);
    if (rightCharacter) bg->addChild(rightCharacter);

    const StickerFrames f =
        stickerFrames("sticker_a_%d.png", "sticker_f_%d.png", "sticker_b_%d.png", {1, 2, 3, 4, 5, 6});
    StickerLayer* layer = addActivity(
        StickerLayer::create(bg, colour(kStickerTable.bar), f.icons, f.stickers, f.marks, iconPoints, markPoints));
    if (!layer) {
        leftCharacter = rightCharacter = nullptr;  // gone with the unused background
        return;
    }
    layer->setActionCallBack();
    layer->setPlayEnable(true, false);  // the child may start before the narration
}

SkeletonAnimation* GameTamiro03_03::makeFriend(const char* name, const Vec2& position) {
    SkeletonAnimation* character =
        SkeletonAnimation::create(gamePath + name + ".json", gamePath + name + ".atlas", 1.0f);
    if (!character) return nullptr;
    character->setPosition(position);
    // Track 0 loops the resting animation for as long as the friend is there; reactions are laid
    // over it on tracks of their own.
    character->setAnimation(0, "1", true);
    character->setEndListener([this, character](spine::TrackEntry* entry) {
        // Only a track that has fallen empty hands back: a reaction replaced by a new one is not over.
        const int track = entry->getTrackIndex();
        // Track 0 is kept out because type 0 is kChangeStage and would set off a stage change.
        // Tracks 2 and 3 lie clear of both shared types, and the rest track's 1000 passes through
        // to ActivityGame::callBack, which ignores it.
        if (track != 0 && !character->getCurrent(track)) callBack(character, track);
    });
    return character;
}

void GameTamiro03_03::actionFormat(Node* node) {
    if (!node || node->getTag() == StickerLayer::kAllPlacedTag) return;
    react(leftCharacter, kLeftReactionTrack);
    react(rightCharacter, kRightReactionTrack);
    playEffect("sound/character/nilo_yaho.mp3");
    playEffect("sound/character/gadi_thanks.mp3");
}

void GameTamiro03_03::react(SkeletonAnimation* character, int track) {
    if (!character) return;
    // A rest still running would cover the new reaction.
    character->clearTrack(kRestTrack);
    character->setToSetupPose();
    character->setAnimation(track, "2", false);
}

void GameTamiro03_03::rest(SkeletonAnimation* character) {
    if (!character) return;
    character->setToSetupPose();
    character->setAnimation(kRestTrack, "1", false);
}

// A friend's report that comes after the pointers were cleared does nothing, as rest returns on
// null.
void GameTamiro03_03::callBack(Node* node, int type) {
    if (type == kLeftReactionTrack)
        rest(leftCharacter);
    else if (type == kRightReactionTrack)
        rest(rightCharacter);
    else
        ActivityGame::callBack(node, type);
}

void GameTamiro03_03::makeColouring() {
    // With 20 targets the goal would be 17. The size is made an int before the subtraction, so the
    // result is signed.
    const int goal = int(sketchTargets.size()) - kSketchSpare;
    addActivity(SketchLayer::create(picture("color_bg.jpg"), frame("color_a_2.png"), frame("color_a_1.png"),
                                    fromTop(kColouringTable.centre), sketchTargets, goal));
    // Play stays off until the sticker scene has faded away and the narration starts.
}

void GameTamiro03_03::startStage() {
    // Reached from the fade's sequence just before the sticker layer is removed, so the pointers
    // below are cleared while the friends still exist.
    if (stage != kColouring) return;
    // The friends leave with the sticker scene.
    leftCharacter = rightCharacter = nullptr;
    narrate({gamePath + "narr_2.mp3"});
    enableActivity(false);
}
