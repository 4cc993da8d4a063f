#pragma once
// The desktop window: SDL2 with an OpenGL ES 2 context through EGL, drawn by
// the engine's renderer with the show-all viewport. Mouse button 1 is finger
// 0, SDL finger events are touches, Escape and Backspace are the back key,
// F11 toggles full screen; minimising sends the app to the background. For
// trying what a phone does to the app: F10 throws the GL context away and
// makes a new one, F9 is a memory warning.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/platform/RenderView.h"
#include "engine/scene/Node.h"

struct SDL_Window;
union SDL_Event;

namespace engine {
class Application;
class Renderer;
}  // namespace engine

class SdlWindow : public engine::RenderView {
public:
    /// Starts SDL's video on a display a person can see (X11 or Wayland, as the environment names them);
    /// false with the reason and what to do instead when there is none. SDL would otherwise fall back on
    /// its invisible offscreen driver and the window would open nowhere. A driver named by
    /// $SDL_VIDEODRIVER is taken as it is.
    static bool findDisplay(std::string& why);
    /// Opens a resizable window; null (with a log line) when SDL or GLES 2 is not available.
    static SdlWindow* create(const std::string& title, int width, int height);
    ~SdlWindow() override;

    engine::Size getFrameSize() const override;
    void setFrameSize(float width, float height) override;
    const std::string& getTitle() const override { return title_; }

    /// Runs the frame loop until the window closes. Returns the exit status.
    int runLoop(engine::Application& app);

    /// F11: full screen, or back to the place and size the window had before it.
    void toggleFullscreen();
    /// Whether a window manager frames the window (and so restores it after full screen itself).
    bool managed() const;

    /// Sees every SDL event before the window does (keys the engine has no code for, the wheel); returning
    /// true keeps the window from handling it. Null = none.
    using EventHook = std::function<bool(const SDL_Event& event)>;
    void setEventHook(EventHook hook) { eventHook_ = std::move(hook); }

    /// What the host shows in place of the app's frames (a phone's host plays its splash video over the
    /// app): picture is drawn instead of the scene for as long as showing() is true, from the first frame
    /// on; then it is dropped for good.
    void setHostPicture(engine::RefPtr<engine::Node> picture, std::function<bool()> showing);

private:
    SdlWindow() = default;
    bool open(const std::string& title, int width, int height);
    void handle(const SDL_Event& e, engine::Application& app, bool& quit);
    engine::Vec2 toDesign(float windowX, float windowY) const;
    /// The window's size in window coordinates as the last resize reported it; the drawable follows.
    void updateFrameSize(int windowW, int windowH);
    /// Loses the GL context and makes a new one, the renderer making everything again in it.
    void replaceContext();
    int touchIdFor(long long fingerId, bool allocate);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<engine::Renderer> renderer_;
    EventHook eventHook_;
    engine::RefPtr<engine::Node> hostPicture_;
    std::function<bool()> hostPictureShowing_;
    std::string title_;
    int windowW_ = 1, windowH_ = 1;
    int drawableW_ = 0, drawableH_ = 0;
    bool mouseDown_ = false;
    bool minimized_ = false;
    std::map<long long, int> fingers_;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
        bool managed = false;
    } windowed_;  // the frame to return to when leaving full screen
};
