// The desktop program.
//
//   tamiro [--assets DIR|ARCHIVE.zip] [--data DIR] [--server URL]
//       opens the game window; the assets come from the folder or from the zip holding the same tree
//   --server URL: the base address of every server the app talks to (the dev server's, say). Without it a
//   headless run talks to no server at all, and the window only to what the TAMIRO_*_URL settings name.
//   tamiro --headless --script FILE [--trace FILE] [--assets DIR] [--data DIR]
//       automation mode: virtual clock, scripted input, JSON-lines trace (see desktop/AutomationScript.h);
//       --wall-clock SECONDS pins the calendar clock the games seed their random numbers from
//   tamiro --headless --monkey SEED --events N [--monkey-checks LIST] [--trace FILE] [--assets DIR] [--data
//   DIR]
//       seeded random play with checks as it goes (desktop/Monkey.h)
//   tamiro [--headless] --view SKELETON.json [--atlas ATLAS] [--skin NAME] [--animation NAME [--at SECONDS]]
//          [--scale S] [--size WxH] [--background RRGGBBAA] [--screenshot OUT.png]
//       the skeleton viewer (desktop/SkeletonViewer.h): a window, or headless one frame and one JSON line
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Classes/core/AppShell.h"
#include "Classes/core/DataFolder.h"
#include "Classes/core/Settings.h"
#include "Classes/startup/LogoScene.h"
#include "desktop/AutomationDriver.h"
#include "desktop/DesktopHostBridge.h"
#include "desktop/HeadlessView.h"
#include "desktop/Monkey.h"
#include "desktop/SdlWindow.h"
#include "desktop/SkeletonViewer.h"
#include "desktop/SoundLibraries.h"
#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Process.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

struct Options {
    bool headless = false;
    std::string script, trace, assets, data, wallClock, server;
    std::string monkey, monkeyEvents = "1000", monkeyChecks = "clock,sound,pause,escape";
    ViewerArgs view;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--script")
            ok = value(o.script);
        else if (a == "--trace")
            ok = value(o.trace);
        else if (a == "--assets")
            ok = value(o.assets);
        else if (a == "--data")
            ok = value(o.data);
        else if (a == "--wall-clock")
            ok = value(o.wallClock);
        else if (a == "--server")
            ok = value(o.server) && (o.server.rfind("http://", 0) == 0 || o.server.rfind("https://", 0) == 0);
        else if (a == "--monkey")
            ok = value(o.monkey);
        else if (a == "--events")
            ok = value(o.monkeyEvents);
        else if (a == "--monkey-checks")
            ok = value(o.monkeyChecks);
        else if (a == "--view")
            ok = value(o.view.json);
        else if (a == "--atlas")
            ok = value(o.view.atlas);
        else if (a == "--skin")
            ok = value(o.view.skin);
        else if (a == "--animation")
            ok = value(o.view.animation);
        else if (a == "--at")
            ok = value(o.view.at);
        else if (a == "--scale")
            ok = value(o.view.scale);
        else if (a == "--size")
            ok = value(o.view.size);
        else if (a == "--background")
            ok = value(o.view.background);
        else if (a == "--screenshot")
            ok = value(o.view.screenshot);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "tamiro: bad argument %s\n", a.c_str());
            return false;
        }
    }
    const ViewerArgs& v = o.view;
    if (v.json.empty() &&
        !(v.atlas + v.skin + v.animation + v.at + v.scale + v.size + v.background + v.screenshot).empty()) {
        std::fprintf(stderr, "tamiro: the viewer's options need --view SKELETON\n");
        return false;
    }
    if (o.headless && o.script.empty() && o.monkey.empty() && o.view.json.empty()) {
        std::fprintf(stderr, "tamiro: --headless needs --script FILE, --monkey SEED or --view SKELETON\n");
        return false;
    }
    return true;
}

/// In the window the log lines are for whoever looks after the app, not for the terminal a family
/// started it from: they go to a file in the writable folder, started afresh on each run, and the
/// terminal is told once where it is. What the terminal must hear (no display, no sound, no server, a
/// link that cannot be opened) is written to it besides.
void moveLogToFile(const std::string& path) {
    static FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        engine::log("tamiro: cannot write the log %s; it stays on the terminal", path.c_str());
        return;
    }
    engine::addLogSink([](const std::string& line) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fflush(file);
    });
    engine::setLogToStderr(false);
    std::fprintf(stderr, "tamiro: log in %s\n", path.c_str());
}

/// Which servers the app talks to. A headless run repeats anywhere: only --server counts there, never
/// the environment. The window also takes the TAMIRO_*_URL settings.
void chooseServers(const Options& options) {
    if (options.headless || !options.server.empty()) Settings::useServer(options.server);
    if (Settings::serverGiven()) return;
    const char* notice =
        "no server given (--server URL): every request to the maker's servers is refused, so the menu shows "
        "its network notice";
    engine::log("tamiro: %s", notice);
    if (!options.headless) std::fprintf(stderr, "tamiro: %s\n", notice);
}

/// In the window, a machine without a sound device says so once on the terminal (the log goes to a file).
void reportSilence() {
    if (engine::audio::deviceProblem().empty()) return;
    std::fprintf(stderr,
                 "tamiro: no sound device (%s): the game is silent. Choose one with SDL_AUDIODRIVER "
                 "(pulseaudio, pipewire or alsa) and, for ALSA, AUDIODEV (e.g. AUDIODEV=hw:0)\n",
                 engine::audio::deviceProblem().c_str());
}

/// The desktop's stand-in for the host's splash video: the app's title picture on a light ground, shown
/// from the first frame until the splash screen is gone (the splash screen itself is black).
engine::RefPtr<engine::Node> splashPicture() {
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    engine::RefPtr<engine::Node> ground(engine::LayerColor::create(engine::Color4B{255, 250, 236, 255}));
    if (engine::Sprite* title = engine::Sprite::create("tamiro_title.png")) {
        title->setPosition({size.width / 2, size.height / 2});
        title->setScale(1.5f);
        ground->addChild(title);
    }
    return ground;
}

/// The app in a window or headless on a script; the exit status.
int runApp(const Options& options, AppShell& app, DesktopHostBridge& bridge) {
    MonkeyOptions monkey;
    if (!options.monkey.empty()) {
        monkey.seed = std::strtoull(options.monkey.c_str(), nullptr, 10);
        monkey.events = std::atol(options.monkeyEvents.c_str());
        monkey.server = options.server;
        if (!parseMonkeyChecks(options.monkeyChecks, monkey.checks)) {
            std::fprintf(stderr, "tamiro: --monkey-checks takes clock,sound,pause,escape\n");
            return 2;
        }
    }
    std::vector<ScriptCommand> commands;
    if (options.headless && !options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            std::fprintf(stderr, "tamiro: cannot read the script %s\n", options.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!parseAutomationScript(text.str(), commands, error)) {
            std::fprintf(stderr, "tamiro: %s: %s\n", options.script.c_str(), error.c_str());
            return 2;
        }
    }
    if (options.headless && !options.monkey.empty()) {
        // With a script as well, its commands (repeat blocks unrolled) are replayed under the monkey's
        // checks.
        for (const ScriptCommand& cmd : commands) monkey.replay.push_back(scriptLine(cmd));
        return runMonkey(app, bridge, monkey);
    }
    if (options.headless) {
        engine::audio::useVirtualBackend();
        // Seeded play (games seed from the calendar clock) repeats exactly when the clock is pinned.
        if (!options.wallClock.empty()) engine::pinWallClock(std::atoll(options.wallClock.c_str()));
        engine::Director::getInstance()->setRenderView(HeadlessView::create(1024, 614));
        AutomationDriver driver(app, bridge);
        return driver.run(commands);
    }
    engine::RenderView::setFactory([](const std::string& title, int w, int h) -> engine::RenderView* {
        return SdlWindow::create(title, w, h);
    });
    quietSoundLibraries();
    engine::audio::backendName();  // opens the device now, so a missing one is told before the window opens
    reportSilence();
    app.initGLContextAttrs();
    app.applicationDidFinishLaunching();
    auto* window = dynamic_cast<SdlWindow*>(engine::Director::getInstance()->getRenderView());
    if (!window) {
        engine::log("tamiro: no window could be opened");
        std::fprintf(stderr, "tamiro: no window could be opened; the log says why\n");
        return 1;
    }
    window->setHostPicture(splashPicture(), [] { return logoScene != nullptr; });
    return window->runLoop(app);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: tamiro [--assets DIR|ARCHIVE.zip] [--data DIR] [--server URL]\n"
            "       tamiro --headless --script FILE [--trace FILE] [--assets DIR] [--data DIR]\n"
            "                [--wall-clock SECONDS]\n"
            "       tamiro --headless --monkey SEED --events N [--monkey-checks LIST] [--trace FILE] ...\n"
            "       tamiro [--headless] --view SKELETON.json [--atlas ATLAS] [--skin NAME]\n"
            "                [--animation NAME [--at SECONDS]] [--scale S] [--size WxH]\n"
            "                [--background RRGGBBAA] [--screenshot OUT.png]\n");
        return 2;
    }
    // A window with nowhere to show it fails here, before anything is started or written.
    if (!options.headless) {
        std::string why;
        if (!SdlWindow::findDisplay(why)) {
            std::fprintf(stderr, "tamiro: %s\n", why.c_str());
            return 2;
        }
    }
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // Absolute roots: resolved names are handed around and must not depend on the working folder.
    const std::string assets =
        std::filesystem::absolute(options.assets.empty() ? TAMIRO_ASSET_DIR : options.assets).string();
    std::error_code notThere;
    if (std::filesystem::is_regular_file(assets, notThere)) {
        // A packed asset tree, read as a phone reads the app's package.
        std::string why;
        if (!files.useAssetArchive(assets, why)) {
            std::fprintf(stderr, "tamiro: cannot read the asset archive %s: %s\n", assets.c_str(), why.c_str());
            return 2;
        }
    } else {
        files.setSearchRoots({assets});
    }
    if (!options.data.empty()) files.setWritablePath(options.data);

    if (!options.headless && options.view.json.empty())
        moveLogToFile(engine::FileUtils::getInstance().getWritablePath() + DataFolder::kLogFile);

    if (!options.trace.empty() && !engine::trace::open(options.trace)) {
        std::fprintf(stderr, "tamiro: cannot write the trace %s\n", options.trace.c_str());
        return 2;
    }

    if (!options.view.json.empty()) {
        // The viewer needs no host, no app and no writable folder: only the engine.
        const int status = runSkeletonViewer(options.view, options.headless);
        engine::shutdownEngine(status);
        return status;
    }

    auto bridgeOwner = std::make_unique<DesktopHostBridge>(options.headless);
    DesktopHostBridge& bridge = *bridgeOwner;
    HostBridge::install(std::move(bridgeOwner));
    chooseServers(options);
    AppShell app;
    const int status = runApp(options, app, bridge);
    // The same ordered end as a notice's exit button takes (exitProcess) from inside a frame.
    engine::shutdownEngine(status);
    return status;
}
