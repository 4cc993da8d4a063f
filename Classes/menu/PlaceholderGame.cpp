/*
 * Shows a notice with a game's name and leads back to the main menu. Lifting the first finger and
 * releasing the back key both end in backToMenu, which lets only the first request through.
 */
#include "Classes/menu/PlaceholderGame.h"

#include "Classes/menu/MainScene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/TransitionFade.h"

using namespace engine;

// Returns null when the layer cannot be made, so callers must check before showing the scene.
Scene* PlaceholderGame::createScene(const std::string& gameName) {
    auto* layer = createAutoreleased<PlaceholderGame>(gameName);
    if (!layer) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

bool PlaceholderGame::init(const std::string& gameName) {
    if (!Layer::init()) return false;
    gameName_ = gameName;
    const Size size = Director::getInstance()->getVisibleSize();
    addChild(LayerColor::create(Color4B{40, 60, 110, 255}, size.width, size.height), 0);
    if (Label* label = Label::createWithTTF("준비 중이에요!\n" + gameName, "common/font/lumora.ttf", 40)) {
        label->setAlignment(TextHAlignment::CENTER);
        label->setPosition(size.width / 2, size.height / 2);
        addChild(label, 1);
    }
    auto* touch = EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    // Claiming the first finger lets its release reach the handler below; further fingers are
    // refused.
    touch->onTouchBegan = [](Touch* t, Event*) { return t->getId() == 0; };
    touch->onTouchEnded = [this](Touch*, Event*) { backToMenu(); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(touch, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event*) {
        if (key == KeyCode::BACK) backToMenu();
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void PlaceholderGame::backToMenu() {
    // Input can still arrive during the 1-second fade; without this flag, a second tap would build
    // another menu and replace the scene again.
    if (leaving_) return;
    leaving_ = true;
    if (Scene* menu = MainScene::createScene())
        Director::getInstance()->replaceScene(TransitionFade::create(1.0f, menu));
}
