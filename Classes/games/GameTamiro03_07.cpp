/*
 * Runs four activities by stage number on top of ActivityGame. init loads the item sheet and fills
 * the point lists before it starts the opening; gameBegin creates the content layers, and makeBg
 * builds the activity that matches stage from those lists. The jigsaw is switched on by a delayed
 * callBack, while startStage switches an activity on directly.
 */
#include "Classes/games/GameTamiro03_07.h"

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

const Color4B kHiddenBarColor{255, 241, 59, 255};
constexpr const layout::Colouring& kColouringTable = layout::colouring("03_07");
constexpr const layout::Stickers& kStickerTable = layout::stickers("03_07");
/// Colouring targets the child may leave.
constexpr int kSketchGoal = 69;
constexpr float kFirstStartDelay = 2.0f;
/// The stickers, in bar order.
const std::vector<int> kStickerLetters = {'c', 'b', 'd', 'a'};

}  // namespace

Scene* GameTamiro03_07::createScene() {
    return sceneWith(create(), "GameTamiro03_07");
}

GameTamiro03_07* GameTamiro03_07::create() {
    return createAutoreleased<GameTamiro03_07>();
}

bool GameTamiro03_07::init() {
    if (!initWithFolder("game_Tamiro03_07/")) return false;
    addInfo();
    initOpeningScene(nullptr, "");
    return true;
}

void GameTamiro03_07::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    sketchTargets = pointsFromTop(kColouringTable.targets);
    // Each entry is a centre x, a centre y and a radius. A circle is matched to its hidden object
    // by index, so reordering this list would pair the wrong ones.
    hiddenCircles = circles(
        {{405, 182, 50}, {967, 355, 100}, {117, 352, 70}, {745, 330, 50}, {189, 544, 50}, {631, 512, 50}});
    iconPoints = pointsFromTop(kStickerTable.icons);
    markPoints = pointsFromTop(kStickerTable.marks);
}

void GameTamiro03_07::gameBegin() {
    makeContentLayers(kStages, kSlide);
    buildStage();
}

void GameTamiro03_07::makeBg() {
    switch (stage) {
        case kJigsaw:
            // The delay runs as an action on the jigsaw layer itself, so it ends with that layer;
            // when addActivity returns null, nothing is scheduled.
            if (auto* layer = addActivity(
                    Jigsaw_PuzzleLayer::create(picture("puzzle_bg.jpg"), picture("puzzle_a.jpg"))))
                layer->runAction(
                    Sequence::create(DelayTime::create(kFirstStartDelay),
                                     CallFunc::create([this, layer] { callBack(layer, kStartFirst); })));
            break;
        case kColouring:
            addSketch(kColouringTable, sketchTargets, kSketchGoal);
            break;
        case kHidden:
            addHiddenObjects(kHiddenBarColor, hiddenCircles);
            break;
        case kStickers:
            addLetterStickers(colour(kStickerTable.bar), kStickerLetters, iconPoints, markPoints);
            break;
        default:
            break;
    }
}

void GameTamiro03_07::callBack(Node* node, int type) {
    if (type == kStartFirst) {
        // A start that arrives after the stage has moved on is ignored, so it cannot switch on a
        // later activity.
        if (stage == kJigsaw) enableActivity(true);
    } else {
        ActivityGame::callBack(node, type);
    }
}

void GameTamiro03_07::startStage() {
    enableActivity(true);  // the activity speaks its own instruction
}
