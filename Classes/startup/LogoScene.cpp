/*
 * Runs the splash as a chain of delayed steps: init asks the host for the video after 0.5 s, the
 * host's report is posted to the main thread, and another 0.5 s later the stored consent flag
 * picks the next scene. The global pointer links the host's static entry to the live layer.
 */
#include "Classes/startup/LogoScene.h"

#include "Classes/core/HostBridge.h"
#include "Classes/menu/MainScene.h"
#include "Classes/startup/PrivacyPopupScene.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/store/UserDefault.h"

using namespace engine;

LogoScene* logoScene = nullptr;

Scene* LogoScene::createScene() {
    LogoScene* layer = create();
    if (!layer) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

LogoScene* LogoScene::create() {
    return createAutoreleased<LogoScene>();
}

bool LogoScene::init() {
    if (!Layer::init()) return false;
    // Set before the video is requested, so a report from the host finds this layer.
    logoScene = this;

    // Every launch starts in Korean, whatever the store held.
    UserDefault::getInstance()->setIntegerForKey("is_korean", 1);
    UserDefault::getInstance()->flush();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode key, Event*) {
        log(">>>>[%s] Key Code : %d", "onKeyReleased", int(key));
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(keys, this);

    const Size size = Director::getInstance()->getVisibleSize();
    auto* black = LayerColor::create(Color4B{0, 0, 0, 255}, size.width, size.height);
    black->setAnchorPoint({0, 0});
    black->setPosition(0, 0);
    addChild(black);

    runAction(Sequence::create(DelayTime::create(0.5f),
                               CallFunc::create([] { HostBridge::get().playSplashVideo(); })));
    return true;
}

LogoScene::~LogoScene() {
    // The comparison keeps a newer layer's pointer intact if this one is destroyed after its
    // successor's init.
    if (logoScene == this) logoScene = nullptr;
}

void LogoScene::videoPlayerCallback() {
    // The host reports once; a repeated report must not replace the next screen twice.
    if (leaving_) return;
    leaving_ = true;
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { goNextScene(); })));
}

void LogoScene::goNextScene() {
    // An absent flag reads as false, so the consent form appears until PrivacyPopupScene has
    // stored true.
    Scene* next = UserDefault::getInstance()->getBoolForKey("isCheckPrivacy", false)
                      ? MainScene::createScene()
                      : PrivacyPopupScene::createScene();
    // When no scene could be made, this screen stays up.
    if (next) Director::getInstance()->replaceScene(next);
}

void LogoScene::onHostSplashFinished() {
    // The host may call from its own thread; the scene graph is touched on the main thread only.
    MainThread::post([] {
        // The pointer is tested inside the posted task, not at the host's call, because the layer
        // may disappear in between.
        if (logoScene) logoScene->videoPlayerCallback();
    });
}
