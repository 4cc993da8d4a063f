/*
 * Keeps a record of each live sound by id and passes the playing itself to the audio backend. A
 * record appears once the backend accepts the voice and goes when the sound is stopped or ends by
 * itself. Calls with an id look the record up first, so a stale id does nothing or gets a neutral
 * answer. The records are shared without a lock, which is why everything must run on the main
 * thread.
 */
#include "engine/audio/AudioPlayer.h"

#include <map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

struct Sound {
    std::string file;  // as the caller named it
    bool loop = false;
    float volume = 1.f;
    bool paused = false;
    AudioPlayer::FinishCallback onFinish;
};

// An ordered map, so operations on all sounds go in order of id, which is normally the order they
// were started.
std::map<int, Sound>& sounds() {
    static std::map<int, Sound> s;
    return s;
}

float clampVolume(float v) {
    return v >= 0.f ? (v <= 1.f ? v : 1.f) : 0.f;
}  // NaN reads as 0

// The pointer is valid until that sound is erased; adding or erasing other sounds does not disturb
// it.
Sound* findSound(int id) {
    auto it = sounds().find(id);
    return it == sounds().end() ? nullptr : &it->second;
}

void traceSound(const char* type, int id, const Sound& s) {
    TraceEvent(type).str("file", s.file).integer("id", id).emit();
}

// The backend's end callback for a voice. An id with no record was stopped before, and its finish
// callback must not run.
void finished(int id) {
    auto it = sounds().find(id);
    if (it == sounds().end()) return;
    // Moved out so that the file name and callback outlive the erased record.
    Sound sound = std::move(it->second);
    sounds().erase(it);  // before the callback, which may well start the next sound
    traceSound("sound.finish", id, sound);
    if (sound.onFinish) sound.onFinish(id, sound.file);
}

// A copy of the ids, because stop() erases from the map while its caller is still looping.
std::vector<int> soundIds() {
    std::vector<int> ids;
    ids.reserve(sounds().size());
    for (const auto& [id, s] : sounds()) ids.push_back(id);
    return ids;
}

}  // namespace

int AudioPlayer::play2d(const std::string& file, bool loop, float volume) {
    volume = clampVolume(volume);
    // Stays invalid on both failure paths, and the trace below is emitted either way, so failed
    // plays show up with id -1.
    int id = INVALID_AUDIO_ID;
    if (!FileUtils::getInstance().isFileExist(file)) {
        log("AudioPlayer: cannot find \"%s\"", file.c_str());
    } else {
        const int voice = audio::nextVoiceId();
        VoiceParams params;
        params.loop = loop;
        params.volume = volume;
        // The record is added only after the backend accepts the voice, so a refused file leaves
        // nothing to clean up.
        if (audio::backend().startVoice(voice, file, params, [voice] { finished(voice); })) {
            id = voice;
            Sound& s = sounds()[id];
            s.file = file;
            s.loop = loop;
            s.volume = volume;
        }  // else the backend said why
    }
    TraceEvent("sound.play")
        .str("file", file)
        .integer("id", id)
        .flag("loop", loop)
        .num("volume", volume)
        .emit();
    return id;
}

void AudioPlayer::stop(int id) {
    auto it = sounds().find(id);
    if (it == sounds().end()) return;
    traceSound("sound.stop", id, it->second);
    // Erasing first drops the finish callback, so a late finished(id) would find no record. The
    // trace comes before it because it reads the record.
    sounds().erase(it);
    audio::backend().stopVoice(id);
}

void AudioPlayer::stopAll() {
    TraceEvent("sound.stopAll").integer("count", static_cast<int64_t>(sounds().size())).emit();
    for (int id : soundIds()) stop(id);
}

void AudioPlayer::pause(int id) {
    Sound* s = findSound(id);
    // Pausing twice has no effect and is not traced again.
    if (!s || s->paused) return;
    s->paused = true;
    traceSound("sound.pause", id, *s);
    audio::backend().pauseVoice(id);
}

void AudioPlayer::resume(int id) {
    Sound* s = findSound(id);
    if (!s || !s->paused) return;
    s->paused = false;
    traceSound("sound.resume", id, *s);
    audio::backend().resumeVoice(id);
}

std::vector<int> AudioPlayer::pauseAll() {
    TraceEvent("sound.pauseAll").integer("count", static_cast<int64_t>(sounds().size())).emit();
    std::vector<int> paused;
    for (int id : soundIds()) {
        // Skips sounds that were already paused, which keeps them out of the returned list and so
        // paused when the caller resumes those ids.
        if (getState(id) != State::Playing) continue;
        pause(id);
        paused.push_back(id);
    }
    return paused;
}

void AudioPlayer::resumeAll() {
    TraceEvent("sound.resumeAll").integer("count", static_cast<int64_t>(sounds().size())).emit();
    for (int id : soundIds()) resume(id);
}

void AudioPlayer::setFinishCallback(int id, FinishCallback callback) {
    // For a sound that has already ended the callback is discarded, not run late.
    if (Sound* s = findSound(id)) s->onFinish = std::move(callback);
}

AudioPlayer::State AudioPlayer::getState(int id) {
    const Sound* s = findSound(id);
    if (!s) return State::Invalid;
    return s->paused ? State::Paused : State::Playing;
}

void AudioPlayer::setVolume(int id, float volume) {
    Sound* s = findSound(id);
    if (!s) return;
    // The clamped value is what getVolume later returns: 2 is stored as 1, and -0.5 as 0.
    s->volume = clampVolume(volume);
    TraceEvent("sound.volume").integer("id", id).num("volume", s->volume).emit();
    audio::backend().setVoiceVolume(id, s->volume);
}

float AudioPlayer::getVolume(int id) {
    const Sound* s = findSound(id);
    return s ? s->volume : 0.f;
}

bool AudioPlayer::isLoop(int id) {
    const Sound* s = findSound(id);
    return s && s->loop;
}

float AudioPlayer::getCurrentTime(int id) {
    if (!findSound(id)) return TIME_UNKNOWN;
    const double t = audio::backend().getVoiceTime(id);
    // The backend signals an unknown time with a negative number, and any such value becomes
    // TIME_UNKNOWN.
    return t < 0 ? TIME_UNKNOWN : static_cast<float>(t);
}

float AudioPlayer::getDuration(const std::string& file) {
    if (!FileUtils::getInstance().isFileExist(file)) return TIME_UNKNOWN;
    // Needs a backend to read the file, so asking for a length may create one.
    const double d = audio::backend().getDuration(file);
    return d < 0 ? TIME_UNKNOWN : static_cast<float>(d);
}

void AudioPlayer::preload(const std::string& file) {
    TraceEvent("sound.preload").str("file", file).emit();
    if (!FileUtils::getInstance().isFileExist(file))
        log("AudioPlayer: cannot find \"%s\"", file.c_str());
    else
        audio::backend().preload(file);
}

void AudioPlayer::end() {
    // With no sounds, returning here avoids an empty stopAll trace each time audio::shutdown()
    // runs.
    if (sounds().empty()) return;
    stopAll();
    sounds().clear();
}

}  // namespace engine
