#pragma once
// The one interface both sound players talk to, and the choice of which
// backend runs. A backend plays voices (sounds on their own channel, named by
// ids the players hand out) and one music stream. It knows nothing of ids'
// meaning, volumes of groups or tracing: that is the players' business.
//
// Two implementations: SdlAudioBackend (a real device through SDL2_mixer) and
// VirtualAudioBackend (plays nothing, ends each file after its real length on
// the frame clock). The backend is picked at first use: an explicit
// audio::useVirtualBackend() / useDeviceBackend(), else $TAMIRO_AUDIO
// ("virtual" or "device"), else a real device, falling back to virtual with a
// log line when none opens.

#include <functional>
#include <string>

namespace engine {

/// How one voice plays. Zero-initialised fields are not the defaults: use the member initialisers.
struct VoiceParams {
    bool loop = false;
    float volume = 1.f;  ///< 0 (silent) to 1 (full)
    float pan = 0.f;     ///< -1 (left) to 1 (right)
    float pitch = 1.f;   ///< accepted and traced; no backend changes the speed
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// "sdl" or "virtual".
    virtual const char* getName() const = 0;

    /// Starts voice id (unused so far) playing the asset named path (read through FileUtils, never opened
    /// as a file: engine/assets/AssetSource.h; callers check that it exists). onEnd is run on the
    /// main thread, through MainThread, when the voice ends by itself; never once stopVoice(id) was called,
    /// and never for a loop. False, with a log line, when the file cannot be played.
    virtual bool startVoice(int id, const std::string& path, const VoiceParams& params,
                            std::function<void()> onEnd) = 0;
    /// Stops a voice for good; unknown ids are ignored.
    virtual void stopVoice(int id) = 0;
    /// Holds a voice where it is; paused time does not count toward its end.
    virtual void pauseVoice(int id) = 0;
    virtual void resumeVoice(int id) = 0;
    virtual void setVoiceVolume(int id, float volume) = 0;
    /// Seconds of the file played so far (within the current loop), or -1 when unknown.
    virtual double getVoiceTime(int id) const = 0;

    /// Decodes a file ahead of its first play. False (logged) when it cannot be decoded.
    virtual bool preload(const std::string& path) = 0;
    /// Forgets a preloaded file (kept while a voice still plays it).
    virtual void unload(const std::string& path) = 0;
    /// Length of a file in seconds, or -1 when it cannot be decoded.
    virtual double getDuration(const std::string& path) = 0;

    /// Sounds held decoded in memory (preloaded or played before), and their bytes.
    struct Decoded {
        size_t sounds = 0, bytes = 0;
    };
    virtual Decoded getDecoded() const { return {}; }
    /// Forgets every decoded sound no voice is playing (decoded again when next played); what it freed.
    virtual Decoded releaseUnused() { return {}; }

    /// Replaces the music with the asset named path. onEnd runs on the main thread when it ends by itself
    /// (never for a loop, never after stopMusic or another playMusic). False (logged) when it cannot play.
    virtual bool playMusic(const std::string& path, bool loop, std::function<void()> onEnd) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
};

namespace audio {

/// The running backend, created on first use as described above.
AudioBackend& backend();
/// From the next use on, the virtual backend (automation and tests). Shuts a running device backend down.
void useVirtualBackend();
/// From the next use on, a real device (with the virtual fallback). Shuts a running virtual backend down.
void useDeviceBackend();
/// Name of the running backend, creating it if needed ("sdl" or "virtual").
const char* backendName();
/// Why the real device the running backend was meant to be could not be opened; "" when it opened, or
/// when the virtual backend was asked for.
const std::string& deviceProblem();
/// Stops every sound and the music, shuts both players and the backend down; the next use starts
/// afresh (with the same choice of backend).
void shutdown();
/// A new voice id, unique in this process (ids are never reused, so a stale id cannot hit a new sound).
int nextVoiceId();

}  // namespace audio
}  // namespace engine
