/*
 * Opens SDL_mixer on the default driver or on the silent dummy one, and measures how long audio
 * files last. Both open functions get SDL's audio subsystem running in their own way, then share
 * startMixer; closeMixer undoes what they did. One MixerState carries the open flag, the note of
 * who started SDL audio, and the lengths already measured. Measuring needs an open mixer:
 * mixerDuration does the work, mixerSoundDuration adds a size limit, and playableDuration picks
 * between them and logs failures.
 */
#include "engine/audio/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/assets/AssetStream.h"
#include "engine/audio/AudioFileCheck.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine::audio {
namespace {

struct MixerState {
    bool open = false;
    bool initedAudio = false;  // we started SDL's audio subsystem, so we stop it
    std::unordered_map<std::string, double> durations;
};

MixerState& mixer() {
    static MixerState s;
    return s;
}

bool startMixer(std::string& error) {
    MixerState& m = mixer();
    // MP3 is only listed after Mix_Init; other formats decode without it.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log("audio: no MP3 decoder (%s)", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Copied before the cleanup calls, which may set errors of their own.
        error = Mix_GetError();
        Mix_Quit();
        if (m.initedAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m.initedAudio = false;
        return false;
    }
    m.open = true;
    return true;
}

}  // namespace

bool openMixerDevice(std::string& error) {
    MixerState& m = mixer();
    if (m.open) return true;
    // If audio was already running, initedAudio stays false and closing leaves the subsystem to
    // whoever started it.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        m.initedAudio = true;
    }
    return startMixer(error);
}

bool openSilentMixer(std::string& error) {
    MixerState& m = mixer();
    if (m.open) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        // Override priority beats an $SDL_AUDIODRIVER from the environment; the reset below keeps
        // the forced driver from sticking to later inits.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const int rc = SDL_InitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (rc != 0) {
            error = SDL_GetError();
            return false;
        }
        // Set before startMixer, whose failure path reads it to undo this init.
        m.initedAudio = true;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") != 0) {
        // Someone started audio on a real driver (whose device may be what failed): switch it over.
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") != 0) {
            error = SDL_GetError();
            return false;
        }
    }
    return startMixer(error);
}

void closeMixer() {
    MixerState& m = mixer();
    m.durations.clear();
    if (!m.open) return;
    Mix_CloseAudio();
    Mix_Quit();
    if (m.initedAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.initedAudio = false;
    m.open = false;
}

bool isMixerOpen() {
    return mixer().open;
}

double mixerDuration(const std::string& path, std::string* error) {
    MixerState& m = mixer();
    // Lengths are stored only while the mixer is open and cleared on close, so a hit needs no open
    // check. Failures are not stored: asking again repeats the whole attempt.
    if (auto it = m.durations.find(path); it != m.durations.end()) return it->second;
    if (!m.open) {
        if (error) *error = "no mixer";
        return -1;
    }
    const AssetData data = FileUtils::getInstance().getAssetData(path);
    AudioHeader header;
    std::string why;
    if (!checkAudioData(data, header, why)) {
        if (error) *error = "refused: " + why;
        return -1;
    }
    // The 1 hands the stream to the mixer, which closes it even when loading fails.
    Mix_Music* music = Mix_LoadMUS_RW(openAssetStream(data), 1);
    if (!music) {
        if (error) *error = Mix_GetError();
        return -1;
    }
    const double seconds = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    // Mix_MusicDuration answers -1 when the format gives no length.
    if (seconds < 0) {
        if (error) *error = "length unknown";
        return -1;
    }
    m.durations.emplace(path, seconds);
    return seconds;
}

double mixerSoundDuration(const std::string& path, std::string* error) {
    const double seconds = mixerDuration(path, error);
    // A negative length passes straight through, with error already filled in by mixerDuration.
    if (seconds < 0 || decodedBytes(seconds) <= kMaxDecodedBytes) return seconds;
    if (error) {
        char text[128];
        std::snprintf(text, sizeof text, "refused: %.0f s would take %.0f MiB decoded, more than %.0f",
                      seconds, decodedBytes(seconds) / (1 << 20), kMaxDecodedBytes / (1 << 20));
        *error = text;
    }
    return -1;
}

double playableDuration(const std::string& path, bool whole) {
    std::string error;
    const double seconds = whole ? mixerSoundDuration(path, &error) : mixerDuration(path, &error);
    if (seconds < 0) log("audio: cannot decode \"%s\" (%s)", path.c_str(), error.c_str());
    return seconds;
}

}  // namespace engine::audio
