/*
 * Owns the single running sound backend, creating it when backend() is first called and again
 * after a shutdown. An explicit choice outranks the environment variable, and a device that fails
 * to open gives way to the virtual backend. Switching kinds shuts the running backend down at
 * once, but the replacement is built only at the next use.
 */
#include "engine/audio/AudioBackend.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/MemoryWarning.h"

namespace engine::audio {
namespace {

enum class Choice { FromEnvironment, Virtual, Device };

std::unique_ptr<AudioBackend> g_backend;
// Outlives shutdown(), so the next backend is created by the same choice.
Choice g_choice = Choice::FromEnvironment;
std::string g_deviceProblem;

bool wantsVirtual() {
    if (g_choice != Choice::FromEnvironment) return g_choice == Choice::Virtual;
    const char* env = std::getenv("TAMIRO_AUDIO");
    if (!env || !*env || std::strcmp(env, "device") == 0) return false;
    if (std::strcmp(env, "virtual") == 0) return true;
    log("audio: TAMIRO_AUDIO=\"%s\" is neither \"virtual\" nor \"device\"; trying a device", env);
    return false;
}

std::unique_ptr<AudioBackend> createBackend() {
    // Cleared on each creation so that an earlier device failure is not reported for a new
    // backend.
    g_deviceProblem.clear();
    if (!wantsVirtual()) {
        std::string error;
        if (auto device = SdlAudioBackend::create(error)) return device;
        log("audio: no sound device (%s); using the virtual backend", error.c_str());
        // Kept non-empty on failure, because an empty string means there was no problem.
        g_deviceProblem = error.empty() ? "no reason given" : error;
    }
    return std::make_unique<VirtualAudioBackend>();
}

void choose(Choice choice, const char* name) {
    // Compares the backend actually running. After a fallback to virtual, asking for the device
    // again shuts it down and the next use retries the device.
    if (g_backend && std::strcmp(g_backend->getName(), name) != 0) shutdown();
    g_choice = choice;
}

}  // namespace

AudioBackend& backend() {
    if (!g_backend) {
        g_backend = createBackend();
        TraceEvent("audio.backend").str("name", g_backend->getName()).emit();
        // The static makes the registration happen once, though backend() may create several
        // backends over time. The lambdas read g_backend on each call instead of capturing it, and
        // report zeros while none runs.
        static const bool registered = [] {
            memory::addCache(
                "decoded sounds",
                [] {
                    const AudioBackend::Decoded d = g_backend ? g_backend->getDecoded() : AudioBackend::Decoded{};
                    return memory::Holding{"decoded sounds", d.sounds, d.bytes};
                },
                [] {
                    const AudioBackend::Decoded d = g_backend ? g_backend->releaseUnused() : AudioBackend::Decoded{};
                    return memory::Holding{"decoded sounds", d.sounds, d.bytes};
                });
            return true;
        }();
        (void)registered;
    }
    return *g_backend;
}

void useVirtualBackend() {
    choose(Choice::Virtual, "virtual");
}
void useDeviceBackend() {
    choose(Choice::Device, "sdl");
}

const char* backendName() {
    return backend().getName();
}

const std::string& deviceProblem() {
    return g_deviceProblem;
}

void shutdown() {
    // The players end while the backend still exists, since stopping a sound goes through
    // backend(), which would create a new one after the reset.
    MusicPlayer::end();
    AudioPlayer::end();
    g_backend.reset();
}

int nextVoiceId() {
    static int next = 0;
    // Restarting here avoids signed overflow. Ids are at least 1, so none equals
    // AudioPlayer::INVALID_AUDIO_ID.
    if (next == 0x7fffffff) next = 0;
    return ++next;
}

}  // namespace engine::audio
