#include "desktop/SoundLibraries.h"

#include <dlfcn.h>

namespace {

// The library's handler type: file, line, function, error number, then a printf-style message.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSoundLibraries() {
    // The same shared library SDL opens later: the handler set here is the one its calls report to. The
    // handle is kept for the process's life, so the handler never points into an unloaded library.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}
