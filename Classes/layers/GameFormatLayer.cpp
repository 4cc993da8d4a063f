/*
 * Provides the activities with their common start state, touch listener, sounds and ending. A
 * subclass runs init, sets its own kind and sparkle area, and calls endGame1 when it is complete.
 * That plays the closing effects and, through a delayed action, reaches endGame2, which tells the
 * delegate.
 */
#include "Classes/layers/GameFormatLayer.h"

#include <cstdio>
#include <iterator>

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/action/Actions.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

constexpr const char* kEndSound = "minigame_assets/sound/game_base_7.mp3";
constexpr const char* kNarrationFormat = "minigame_assets/sound/narr/%s.mp3";
constexpr int kZBling = 10;
constexpr float kReportDelay = 2.0f;
constexpr float kEndBlingScale = 1.5f;

}  // namespace

// Clears the delegate, so a game has to set it after the layer is created. The kind is not reset
// here; the subclass sets it afterwards.
bool GameFormatLayer::init() {
    if (!Layer::init()) return false;
    isEnded = isPlayEnable = isActionCallBack = false;
    count = 0;
    delegate = nullptr;
    visibleSize = Director::getInstance()->getVisibleSize();
    return true;
}

GameFormatLayer::~GameFormatLayer() {
    // Children go first, so the pictures only this layer showed are unused when the cache looks.
    bling.reset();
    removeAllChildrenWithCleanup(true);
    TextureCache::getInstance().removeUnusedTextures();
}

const char* GameFormatLayer::narrationName(int type) {
    // The order must match FormatType, which is used as the index: kWrong is 2 and gives "wrong".
    static const char* const names[] = {"sketch", "hidden", "wrong", "sticker", "jigsaw"};
    return type >= 0 && type < int(std::size(names)) ? names[type] : "";
}

void GameFormatLayer::setPlayEnable(bool enable, bool narrate) {
    isPlayEnable = enable;
    TraceEvent("format.play").integer("formatType", formatType).flag("enable", enable).emit();
    if (!narrate) return;
    const char* name = narrationName(formatType);
    if (!*name) {
        log("GameFormatLayer: no spoken instruction for formatType %d", formatType);
        return;
    }
    char path[64];
    // Kind 3 gives "minigame_assets/sound/narr/sticker.mp3", 38 characters, so the buffer has room
    // to spare; snprintf would cut a longer name.
    std::snprintf(path, sizeof path, kNarrationFormat, name);
    playEffect(path);
}

EventListenerTouchOneByOne* GameFormatLayer::addTouchListener() {
    auto* touches = EventListenerTouchOneByOne::create();
    // A touch that the handler claims by returning true does not travel on to listeners behind
    // this layer.
    touches->setSwallowTouches(true);
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(touches, this);
    return touches;
}

void GameFormatLayer::setScreenBling() {
    // Needs visibleSize, so call it after init. A visible size of 1000 x 600 gives a sparkle area
    // of 800 x 480 around (500, 300).
    blingSize = Size{visibleSize.width * 0.8f, visibleSize.height * 0.8f};
    blingPosition = Vec2{visibleSize.width / 2, visibleSize.height / 2};
}

int GameFormatLayer::playEffect(const char* file, bool loop) {
    return sound::playEffect(file, loop);
}

void GameFormatLayer::setActionCallBack() {
    isActionCallBack = true;
}

void GameFormatLayer::endGame1() {
    if (isEnded) return;
    // Set before the effects start, so a repeated call returns at once and the delegate is not
    // told twice.
    isEnded = true;
    TraceEvent("format.end").integer("formatType", formatType).integer("count", count).emit();
    playEffect(kEndSound);

    // Kept in a member because pauseBling needs it later; until this point it is null.
    bling = BlingBling::addCentred(this, blingPosition, kZBling, blingSize, 1, kEndBlingScale);
    runAction(Sequence::create(DelayTime::create(kReportDelay), CallFunc::create([this] { endGame2(); })));
}

void GameFormatLayer::endGame2() {
    TraceEvent("format.report")
        .integer("formatType", formatType)
        .flag("delegate", delegate != nullptr)
        .emit();
    if (!delegate) {
        log("GameFormatLayer: activity %d ended without a delegate to tell", formatType);
        return;
    }
    // The delegate is read at the time of the report, not when the activity ended, and no member
    // is used after this call returns.
    delegate->endFormat(this);
}

void GameFormatLayer::pauseBling() {
    if (!bling) {
        log("GameFormatLayer: pauseBling before the end sparkle exists");
        return;
    }
    bling->pauseBlingAction();
}
