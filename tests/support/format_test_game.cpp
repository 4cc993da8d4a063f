/*
 * Hosts one activity layer inside a content layer and records what it reports through the delegate
 * calls. Control runs from gameBegin through startActivity to play, and comes back in endFormat,
 * which detaches the content pointer and lets an action remove the layer.
 */
#include "tests/support/format_test_game.h"

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace formattest {

namespace {
constexpr int kActivityTag = 0;
}

FormatTestGame* FormatTestGame::create(const FormatGameOptions& options) {
    return createAutoreleased<FormatTestGame>(options);
}

bool FormatTestGame::init(const FormatGameOptions& options) {
    options_ = options;  // gameBegin may run inside the base initialisation
    return TestGameScene::init(options.game);
}

void FormatTestGame::gameBegin() {
    TestGameScene::gameBegin();
    if (options_.autoStart) startActivity();
}

void FormatTestGame::startActivity() {
    GameFormatLayer* layer =
        options_.makeActivity ? options_.makeActivity() : FormatTapLayer::create(options_.formatType);
    // When the builder yields null, no content layer is made and activityLayer() stays null.
    if (!layer) return;
    // The delegate is set before play starts, so even a report made during startPlay reaches this
    // game.
    layer->delegate = this;
    layer->setTag(kActivityTag);
    content = Layer::create();
    content->addChild(layer);
    addChild(content, 1);
    if (options_.startPlay)
        options_.startPlay(layer);
    else
        layer->setPlayEnable(true, options_.narrate);
}

GameFormatLayer* FormatTestGame::activityLayer() const {
    return content ? dynamic_cast<GameFormatLayer*>(content->getChildByTag(kActivityTag)) : nullptr;
}

void FormatTestGame::endFormat(GameFormatLayer* layer) {
    reports.push_back({layer, Director::getInstance()->getClockTime()});
    // A repeated report is still recorded above, but starts no second slide.
    if (!content) return;
    Layer* leaving = content;
    // Clearing the pointer first makes activity() return null during the slide, while the local
    // pointer still carries the action.
    content = nullptr;
    leaving->runAction(
        Sequence::create(MoveBy::create(kSlideAway, Vec2{-visibleSize.width, 0}), RemoveSelf::create(true)));
}

void FormatTestGame::actionFormat(Node* node) {
    placements.push_back({node, node ? node->getTag() : -1, Director::getInstance()->getClockTime()});
}

}  // namespace formattest
