/*
 * Plays sounds by counting time: voices and music are tracks whose clocks move with the Director's
 * frames, and nothing is heard. The mixer is opened silently and serves to tell how long a file
 * is. advance moves the tracks and posts an end for one that has run out; the posted task then
 * removes it and calls its handler. Stopping a track first leaves such a task with nothing to do.
 */
#include "engine/audio/VirtualAudioBackend.h"

#include <cmath>

#include "engine/audio/MixerDevice.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// Frame times add up in binary fractions; this keeps a 1.0 s file from missing its frame by a rounding.
constexpr double kEndSlack = 1e-7;

}  // namespace

VirtualAudioBackend::VirtualAudioBackend() {
    std::string error;
    // A failure is not fatal: playableDuration then returns -1, so startVoice and playMusic refuse
    // the file.
    if (!audio::openSilentMixer(error))
        log("audio: cannot open a decoder (%s); sounds will not play", error.c_str());
    frameHook_ = Director::addFrameHook([this](float dt) { advance(dt); });
}

VirtualAudioBackend::~VirtualAudioBackend() {
    // The hook captured this, so it must be gone before the object is.
    Director::removeFrameHook(frameHook_);
    audio::closeMixer();
}

bool VirtualAudioBackend::startVoice(int id, const std::string& path, const VoiceParams& params,
                                     std::function<void()> onEnd) {
    // Judged like the device backend, which decodes an effect whole.
    const double seconds = audio::playableDuration(path, true);
    if (seconds < 0) return false;
    Track& t = voices_[id];
    t = Track{};
    t.duration = seconds;
    t.loop = params.loop;
    t.volume = params.volume;
    t.path = path;
    t.onEnd = std::move(onEnd);
    return true;
}

void VirtualAudioBackend::stopVoice(int id) {
    voices_.erase(id);
}

void VirtualAudioBackend::pauseVoice(int id) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = true;
}

void VirtualAudioBackend::resumeVoice(int id) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = false;
}

void VirtualAudioBackend::setVoiceVolume(int id, float volume) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.volume = volume;
}

double VirtualAudioBackend::getVoiceTime(int id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return -1;
    const Track& t = it->second;
    // A loop's clock runs on and is wrapped here: 5 s into a 2 s file reads 1 s. A zero length has
    // no remainder to take, and a one-shot is capped because its last frame may overshoot.
    if (t.loop && t.duration > 0) return std::fmod(t.time, t.duration);
    return std::min(t.time, t.duration);
}

bool VirtualAudioBackend::preload(const std::string& path) {
    // No decoded data is kept; what remains is the cached duration.
    return audio::playableDuration(path, true) >= 0;
}

double VirtualAudioBackend::getDuration(const std::string& path) {
    return audio::playableDuration(path, false);
}

bool VirtualAudioBackend::playMusic(const std::string& path, bool loop, std::function<void()> onEnd) {
    stopMusic();
    const double seconds = audio::playableDuration(path, false);
    if (seconds < 0) return false;
    music_ = Track{};
    music_.duration = seconds;
    music_.loop = loop;
    music_.path = path;
    music_.onEnd = std::move(onEnd);
    hasMusic_ = true;
    return true;
}

void VirtualAudioBackend::stopMusic() {
    hasMusic_ = false;
    music_ = Track{};
    ++musicToken_;  // an end already on its way belongs to the old music
}

void VirtualAudioBackend::pauseMusic() {
    music_.paused = true;
}
void VirtualAudioBackend::resumeMusic() {
    music_.paused = false;
}

std::vector<VirtualAudioBackend::Audible> VirtualAudioBackend::audibleSounds() const {
    std::vector<Audible> sounds;
    // An ending track is silent although it stays listed until its posted end runs.
    auto heard = [](const Track& t, float volume) { return !t.paused && !t.ending && volume > 0; };
    for (const auto& [id, track] : voices_)
        if (heard(track, track.volume)) sounds.push_back({id, track.path});
    if (hasMusic_ && heard(music_, musicVolume_)) sounds.push_back({0, music_.path});
    return sounds;
}

std::vector<int> VirtualAudioBackend::voiceIds() const {
    std::vector<int> ids;
    for (const auto& [id, track] : voices_) ids.push_back(id);
    return ids;
}

// True just once per track, in the step that reaches the end, because ending then blocks further
// steps. With the slack, a 1 s file at 0.99999999 s counts as done.
bool VirtualAudioBackend::advanceTrack(Track& t, double dt) {
    if (t.paused || t.ending) return false;
    t.time += dt;
    if (t.loop || t.time + kEndSlack < t.duration) return false;
    t.ending = true;
    return true;
}

void VirtualAudioBackend::advance(double dt) {
    // Ends are posted, not called here, since a handler may start or stop voices and so change the
    // map being walked.
    for (auto& [id, track] : voices_) {
        if (advanceTrack(track, dt)) postVoiceEnd(id);
    }
    if (hasMusic_ && advanceTrack(music_, dt)) postMusicEnd(musicToken_);
}

// Ends are delivered like the device backend's: posted, so they arrive at the start of the next frame.
void VirtualAudioBackend::postVoiceEnd(int id) {
    // The task can outlive the backend, so it tests the weak pointer before touching this.
    MainThread::post([this, alive = std::weak_ptr<bool>(alive_), id] {
        if (alive.expired()) return;
        auto it = voices_.find(id);
        if (it == voices_.end()) return;  // stopped meanwhile
        std::function<void()> onEnd = std::move(it->second.onEnd);
        voices_.erase(it);
        if (onEnd) onEnd();
    });
}

void VirtualAudioBackend::postMusicEnd(int token) {
    MainThread::post([this, alive = std::weak_ptr<bool>(alive_), token] {
        if (alive.expired() || token != musicToken_ || !hasMusic_) return;
        // Taken out first, because stopMusic resets the track and its handler with it.
        std::function<void()> onEnd = std::move(music_.onEnd);
        stopMusic();
        if (onEnd) onEnd();
    });
}

}  // namespace engine
