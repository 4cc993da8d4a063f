#include "Classes/startup/LogoScene.h"

#include "engine/base/MainThread.h"

LogoScene* logoScene = nullptr;

engine::Scene* LogoScene::createScene() {
    LogoScene* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

LogoScene* LogoScene::create() { return engine::createAutoreleased<LogoScene>(); }

bool LogoScene::init() {
    if (!Layer::init()) return false;
    logoScene = this;
    return true;
}

LogoScene::~LogoScene() {
    if (logoScene == this) logoScene = nullptr;
}

void LogoScene::videoPlayerCallback() {}

void LogoScene::goNextScene() {}

void LogoScene::onHostSplashFinished() {
    // The host may call from its own thread; the scene graph is touched on the main thread only.
    engine::MainThread::post([] {
        if (logoScene) logoScene->videoPlayerCallback();
    });
}
