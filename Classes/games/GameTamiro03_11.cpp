/*
 * Runs a five-stage game in which the stage number selects both the activity that makeBg builds
 * and the sound files that startStage plays. The point lists are filled during init, before the
 * opening, since the stages read them later. The jigsaw is enabled and narrated from makeBg;
 * startStage queues a numbered narration and the shared instruction, then enables the activity
 * silently.
 */
#include "Classes/games/GameTamiro03_11.h"

#include "Classes/layers/FindWrongLayer.h"
#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

const Color4B kStickerBarColor{108, 209, 132, 255};
const Color4B kHiddenBarColor{255, 98, 134, 255};
/// Colouring targets the child may leave.
constexpr int kSketchSpare = 10;
constexpr float kFirstNarrationDelay = 2.0f;
/// The stickers, in bar order.
const std::vector<int> kStickerLetters = {'b', 'a', 'd', 'c'};

/// The colouring's targets, a row at a time: distance from the top edge, then the row's x values.
struct TargetRow {
    float fromTop;
    // An initializer_list only refers to its numbers. They last here because the table is a
    // namespace-scope constant initialised in place; a row built inside a function and returned
    // would be left pointing at dead storage.
    std::initializer_list<float> xs;
};
// Three blocks of columns lie one after another, so the distance starts again at 36 and at 204.
// Columns within a row are 56 apart or a multiple of it, and the table holds 115 targets in all.
const TargetRow kSketchRows[] = {
    {148, {83, 139, 195, 251}},
    {204, {83, 139, 195, 251, 307}},
    {260, {83, 139, 195, 251, 307}},
    {316, {83, 139, 195, 251, 307}},
    {372, {139, 195, 251, 307, 363}},
    {428, {139, 195, 251, 307}},
    {484, {139, 195, 251, 307}},
    {540, {139, 251, 307}},
    {36, {379, 435, 491, 547, 603}},
    {92, {379, 435, 491, 547, 603, 659}},
    {148, {379, 435, 491, 547, 603, 659}},
    {204, {379, 435, 491, 547, 603, 659}},
    {260, {379, 435, 491, 547, 603}},
    {316, {491, 547}},
    {372, {435, 491, 547, 603}},
    {428, {379, 435, 491, 547, 603, 659}},
    {484, {379, 435, 491, 547, 603, 659}},
    {540, {379, 435, 491, 547, 603, 659}},
    {204, {725, 781, 837, 893, 949}},
    {260, {725, 781, 837, 893}},
    {316, {725, 781, 837, 893}},
    {372, {669, 725, 781, 837, 893}},
    {428, {725, 781, 837, 893}},
    {484, {781, 837, 893}},
    {540, {781, 837, 893}},
};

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
    // The order must follow Stage, and the words are file names: kDifferences is 3, which gives
    // "wrong" and so sound/narr/wrong.mp3.
    static const char* const names[kStages] = {"jigsaw", "sketch", "sticker", "wrong", "hidden"};
    return stage >= 0 && stage < kStages ? names[stage] : "";
}

void GameTamiro03_11::addInfo() {
    SpriteFrameCache::getInstance().addSpriteFramesWithFile(gamePath + "data_item.plist",
                                                            gamePath + "data_item.png");
    differenceCircles = circles(
        {{127, 562, 50}, {276, 476, 70}, {419, 421, 70}, {210, 322, 50}, {247, 211, 50}, {54, 274, 50}});
    const float H = visibleSize.height;
    // This list is appended to, unlike the others, which are assigned whole; without the clear a
    // second call would double the targets.
    sketchTargets.clear();
    for (const TargetRow& row : kSketchRows)
        for (float x : row.xs) sketchTargets.emplace_back(PointNode::createWithPoint({x, H - row.fromTop}));
    iconPoints = pointsFromTop({{270, 555}, {426, 555}, {609, 555}, {790, 555}});
    markPoints = pointsFromTop({{409, 86}, {225, 268}, {843, 293}, {569, 260}});
    // circles takes y from the bottom edge, so these values, measured from the top, are converted
    // by hand.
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
            // Play is already on by now, so the child can begin during the two seconds before the
            // voice.
            narrateDelayed({gamePath + "narr_1.mp3", "sound/narr/jigsaw.mp3"}, kFirstNarrationDelay);
            break;
        case kColouring:
            // With 115 targets and 10 spare, the goal is 105. It follows the table if rows are
            // added or removed.
            addSketch(sketchTargets, int(sketchTargets.size()) - kSketchSpare);
            break;
        case kStickers:
            addLetterStickers(kStickerBarColor, kStickerLetters, iconPoints, markPoints);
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
    // File numbers start at 1 and stages at 0: the colouring, stage 1, plays narr_2.mp3 and then
    // sketch.mp3.
    narrate({gamePath + nameOf("narr_%d.mp3", stage + 1),
             std::string("sound/narr/") + activityName(stage) + ".mp3"});
    // False keeps the activity from speaking an instruction of its own over the narration queued
    // above.
    enableActivity(false);
    // The clock runs while the narration plays.
    if (stage == kDifferences)
        if (auto* differences = dynamic_cast<FindWrongLayer*>(activityLayer())) differences->startFindWrong();
}
