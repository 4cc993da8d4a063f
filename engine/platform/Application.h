#pragma once
// The application object the host creates once. The host calls it when the
// process has a render surface (launch), when the app goes to the background
// and comes back, and when memory runs short.

#include "engine/base/Types.h"

namespace engine {

/// Render-context request: bit depths and multisampling, all plain ints.
struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
    int multisamplingCount = 0;
};

class Application {
public:
    Application();
    virtual ~Application();
    /// The one application object (null before it is constructed).
    static Application* getInstance();

    /// Asked before the render view exists.
    virtual void initGLContextAttrs() {}
    /// The process can draw: set up the director and start the first scene. Returns success.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    /// The host is short of memory (a phone's trim-memory call): the caches drop what the running scene
    /// does not use (engine/platform/MemoryWarning.h).
    virtual void applicationDidReceiveMemoryWarning();

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static const GLContextAttrs& getGLContextAttrs();

private:
    static Application* instance_;
};

}  // namespace engine
