/*
 * Builds a four-stage game by choosing, for the current stage, which activity to put on screen and
 * with which points. Set-up loads the sprite sheet and fills the point lists before the opening,
 * because makeBg reads them once gameBegin has created the content layers. The stage number held
 * by the base class steers makeBg. The jigsaw is started by its own timed callback, while
 * startStage switches an activity on directly.
 */
#include "Classes/games/GameTamiro03_07.h"

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

const Color4B kHiddenBarColor{255, 241, 59, 255};
const Color4B kStickerBarColor{255, 98, 134, 255};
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
    // These y values count down from the top edge and pointsFromTop turns them round: in a view
    // 640 high, 66 from the top becomes 574. There are 71 points.
    sketchTargets = pointsFromTop(
        {{269, 66},  {349, 62},  {500, 67},  {331, 119}, {423, 103}, {512, 121}, {582, 67},  {381, 135},
         {463, 140}, {326, 173}, {380, 190}, {438, 187}, {497, 179}, {311, 226}, {362, 241}, {421, 239},
         {478, 233}, {534, 224}, {608, 195}, {606, 250}, {556, 274}, {500, 282}, {447, 287}, {393, 288},
         {339, 290}, {287, 277}, {233, 278}, {233, 336}, {336, 345}, {390, 344}, {444, 340}, {499, 336},
         {557, 336}, {346, 400}, {402, 396}, {459, 392}, {512, 388}, {566, 386}, {335, 453}, {390, 450},
         {444, 444}, {497, 439}, {555, 434}, {367, 498}, {427, 496}, {484, 490}, {540, 487}, {478, 579},
         {512, 536}, {572, 530}, {595, 478}, {607, 423}, {621, 368}, {618, 315}, {665, 274}, {720, 281},
         {672, 325}, {726, 334}, {675, 379}, {662, 431}, {652, 483}, {727, 389}, {715, 444}, {782, 336},
         {783, 392}, {834, 371}, {468, 444}, {823, 431}, {705, 497}, {757, 497}, {811, 488}});
    // Centre x, centre y and radius, with y already counted from the bottom edge. FindHiidenLayer
    // pairs circles and objects by index, so keep the order.
    hiddenCircles = circles(
        {{405, 182, 50}, {967, 355, 100}, {117, 352, 70}, {745, 330, 50}, {189, 544, 50}, {631, 512, 50}});
    iconPoints = pointsFromTop({{270, 555}, {426, 555}, {609, 555}, {790, 555}});
    markPoints = pointsFromTop({{694, 330}, {505, 371}, {867, 346}, {308, 247}});
}

void GameTamiro03_07::gameBegin() {
    makeContentLayers(kStages, kSlide);
    buildStage();
}

void GameTamiro03_07::makeBg() {
    switch (stage) {
        case kJigsaw:
            if (auto* layer = addActivity(
                    Jigsaw_PuzzleLayer::create(picture("puzzle_bg.jpg"), picture("puzzle_a.jpg"))))
                layer->runAction(
                    Sequence::create(DelayTime::create(kFirstStartDelay),
                                     CallFunc::create([this, layer] { callBack(layer, kStartFirst); })));
            break;
        case kColouring:
            // The second argument is the number of targets to colour: 69 of the 71 points, which
            // leaves two spare.
            addSketch(sketchTargets, kSketchGoal);
            break;
        case kHidden:
            addHiddenObjects(kHiddenBarColor, hiddenCircles);
            break;
        case kStickers:
            addLetterStickers(kStickerBarColor, kStickerLetters, iconPoints, markPoints);
            break;
        default:
            break;
    }
}

void GameTamiro03_07::callBack(Node* node, int type) {
    if (type == kStartFirst) {
        // The call comes two seconds after the jigsaw was built, so the stage is checked again to
        // keep a late one from enabling another activity.
        if (stage == kJigsaw) enableActivity(true);
    } else {
        ActivityGame::callBack(node, type);
    }
}

void GameTamiro03_07::startStage() {
    enableActivity(true);  // the activity speaks its own instruction
}
