/*
 * Plays parsed commands against the app in this process, turning them into touches, key and host
 * events, store writes or fixed-length steps of the director. run applies the leading store and
 * network commands, launches the app, then hands the rest to execute one by one until it returns
 * false. App time passes in stepFrames, which first waits in real time for open HTTP requests
 * unless that is switched off; commands that step no frame act between two frames. Screenshots and
 * context changes share one GL context, obtained through ensureGL.
 */
#include "desktop/AutomationDriver.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "Classes/startup/LogoScene.h"
#include "desktop/DesktopHostBridge.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/Net.h"
#include "engine/platform/Application.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeDump.h"
#include "engine/scene/Scene.h"
#include "engine/store/UserDefault.h"

using namespace engine;

namespace {

// Text that doesn't start with a number gives 0, and anything after the number is ignored.
float number(const std::string& s) {
    return std::strtof(s.c_str(), nullptr);
}
bool onOff(const std::string& s) {
    return s == "on" || s == "1" || s == "true";
}

/// The first node under node, in drawing order, that shows what (see getDumpInfo) and can be seen: it and
/// every node above it visible and not fully transparent. Null if none.
const Node* findShown(const Node* node, const std::string& what) {
    // A hidden node ends the search of its whole branch, so a visible child under it is never
    // matched.
    if (!node->isVisible() || node->getDisplayedOpacity() == 0) return nullptr;
    if (node->getDumpInfo() == what) return node;
    for (const Node* child : node->getChildren())
        if (const Node* found = findShown(child, what)) return found;
    return nullptr;
}

const Node* shownOnScreen(const std::string& what) {
    const Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? findShown(scene, what) : nullptr;
}

}  // namespace

// Half the size is a point in the node's own space: for 200 x 100 it is (100, 50), which the node
// then converts to world space.
Vec2 middleOnScreen(const Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

AutomationDriver::AutomationDriver(Application& app, DesktopHostBridge& bridge)
    : app_(app), bridge_(bridge) {}

AutomationDriver::~AutomationDriver() {
    // The callback set in run captures this driver, so it must not outlive it.
    Renderer::setMakeOnDemand(nullptr);
}

bool AutomationDriver::ensureGL() {
    if (glTried_) return gl_ != nullptr;
    // Set before the attempt, so a failed creation counts as tried and later calls just return
    // false.
    glTried_ = true;
    gl_ = OffscreenContext::create(1024, 614);
    if (!gl_)
        log("automation: no offscreen GL (%s); screenshots are skipped",
            OffscreenContext::lastError().c_str());
    return gl_ != nullptr;
}

int AutomationDriver::run(const std::vector<ScriptCommand>& commands) {
    // Frames are only drawn for screenshots, so the GL context (most of a short run's start-up time and
    // memory) is made by the first screenshot or render texture; from then on it stays current, as render
    // textures draw outside the frame's draw pass.
    Renderer::setMakeOnDemand([this]() -> Renderer* { return ensureGL() ? &gl_->getRenderer() : nullptr; });

    // Both loops share i. With store, network, tap, store, the first two run before the launch;
    // the last store runs after the tap, through execute.
    size_t i = 0;
    for (; i < commands.size(); ++i) {
        const std::string& verb = commands[i].verb;
        if (verb == "store")
            applyStore(commands[i]);
        else if (verb == "network") {
            int ignored = 0;
            execute(commands[i], ignored);
        } else
            break;
    }
    app_.initGLContextAttrs();
    app_.applicationDidFinishLaunching();
    launched_ = true;
    // One frame runs before the first remaining command, even when there is none.
    stepFrames(1);

    int status = 0;
    for (; i < commands.size(); ++i) {
        if (!execute(commands[i], status)) return status;
    }
    return status;
}

// Reads three arguments unchecked; the parser guarantees them for a store line.
void AutomationDriver::applyStore(const ScriptCommand& cmd) {
    UserDefault* store = UserDefault::getInstance();
    const std::string& type = cmd.args[0];
    const std::string& key = cmd.args[1];
    std::string value = cmd.args[2];
    // The parser split the line at white space, so a longer string value is joined again with
    // single spaces: a run of several spaces comes back as one.
    for (size_t k = 3; k < cmd.args.size(); ++k) value += " " + cmd.args[k];
    if (type == "int")
        store->setIntegerForKey(key, std::atoi(value.c_str()));
    else if (type == "bool")
        store->setBoolForKey(key, onOff(value));
    else if (type == "float")
        store->setFloatForKey(key, number(value));
    else if (type == "double")
        store->setDoubleForKey(key, std::strtod(value.c_str(), nullptr));
    else
        store->setStringForKey(key, value);
    store->flush();
}

void AutomationDriver::waitForNetwork() {
    // The reply then always lands in the next frame: runs against a local server are repeatable.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(70);
    // The 70 seconds are real time and count for this call alone. Once they pass, the frame runs
    // with the request still open, and the next frame waits afresh.
    while (net::inFlightCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AutomationDriver::stepFrames(long frames) {
    Director* director = Director::getInstance();
    for (long f = 0; f < frames; ++f) {
        // Checked before every frame, not once per call, because a frame may itself start a
        // request.
        if (waitHttp_) waitForNetwork();
        director->step(HeadlessRunner::kFrame);
    }
}

void AutomationDriver::tap(const Vec2& p) {
    EventDispatcher& input = EventDispatcher::instance();
    input.dispatchTouchBegan(0, p);
    stepFrames(1);
    input.dispatchTouchEnded(0, p);
    stepFrames(1);
}

bool AutomationDriver::screenshot(const std::string& path) {
    if (!ensureGL()) {
        log("automation: screenshot %s skipped (no GL)", path.c_str());
        return false;
    }
    if (gl_->isLost()) {
        log("automation: screenshot %s skipped (the GL context is lost)", path.c_str());
        TraceEvent("screenshot").str("file", path).flag("ok", false).emit();
        return false;
    }
    gl_->makeCurrent();
    // Draws the scene as it stands without stepping the director, so a screenshot takes no app
    // time.
    gl_->renderScene(Director::getInstance()->getRunningScene());
    const bool ok = gl_->writePng(path);
    TraceEvent("screenshot").str("file", path).flag("ok", ok).emit();
    return ok;
}

void AutomationDriver::changeContext(bool lose) {
    // The context a phone takes away is the one things were drawn with: without one yet there is none to
    // lose, so it is made first, with everything that was drawn headless still to upload.
    if (!ensureGL()) {
        log("automation: no GL context to %s", lose ? "lose" : "restore");
        return;
    }
    if (lose) {
        gl_->loseContext();
    } else if (gl_->isLost()) {
        // Restoring a context that isn't lost changes nothing.
        gl_->restoreContext();
    }
}

// Arguments are indexed without a check, so a caller that builds its own commands must keep to the
// parser's counts. Only quit writes status or returns false; an unknown verb does nothing.
bool AutomationDriver::execute(const ScriptCommand& cmd, int& status) {
    const auto& a = cmd.args;
    const std::string& v = cmd.verb;
    EventDispatcher& input = EventDispatcher::instance();
    if (v == "wait") {
        // Rounds to the nearest frame: 0.5 s is 30 frames, 0.01 s (0.6 of a frame) is 1, and 0.005
        // s is none.
        stepFrames(std::lround(number(a[0]) / HeadlessRunner::kFrame));
    } else if (v == "frames") {
        stepFrames(std::atol(a[0].c_str()));
    } else if (v == "down" || v == "move" || v == "up" || v == "cancel") {
        // No frame is stepped here, so several fingers can change before the same frame; the
        // script spaces them with wait or frames.
        const int id = std::atoi(a[0].c_str());
        const Vec2 p{number(a[1]), number(a[2])};
        if (v == "down")
            input.dispatchTouchBegan(id, p);
        else if (v == "move")
            input.dispatchTouchMoved(id, p);
        else if (v == "up")
            input.dispatchTouchEnded(id, p);
        else
            input.dispatchTouchCancelled(id, p);
    } else if (v == "tap") {
        tap({number(a[0]), number(a[1])});
    } else if (v == "wait-shown") {
        // The default of 30 seconds makes 1800 frames.
        const long limit = std::lround((a.size() > 1 ? number(a[1]) : 30.f) / HeadlessRunner::kFrame);
        long waited = 0;
        // The screen is checked before stepping, so something already shown costs no frame.
        while (!shownOnScreen(a[0]) && waited < limit) {
            stepFrames(1);
            ++waited;
        }
        // Looked up again to tell which condition ended the loop. A miss is logged and traced, but
        // the script goes on.
        const bool found = shownOnScreen(a[0]) != nullptr;
        if (!found) log("automation: line %d: nothing shows %s", cmd.line, a[0].c_str());
        TraceEvent("wait.shown").str("shows", a[0]).flag("found", found).integer("frames", waited).emit();
    } else if (v == "tap-shown") {
        const Node* node = shownOnScreen(a[0]);
        if (!node) {
            log("automation: line %d: nothing on screen shows %s to tap", cmd.line, a[0].c_str());
            TraceEvent("tap.shown").str("shows", a[0]).flag("found", false).emit();
        } else {
            // The point is taken before tap runs its frames, as these may move or remove the node;
            // node isn't used after them.
            const Vec2 p = middleOnScreen(node);
            TraceEvent("tap.shown").str("shows", a[0]).flag("found", true).num("x", p.x).num("y", p.y).emit();
            tap(p);
        }
    } else if (v == "drag") {
        const Vec2 from{number(a[0]), number(a[1])}, to{number(a[2]), number(a[3])};
        // At least one step, so a count of 0 can't divide by zero below.
        const int steps = a.size() > 4 ? std::max(1, std::atoi(a[4].c_str())) : 10;
        input.dispatchTouchBegan(0, from);
        stepFrames(1);
        for (int s = 1; s <= steps; ++s) {
            // From x = 0 to 100 in 10 steps the moves land on 10, 20 and so on up to 100. With the
            // frames after down and up, that drag takes 12 frames.
            input.dispatchTouchMoved(0, from + (to - from) * (float(s) / steps));
            stepFrames(1);
        }
        input.dispatchTouchEnded(0, to);
        stepFrames(1);
    } else if (v == "back") {
        input.dispatchBackKeyReleased();
    } else if (v == "host") {
        if (a[0] == "splash-finished")
            LogoScene::onHostSplashFinished();
        else if (a[0] == "background")
            app_.applicationDidEnterBackground();
        else if (a[0] == "foreground")
            app_.applicationWillEnterForeground();
        else if (a[0] == "memory-warning")
            app_.applicationDidReceiveMemoryWarning();
        else if (a[0] == "context-lost" || a[0] == "context-restored")
            changeContext(a[0] == "context-lost");
        else
            log("automation: line %d: unknown host event %s", cmd.line, a[0].c_str());
        // Written after the handler has run, so whatever the handler traces comes first.
        TraceEvent("host.event").str("event", a[0]).emit();
    } else if (v == "network") {
        // This only changes what the bridge answers when next asked; the app isn't notified.
        if (a[0] == "wifi")
            bridge_.setWifiConnected(onOff(a[1]));
        else
            bridge_.setNetworkConnected(onOff(a[1]));
        TraceEvent("network").str("kind", a[0]).flag("on", onOff(a[1])).emit();
    } else if (v == "store") {
        applyStore(cmd);
    } else if (v == "wait-http") {
        // When off, frames no longer wait for replies, so the frame a reply lands in depends on
        // real time.
        waitHttp_ = onOff(a[0]);
    } else if (v == "dump") {
        const std::string tree = dumpNodeTree(Director::getInstance()->getRunningScene());
        if (a.empty()) {
            TraceEvent("dump").raw("tree", tree).emit();
        } else {
            // The temporary stream closes at the end of this statement, so the file is written out
            // before the trace names it.
            std::ofstream(a[0]) << tree << "\n";
            TraceEvent("dump").str("file", a[0]).emit();
        }
    } else if (v == "screenshot") {
        // The result is dropped: a skipped or failed screenshot neither stops the run nor alters
        // its exit status.
        screenshot(a[0]);
    } else if (v == "quit") {
        status = a.empty() ? 0 : std::atoi(a[0].c_str());
        return false;
    }
    return true;
}
