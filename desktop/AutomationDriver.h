#pragma once
// Automation mode: runs the app headless on a virtual clock of exactly 1/60 s
// a frame, feeding it a script of timed inputs (desktop/AutomationScript.h)
// while the trace records everything observable.

#include <memory>
#include <string>
#include <vector>

#include "desktop/AutomationScript.h"
#include "engine/base/Types.h"

namespace engine {
class Application;
class Node;
class OffscreenContext;
}  // namespace engine
class DesktopHostBridge;

/// Where on screen the middle of a node lies: where a finger goes that taps what it shows.
engine::Vec2 middleOnScreen(const engine::Node* node);

class AutomationDriver {
public:
    AutomationDriver(engine::Application& app, DesktopHostBridge& bridge);
    ~AutomationDriver();

    /// Launches the app (after the leading store/network lines) and runs the commands. Returns the exit
    /// status.
    int run(const std::vector<ScriptCommand>& commands);
    /// Runs one command of a launched app (the monkey feeds its own this way); false once it says to stop.
    bool execute(const ScriptCommand& cmd, int& status);

private:
    void applyStore(const ScriptCommand& cmd);
    void stepFrames(long frames);
    /// Finger 0 down at p, one frame, up, one frame.
    void tap(const engine::Vec2& p);
    bool screenshot(const std::string& path);
    void waitForNetwork();
    /// Makes the offscreen GL context on first use (once: a failure is logged and not retried).
    bool ensureGL();
    /// Destroys the GL context as a phone does (lose) or makes a new one in its place.
    void changeContext(bool lose);

    engine::Application& app_;
    DesktopHostBridge& bridge_;
    std::unique_ptr<engine::OffscreenContext> gl_;
    bool glTried_ = false;
    bool waitHttp_ = true;
    bool launched_ = false;
};
