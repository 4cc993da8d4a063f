/*
 * Opens an OpenGL ES 2 window through SDL, turns its mouse, finger, key and window events into
 * engine touches and application calls, and paces the frames. open() sets the GL attributes first,
 * then makes the window, the context and the renderer, each needing the one before. runLoop()
 * polls events, gives handle() those the event hook does not take, and steps the director; drawing
 * is done in the render hook it installs. The sizes kept by updateFrameSize() are what toDesign()
 * uses to place a touch.
 */
#include "desktop/SdlWindow.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

/// A window larger than the desktop is shrunk to fit, keeping its aspect.
void fitToDesktop(int& width, int& height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || (width <= mode.w && height <= mode.h)) return;
    // The tighter side decides, and the result covers at most nine tenths of the desktop either
    // way: 3840x2160 on a 1920x1080 desktop gives s = 0.45 and a window of about 1728x972. If the
    // desktop mode cannot be read, the size stays as asked.
    const float s = std::min(0.9f * mode.w / width, 0.9f * mode.h / height);
    width = int(width * s);
    height = int(height * s);
}

}  // namespace

bool SdlWindow::findDisplay(std::string& why) {
    const auto set = [](const char* name) {
        // A variable set to an empty string counts as unset.
        const char* v = std::getenv(name);
        return v && *v;
    };
    const std::string howElse =
        ". The window needs a desktop session; without one, run it on a virtual display: "
        "xvfb-run -a ./tamiro play (headless runs need none: ./tamiro run --headless ...)";
    if (!set("SDL_VIDEODRIVER")) {
        // Only the drivers the environment points at: probing the others prints their libraries' own
        // complaints (Wayland's "XDG_RUNTIME_DIR is invalid") and ends on the offscreen driver.
        std::string drivers;
        // SDL tries a comma-separated list in order, so with both variables set the hint is
        // "wayland,x11" and X11 is the second choice.
        if (set("WAYLAND_DISPLAY")) drivers = "wayland";
        if (set("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
        if (drivers.empty()) {
            why = "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)" + howElse;
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // SDL counts initialisations of a subsystem, so on success this one stays in force and open()
    // can ask for the same subsystems again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = std::string("no display could be opened (") + SDL_GetError() + ")" + howElse;
        return false;
    }
    // Initialising can succeed on a driver that shows nothing, so the driver's name is checked
    // too, and video is shut down again before failure is reported.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!set("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        why = std::string("no display could be opened (SDL found only its invisible \"") + driver + "\" driver)" +
              howElse;
        return false;
    }
    return true;
}

SdlWindow* SdlWindow::create(const std::string& title, int width, int height) {
    auto* w = new SdlWindow();
    // open() can stop partway; the destructor skips whatever was not made yet, so a half-opened
    // window can be deleted.
    if (!w->open(title, width, height)) {
        delete w;
        return nullptr;
    }
    w->autorelease();
    return w;
}

bool SdlWindow::open(const std::string& title, int width, int height) {
    title_ = title;
    // A GLES context under X11 needs EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // SDL can make touches out of mouse events and mouse events out of touches. With both on, one
    // press could arrive twice, once as the mouse and once as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("SdlWindow: SDL video: %s", SDL_GetError());
        return false;
    }
    const GLContextAttrs& attrs = Application::getGLContextAttrs();
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs.multisamplingCount);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    fitToDesktop(width, height);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log("SdlWindow: cannot open a window: %s", SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        log("SdlWindow: no OpenGL ES 2 context: %s", SDL_GetError());
        return false;
    }
    // The context must be current before the renderer is initialised and before glGetIntegerv
    // below, since GL calls act on the current context.
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(1);
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->init()) return false;
    // Everything loaded from now on is drawn in a frame the child sees: decode it as it loads.
    Texture2D::setDecodeOnLoad(true);
    GLint maxTextureSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
    Texture2D::setMaxSide(maxTextureSide);
    // The window may not have got the size it asked for, so the real one is read back.
    SDL_GetWindowSize(window_, &width, &height);
    updateFrameSize(width, height);
    return true;
}

SdlWindow::~SdlWindow() {
    // The renderer goes while its context still exists; GL objects cannot be released once the
    // context is deleted.
    renderer_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

Size SdlWindow::getFrameSize() const {
    return {float(drawableW_), float(drawableH_)};
}

void SdlWindow::setFrameSize(float width, float height) {
    int w = int(width), h = int(height);
    fitToDesktop(w, h);
    if (window_) {
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        // The size is read back because the window system need not grant the one requested.
        SDL_GetWindowSize(window_, &w, &h);
        updateFrameSize(w, h);
    }
}

void SdlWindow::updateFrameSize(int windowW, int windowH) {
    // toDesign() divides by these two, so they are kept at 1 or more.
    windowW_ = std::max(1, windowW);
    windowH_ = std::max(1, windowH);
    // On a high-density screen the drawable has more pixels than the window has units. The
    // director and the renderer work in drawable pixels, while SDL's mouse events come in window
    // units.
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    Director::getInstance()->setFrameSize(drawableW_, drawableH_);
    Renderer::Surface surface;
    // Framebuffer 0 is the window's own in GL, whose rows run from the bottom up.
    surface.framebuffer = 0;
    surface.width = drawableW_;
    surface.height = drawableH_;
    surface.topRowFirst = false;
    surface.hasStencil = Application::getGLContextAttrs().stencilBits > 0;
    renderer_->setDefaultSurface(surface);
}

// With a window 800 units wide and a drawable of 1600 pixels, x = 400 becomes pixel 800 before the
// director converts it to design coordinates.
Vec2 SdlWindow::toDesign(float x, float y) const {
    // Window coordinates may differ from drawable pixels on high-density screens.
    return Director::getInstance()->convertWindowToDesign(x * drawableW_ / windowW_,
                                                          y * drawableH_ / windowH_);
}

// Gives the small touch id that stands for an SDL finger. A finger not yet known gets a new id if
// allocate is set, otherwise -1.
int SdlWindow::touchIdFor(long long fingerId, bool allocate) {
    auto it = fingers_.find(fingerId);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    // Lowest free id, so the first finger down is finger 0.
    int id = mouseDown_ ? 1 : 0;
    // Repeats until a whole pass finds no clash, because the map is ordered by finger and not by
    // id. With ids 1 and 0 in use, the first pass moves 0 past the second entry to 1, the next
    // pass moves it to 2, and the third finds 2 free. A held mouse button owns id 0, so the search
    // then starts at 1.
    for (bool taken = true; taken;) {
        taken = false;
        for (auto& [f, used] : fingers_)
            if (used == id) taken = true, ++id;
    }
    fingers_[fingerId] = id;
    return id;
}

void SdlWindow::handle(const SDL_Event& e, Application& app, bool& quit) {
    EventDispatcher& input = EventDispatcher::instance();
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                updateFrameSize(e.window.data1, e.window.data2);
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimized_) {
                // SDL may report both RESTORED and SHOWN for one return, so the flag pairs each
                // move to the background with a single return to the foreground.
                minimized_ = true;
                app.applicationDidEnterBackground();
            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                       minimized_) {
                minimized_ = false;
                app.applicationWillEnterForeground();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL derived from a touch carry SDL_TOUCH_MOUSEID and are skipped
            // here, as the finger events already report that touch.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                mouseDown_ = true;
                input.dispatchTouchBegan(0, toDesign(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
                input.dispatchTouchMoved(0, toDesign(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press this window took, so each end the mouse sends
            // has its beginning.
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
                mouseDown_ = false;
                input.dispatchTouchEnded(0, toDesign(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window from 0 to 1; multiplied by the
            // window size they are in the units toDesign() expects.
            const Vec2 p = toDesign(e.tfinger.x * windowW_, e.tfinger.y * windowH_);
            // Only a finger going down gets a new id. A move or release of an unknown finger
            // yields -1 and is dropped.
            const int id = touchIdFor(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (e.type == SDL_FINGERDOWN)
                input.dispatchTouchBegan(id, p);
            else if (e.type == SDL_FINGERMOTION)
                input.dispatchTouchMoved(id, p);
            else {
                input.dispatchTouchEnded(id, p);
                // Forgetting the finger after its end was dispatched frees the id for the next
                // one.
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE)
                input.dispatchBackKeyReleased();
            break;
        case SDL_KEYDOWN:
            // The function keys ignore key repeat; otherwise holding F11 would flip the mode over
            // and over.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                toggleFullscreen();
            } else if (e.key.keysym.sym == SDLK_F10 && !e.key.repeat) {
                replaceContext();
            } else if (e.key.keysym.sym == SDLK_F9 && !e.key.repeat) {
                app.applicationDidReceiveMemoryWarning();
            }
            break;
        default:
            break;
    }
}

void SdlWindow::replaceContext() {
    // What a phone does to the app on every return from the background: the old context and all it held
    // go, a new one comes.
    renderer_->contextLost();
    // The renderer has been told of the loss by now, and the old context is released from this
    // thread before it is deleted.
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = SDL_GL_CreateContext(window_);
    // With context_ null the render hook in runLoop() returns at once, so the loop goes on without
    // drawing.
    if (!context_) {
        log("SdlWindow: no new OpenGL ES 2 context: %s", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The swap interval applies to the current context, so the new one needs it set again.
    SDL_GL_SetSwapInterval(1);
    renderer_->contextRestored();
}

bool SdlWindow::managed() const {
    // A window manager that frames the window tells its frame's extents; with none, nothing is told.
    int top = 0, left = 0, bottom = 0, right = 0;
    // A successful call is not enough: borders that are all zero also count as no window manager.
    return SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && (top || left || bottom || right);
}

void SdlWindow::toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full) {
        SDL_SetWindowFullscreen(window_, 0);
        // A window manager puts back the frame it had before, exactly; moving it as well would shift it
        // by the frame's title bar, since the manager places frames where SDL reports contents. Without
        // a window manager nothing puts the old frame back.
        if (!windowed_.managed) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        return;
    }
    // Asked before the switch, while the window still has its frame. The answer is stored because
    // leaving full screen has to follow the same path as entering it.
    windowed_.managed = managed();
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // Without a window manager the fullscreen request changes SDL's idea of the size but not the
    // window itself: cover the display first, then ask. A window manager does both itself, and must
    // not be handed the display's bounds as the frame to come back to.
    SDL_Rect display;
    if (!windowed_.managed && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::setHostPicture(RefPtr<Node> picture, std::function<bool()> showing) {
    // Without a showing function the picture is dropped as well, so the render hook never calls an
    // empty function. The test has to come before showing is moved from on the next line.
    hostPicture_ = showing ? std::move(picture) : nullptr;
    hostPictureShowing_ = std::move(showing);
}

int SdlWindow::runLoop(Application& app) {
    using clock = std::chrono::steady_clock;
    Director* director = Director::getInstance();
    // The hook captures this and uses the GL context, so it is removed again when the loop ends.
    director->setRenderHook([this](Scene* scene) {
        if (!context_) return;
        SDL_GL_MakeCurrent(window_, context_);
        // Asked once per drawn frame while there is a picture. Once the answer is false the
        // reference is released, and the same frame already shows the scene.
        if (hostPicture_ && !hostPictureShowing_()) hostPicture_ = nullptr;
        if (hostPicture_)
            renderer_->renderNode(hostPicture_.get(), Color4F{0, 0, 0, 1});
        else
            renderer_->render(scene);
        SDL_GL_SwapWindow(window_);
    });
    auto last = clock::now();
    bool quit = false;
    while (!quit) {
        SDL_Event e;
        // The whole queue is emptied before the step, so a frame sees all input that arrived
        // before it.
        while (SDL_PollEvent(&e))
            if (!eventHook_ || !eventHook_(e)) handle(e, app, quit);
        const auto now = clock::now();
        // After a stall of 3 s the scene moves on by 0.1 s only, instead of leaping through its
        // actions in one step.
        const double dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
        last = now;
        // While the director is not animating nothing is stepped, but the loop still wakes about
        // 20 times a second to poll, so the event that resumes the app gets through.
        if (director->isAnimating())
            director->step(float(dt));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Vsync normally paces the loop; this keeps to the frame interval where it does not.
        const auto next = now + std::chrono::duration<double>(director->getAnimationInterval());
        // The deadline counts from the start of the frame: with an interval of 1/60 s and 5 ms of
        // work, the sleep is about 11.7 ms.
        if (clock::now() < next) std::this_thread::sleep_until(next);
    }
    director->setRenderHook(nullptr);
    return 0;
}
