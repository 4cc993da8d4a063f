#pragma once
// Drawing without a window: an EGL context on Mesa's surfaceless platform
// with a framebuffer object of a fixed size as the screen. Tests and
// automation-mode screenshots render frames into it and read them back.
//
//   auto gl = OffscreenContext::create(1024, 614);   // null when EGL is unavailable
//   gl->renderScene();                              // the director's running scene
//   gl->writePng("shot.png");

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace engine {

class Node;
class Scene;

class OffscreenContext {
public:
    /// Opens the EGL display, makes a GLES2 context current with a width x height target and a renderer
    /// in it (the current renderer from then on). Null and a log line when any step fails.
    static std::unique_ptr<OffscreenContext> create(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// Why the last create() returned null ("" after a success).
    static const std::string& lastError();

    /// Makes this context current again (after another GL context was used in the process).
    bool makeCurrent();
    /// Destroys the GL context as a phone does when the app leaves the screen: the renderer is told
    /// (Renderer::contextLost) and everything on the GPU is gone.
    void loseContext();
    /// Makes a new context and target and has the renderer make everything again in it
    /// (Renderer::contextRestored). False with a log line when it cannot.
    bool restoreContext();
    bool isLost() const { return context_ == nullptr; }
    Renderer& getRenderer() { return *renderer_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    /// Draws a frame of scene (the director's running scene when null) with show-all bars. The driver may
    /// hold it (and its vertex buffers) until a flush, a read or a full queue.
    void renderScene(Scene* scene = nullptr);
    /// Draws any node (with its ancestors' transform) over a clear colour.
    void renderNode(Node* node, const Color4F& clear = Color4F{0, 0, 0, 1});

    /// The target's RGBA8 pixels, first row = top.
    std::vector<uint8_t> readPixels();
    /// Writes the target as a PNG; false with a log line when it cannot.
    bool writePng(const std::string& path);

private:
    OffscreenContext() = default;
    bool setUp(int width, int height);
    /// The context and its framebuffer of width_ x height_, made current.
    bool makeContext();

    void* display_ = nullptr;
    void* config_ = nullptr;
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0, color_ = 0, depthStencil_ = 0;
    int width_ = 0, height_ = 0;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
