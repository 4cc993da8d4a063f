#include "tests/support/format_tap_layer.h"

#include "engine/action/Actions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"

using namespace engine;

namespace formattest {

int FormatTapLayer::alive = 0;

FormatTapLayer* FormatTapLayer::create(int formatType) {
    auto* layer = new FormatTapLayer();
    if (!layer->initWithInfo(formatType)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FormatTapLayer::initWithInfo(int type) {
    if (!GameFormatLayer::init()) return false;
    formatType = type;
    blingSize = Size{visibleSize.width * 0.8f, visibleSize.height * 0.8f};
    blingPosition = Vec2{visibleSize.width / 2, visibleSize.height / 2};

    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        if (touch->getId() != 0 || !isPlayEnable) return false;
        ++claimedTaps;
        ++count;
        isPlayEnable = false;
        runAction(Sequence::create(DelayTime::create(kEndPause), CallFunc::create([this] { endGame1(); })));
        return true;
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

}  // namespace formattest
