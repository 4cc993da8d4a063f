/*
 * Implements a one-tap activity: the first accepted tap turns play off, waits kEndPause on an
 * action and then runs the common end sequence.
 */
#include "tests/support/format_tap_layer.h"

#include "engine/action/Actions.h"
#include "engine/input/EventListenerTouchOneByOne.h"

using namespace engine;

namespace formattest {

int FormatTapLayer::alive = 0;

FormatTapLayer* FormatTapLayer::create(int formatType) {
    return createWithInfo<FormatTapLayer>(formatType);
}

bool FormatTapLayer::initWithInfo(int type) {
    if (!GameFormatLayer::init()) return false;
    formatType = type;
    setScreenBling();
    addTouchListener()->onTouchBegan = [this](Touch* touch, Event*) {
        if (touch->getId() != 0 || !isPlayEnable) return false;
        ++claimedTaps;
        ++count;
        // Play goes off before the pause begins, so a second tap during that second is refused and
        // endGame1 is scheduled once per round of play.
        isPlayEnable = false;
        runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
        return true;
    };
    return true;
}

}  // namespace formattest
