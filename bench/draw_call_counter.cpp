// What bench_render loads SDL's EGL from (SDL_VIDEO_EGL_DRIVER), to count SDL's draw calls from outside SDL.
// Every EGL function but one is Mesa's own: this library depends on libEGL, so SDL's look-ups in it find
// them there. The exception is eglGetProcAddress, through which SDL finds its GL functions: it hands back the
// real ones, except glDrawArrays and glDrawElements, which come back wrapped in a counter. Only SDL's
// look-ups go through here; the rest of the process calls GL directly.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstring>

namespace {

using Proc = __eglMustCastToProperFunctionPointerType;
using DrawArrays = void (*)(GLenum, GLint, GLsizei);
using DrawElements = void (*)(GLenum, GLsizei, GLenum, const void*);

long g_drawCalls = 0;
DrawArrays g_drawArrays = nullptr;
DrawElements g_drawElements = nullptr;

void countedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++g_drawCalls;
    g_drawArrays(mode, first, count);
}

void countedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++g_drawCalls;
    g_drawElements(mode, count, type, indices);
}

}  // namespace

extern "C" {

/// Draw calls made through the functions handed out so far; -1 while none was handed out (the caller did not
/// look its draw functions up here, so nothing it draws is counted).
__attribute__((visibility("default"))) long drawCallCounterTotal() {
    return g_drawArrays || g_drawElements ? g_drawCalls : -1;
}

__attribute__((visibility("default"))) Proc eglGetProcAddress(const char* name) {
    // The next definition after this library's own: libEGL's.
    static const auto real = reinterpret_cast<Proc (*)(const char*)>(dlsym(RTLD_NEXT, "eglGetProcAddress"));
    const Proc found = real ? real(name) : nullptr;
    if (!found || !name) return found;
    if (std::strcmp(name, "glDrawArrays") == 0) {
        g_drawArrays = reinterpret_cast<DrawArrays>(found);
        return reinterpret_cast<Proc>(&countedDrawArrays);
    }
    if (std::strcmp(name, "glDrawElements") == 0) {
        g_drawElements = reinterpret_cast<DrawElements>(found);
        return reinterpret_cast<Proc>(&countedDrawElements);
    }
    return found;
}
}
