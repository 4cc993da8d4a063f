/*
 * Runs the renderer without a window by giving it an EGL context with no surface and a framebuffer
 * object that stands in for the screen. Setting up goes display, config, context, framebuffer and
 * then renderer, because the renderer compiles its shaders in the context that is current. Drawing
 * goes through the renderer into that framebuffer, from which the pixels are read back for a PNG.
 * Losing the context drops the GL names but keeps the display, config, size and renderer, from
 * which restoring builds a new one.
 */
#include "engine/render/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/render/ImageWriter.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// Shared by the whole process, so a failed restoreContext() can replace the reason create() left
// here.
std::string g_lastError;
// The surfaceless display is one per process and stays open until exit: contexts come and go
// (one per test suite), and Mesa leaves allocations behind when a display is terminated.

bool hasExtension(const char* list, const char* name) {
    // The list is null when EGL cannot answer the query. The spaces added around list and name
    // make only whole names match, not one that is the beginning of a longer name.
    if (!list) return false;
    const std::string all = std::string(" ") + list + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

const std::string& OffscreenContext::lastError() {
    return g_lastError;
}

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
    // The constructor is private, so make_unique cannot reach it. When setUp() fails halfway, the
    // destructor releases what the fields hold by then.
    std::unique_ptr<OffscreenContext> ctx(new OffscreenContext());
    if (!ctx->setUp(width, height)) {
        log("OffscreenContext: %s", g_lastError.c_str());
        return nullptr;
    }
    g_lastError.clear();
    return ctx;
}

bool OffscreenContext::setUp(int width, int height) {
    if (width <= 0 || height <= 0) {
        g_lastError = "bad size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    width_ = width;
    height_ = height;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The pointer alone proves little, since eglGetProcAddress may return one for a function the
    // driver does not support; the extension list decides. It is asked without a display because
    // none is open yet.
    if (!getPlatformDisplay ||
        !hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        g_lastError = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    // A later context gets the same display again, and initialising one that is already open does
    // no harm.
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        char why[96];
        std::snprintf(why, sizeof why, "cannot open the surfaceless EGL display (error 0x%x)", eglGetError());
        g_lastError = why;
        return false;
    }
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        g_lastError = "EGL cannot bind the GLES API";
        return false;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // A context that is never bound to an EGL surface needs no config where either extension
    // exists; elsewhere the first one that can do GLES2 is taken.
    if (!hasExtension(extensions, "EGL_KHR_no_config_context") &&
        !hasExtension(extensions, "EGL_MESA_configless_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, want, &config, 1, &count) || count == 0) {
            g_lastError = "no EGL config for GLES2";
            return false;
        }
    }
    config_ = config;
    if (!makeContext()) return false;

    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->init()) {
        g_lastError = "the renderer cannot start in the EGL context";
        renderer_.reset();
        return false;
    }
    renderer_->setDefaultSurface({framebuffer_, width, height, true, true, true});
    return true;
}

bool OffscreenContext::makeContext() {
    auto display = static_cast<EGLDisplay>(display_);
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, static_cast<EGLConfig>(config_), EGL_NO_CONTEXT, attrs);
    if (context == EGL_NO_CONTEXT) {
        g_lastError = "cannot create a GLES2 context";
        return false;
    }
    // Stored before the next step can fail, so that the destructor finds the context and destroys
    // it.
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        g_lastError = "cannot make the context current without a surface";
        return false;
    }
    const int width = width_, height = height_;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    // Core GLES2 promises only 16-bit colour formats for renderbuffers; this one keeps 8 bits a
    // channel.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    // One packed buffer serves both attachment points, as GLES2 has no combined one. The
    // renderer's clipping masks need the stencil.
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        g_lastError = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

void OffscreenContext::loseContext() {
    if (!context_) return;
    // Told first, so that the renderer drops its GL names and never uses them in a later context,
    // where the same numbers may mean other objects.
    renderer_->contextLost();
    // Destroyed as a phone destroys it: the driver frees everything the context held, nothing is deleted
    // one by one.
    auto display = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    context_ = nullptr;
    framebuffer_ = color_ = depthStencil_ = 0;
}

bool OffscreenContext::restoreContext() {
    if (context_) return true;
    if (!makeContext()) {
        log("OffscreenContext: %s", g_lastError.c_str());
        return false;
    }
    // The framebuffer is a new one, and the renderer must know it before it restores: making
    // render targets again ends by binding the default framebuffer.
    renderer_->setDefaultSurface({framebuffer_, width_, height_, true, true, true});
    return renderer_->contextRestored();
}

OffscreenContext::~OffscreenContext() {
    auto display = static_cast<EGLDisplay>(display_);
    if (!context_) {
        renderer_.reset();  // lost: nothing of it is left to delete
    } else {
        // Another context may be current, and the deletions below would then hit its objects. The
        // renderer goes while this one is current because its destructor deletes GL objects too.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        renderer_.reset();
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(context_));
    }
}

bool OffscreenContext::makeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(context_)) == EGL_TRUE;
}

void OffscreenContext::renderScene(Scene* scene) {
    renderer_->render(scene ? scene : Director::getInstance()->getRunningScene());
}

void OffscreenContext::renderNode(Node* node, const Color4F& clear) {
    renderer_->renderNode(node, clear);
}

std::vector<uint8_t> OffscreenContext::readPixels() {
    // Quads still waiting in the batch would be missing from the picture. The bind follows because
    // drawing may have left another framebuffer bound.
    renderer_->flush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Widened to size_t before multiplying; 1024 x 614 takes 2,514,944 bytes.
    std::vector<uint8_t> pixels(size_t(width_) * height_ * 4);
    // Rows come back top first: the renderer draws this surface upside down in GL terms.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool OffscreenContext::writePng(const std::string& path) {
    const std::vector<uint8_t> pixels = readPixels();
    // The namespace is needed because the member of the same name hides the free function. The
    // flag is true because the renderer blends premultiplied colours.
    const bool ok = engine::writePng(path, width_, height_, pixels.data(), true);
    TraceEvent("render.screenshot").str("file", path).flag("ok", ok).emit();
    return ok;
}

}  // namespace engine
