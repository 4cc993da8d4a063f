/*
 * Runs five activities in the order of the Stage enum on top of ActivityGame. init loads the sheet
 * and the point lists, gameBegin creates the content layers, and makeBg builds the activity for
 * the current stage. The jigsaw is playable as soon as it is built and has its narration scheduled
 * there; startStage narrates and enables an activity by its stage number. The order of Stage
 * therefore fixes both the narration file numbers and the entries of activityName.
 */
#include "Classes/games/GameTamiro03_11.h"

#include "Classes/layers/FindWrongLayer.h"
#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr const layout::Colouring& kColouringTable = layout::colouring("03_11");
constexpr const layout::Stickers& kStickerTable = layout::stickers("03_11");
const Color4B kHiddenBarColor{255, 98, 134, 255};
/// Colouring targets the child may leave.
constexpr int kSketchSpare = 10;
constexpr float kFirstNarrationDelay = 2.0f;
/// The stickers, in bar order.
const std::vector<int> kStickerLetters = {'b', 'a', 'd', 'c'};

}  // namespace

Scene* GameTamiro03_11::createScene() {
    return sceneWith(create(), "GameTamiro03_11");
}

GameTamiro03_11* GameTamiro03_11::create() {
    return createAutoreleased<GameTamiro03_11>();
}

bool GameTamiro03_11::init() {
    if (!initWithFolder("game_Tamiro03_11/")) return false;
    addInfo();
    initOpeningScene(nullptr, "");
    return true;
}

const char* GameTamiro03_11::activityName(int stage) {
    // Indexed by Stage, so the entries must keep the enum's order; a stage added there needs a
    // name here, or its entry would be null.
    static const char* const names[kStages] = {"jigsaw", "sketch", "sticker", "wrong", "hidden"};
    return stage >= 0 && stage < kStages ? names[stage] : "";
}

void GameTamiro03_11::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    differenceCircles = circles(
        {{127, 562, 50}, {276, 476, 70}, {419, 421, 70}, {210, 322, 50}, {247, 211, 50}, {54, 274, 50}});
    const float H = visibleSize.height;
    sketchTargets = pointsFromTop(kColouringTable.targets);
    iconPoints = pointsFromTop(kStickerTable.icons);
    markPoints = pointsFromTop(kStickerTable.marks);
    // These y values are measured from the top and turned round by hand: with a height of 768, H -
    // 280 gives 488. The difference circles above are passed without that step.
    hiddenCircles = circles({{218, H - 280, 50},
                             {610, H - 341, 50},
                             {88, H - 154, 50},
                             {931, H - 174, 70},
                             {368, H - 307, 50},
                             {52, H - 392, 50}});
}

void GameTamiro03_11::gameBegin() {
    makeContentLayers(kStages, kSlide);
    buildStage();
}

void GameTamiro03_11::makeBg() {
    switch (stage) {
        case kJigsaw:
            if (auto* layer = addActivity(
                    Jigsaw_PuzzleLayer::create(picture("puzzle_bg.jpg"), picture("puzzle_a.jpg"))))
                layer->setPlayEnable(true, false);
            narrateDelayed({gamePath + "narr_1.mp3", "sound/narr/jigsaw.mp3"}, kFirstNarrationDelay);
            break;
        case kColouring:
            // The number follows the table: 80 targets would give 70, so the allowance stays the
            // same when the table changes.
            addSketch(kColouringTable, sketchTargets, int(sketchTargets.size()) - kSketchSpare);
            break;
        case kStickers:
            addLetterStickers(colour(kStickerTable.bar), kStickerLetters, iconPoints, markPoints);
            break;
        case kDifferences:
            addActivity(FindWrongLayer::create(picture("wrong_bg_1.jpg"), picture("wrong_bg_2.jpg"),
                                               differenceCircles));
            break;
        case kHidden:
            addHiddenObjects(kHiddenBarColor, hiddenCircles);
            break;
        default:
            break;
    }
}

void GameTamiro03_11::startStage() {
    // File numbers start at 1 and stages at 0: kDifferences, which is 3, plays narr_4.mp3 and then
    // sound/narr/wrong.mp3.
    narrate({gamePath + nameOf("narr_%d.mp3", stage + 1),
             std::string("sound/narr/") + activityName(stage) + ".mp3"});
    // False, since the shared instruction is already in the list given to narrate.
    enableActivity(false);
    // The clock runs while the narration plays.
    if (stage == kDifferences)
        if (auto* differences = dynamic_cast<FindWrongLayer*>(activityLayer())) differences->startFindWrong();
}
