#include "Classes/core/AppShell.h"

#include <vector>

#include "Classes/core/Util.h"
#include "Classes/net/BundleInstall.h"
#include "Classes/startup/LogoScene.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/RenderView.h"
#include "engine/scene/Director.h"

void AppShell::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    engine::Application::setGLContextAttrs(attrs);
}

namespace {
// The app's name on the window: Korean first, and the English name for title bars without Korean glyphs.
constexpr const char* kWindowTitle = "타미로와 친구들 - Tamiro and Friends";
}  // namespace

bool AppShell::applicationDidFinishLaunching() {
    // Before anything reads the data folder: a bundle install that a kill cut short is finished (or
    // dropped when its journal is not whole), and what cut-short runs left there is removed.
    BundleInstall::tidyAtStart(engine::FileUtils::getInstance().getWritablePath(),
                               [](const std::string& line) { engine::log("%s", line.c_str()); });
    engine::Director* director = engine::Director::getInstance();
    if (!director->getRenderView()) {
        engine::RenderView* view =
            engine::RenderView::createWithRect(kWindowTitle, engine::Rect(0, 0, 1920, 1080));
        if (view) {
            view->setFrameSize(1920, 1080);
            director->setRenderView(view);
        }
    }
    if (engine::RenderView* view = director->getRenderView())
        view->setDesignResolutionSize(1024, 614);
    else
        director->setDesignResolutionSize(1024, 614);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    Util::getInstance();
    if (engine::Scene* scene = LogoScene::createScene()) director->runWithScene(scene);
    return true;
}

namespace {

/// What going to the background paused, so that coming back resumes exactly that: what the pause menu
/// holds stays held.
struct BackgroundPause {
    bool active = false;
    bool music = false;
    std::vector<int> sounds;
};
BackgroundPause g_background;

}  // namespace

void AppShell::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    director->stopAnimation();
    director->pause();
    if (g_background.active) return;  // told twice: the first pause is the one to undo
    g_background.active = true;
    g_background.music = engine::MusicPlayer::getInstance()->pauseBackgroundMusic();
    g_background.sounds = engine::AudioPlayer::pauseAll();
}

void AppShell::applicationWillEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    director->resume();
    if (!g_background.active) return;
    if (g_background.music) engine::MusicPlayer::getInstance()->resumeBackgroundMusic();
    for (int id : g_background.sounds) engine::AudioPlayer::resume(id);
    g_background = {};
}
