/*
 * Gives tests a GameScene whose progress they can read from counters and flags: init sets the base
 * fields and opens, gameBegin starts the movement, and finish hands over to the ending.
 */
#include "tests/support/game_test_scene.h"

#include "engine/action/Actions.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace gametest {

int TestGameScene::alive = 0;

TestGameScene* TestGameScene::create(const TestGameOptions& options) {
    return createAutoreleased<TestGameScene>(options);
}

bool TestGameScene::init(const TestGameOptions& options) {
    // Written before GameScene::init so a test can see what the base does with earlier values; an
    // option of -1 below then keeps the base's result.
    opNarrationCount = edNarrationCount = options.earlyNarrationCount;
    gamePath = options.gamePath;
    if (!GameScene::init()) return false;
    if (options.opNarrationCount != -1) opNarrationCount = options.opNarrationCount;
    if (options.edNarrationCount != -1) edNarrationCount = options.edNarrationCount;
    hasStartCountdown = options.countdown;

    // Made before the opening starts, because gameBegin dereferences it.
    marker = Node::create();
    marker->setPosition(100, 300);
    addChild(marker, 1);

    initOpeningScene(options.withPicture ? Sprite::create(gamePath + "op.jpg") : nullptr, "");
    return true;
}

TestGameScene::~TestGameScene() {
    --alive;
}

void TestGameScene::gameBegin() {
    ++gameBegins;
    runningAtGameBegin = isRunning();
    scheduleUpdate();
    // 6000 points over 100 seconds: after 2.5 seconds the marker has gone from x 100 to 250.
    marker->runAction(MoveBy::create(100.0f, Vec2{6000, 0}));
}

void TestGameScene::finish(bool withPicture) {
    initEndingScene(withPicture ? Sprite::create(gamePath + "ed.jpg") : nullptr,
                    withPicture ? marker : nullptr, "");
}

}  // namespace gametest
