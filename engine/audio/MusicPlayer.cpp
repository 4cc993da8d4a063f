/*
 * Plays one music track and any number of effects through the audio backend, and keeps its own
 * record of what is playing, paused and how loud. Calls update that record and then drive the
 * backend; the backend's end callbacks clear it when a sound runs out by itself. A frame hook,
 * held for the player's lifetime, moves the music's duck a little each frame, so the volume sent
 * out is the set volume times the duck gain. Files are looked up first, and a missing one is
 * logged and not played.
 */
#include "engine/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

MusicPlayer* g_player = nullptr;

float clampVolume(float v) {
    return v >= 0.f ? (v <= 1.f ? v : 1.f) : 0.f;
}  // NaN reads as 0

/// The asset name to hand the backend, or "" with a log line when there is no such asset.
std::string resolve(const char* who, const std::string& file) {
    if (FileUtils::getInstance().isFileExist(file)) return file;
    log("%s: cannot find \"%s\"", who, file.c_str());
    return "";
}

}  // namespace

MusicPlayer* MusicPlayer::getInstance() {
    if (!g_player) g_player = new MusicPlayer();
    return g_player;
}

void MusicPlayer::end() {
    if (!g_player) return;
    TraceEvent("music.end").emit();
    delete g_player;
    g_player = nullptr;
}

// The hook captures this, so the destructor has to remove it before the player goes.
MusicPlayer::MusicPlayer() : frameHook_(Director::addFrameHook([this](float dt) { stepDuck(dt); })) {}

MusicPlayer::~MusicPlayer() {
    Director::removeFrameHook(frameHook_);
    // Nothing may call back into a destroyed player: stopped voices and music never report an end.
    if (musicPlaying_) audio::backend().stopMusic();
    for (const auto& [id, effect] : effects_) audio::backend().stopVoice(id);
    // Comes after the voices are stopped, because the SDL backend will not unload a sound that a
    // voice still plays.
    for (const auto& [file, path] : preloaded_) audio::backend().unload(path);
}

// --- music -----------------------------------------------------------------------------

void MusicPlayer::playBackgroundMusic(const std::string& file, bool loop) {
    const std::string path = resolve("MusicPlayer", file);
    bool ok = false;
    if (!path.empty()) {
        AudioBackend& b = audio::backend();
        // Set before the start, so a track begun in the middle of a duck is lowered from its first
        // sample.
        b.setMusicVolume(heardMusicVolume());
        ok = b.playMusic(path, loop, [this] {
            musicPlaying_ = musicPaused_ = false;
            TraceEvent("music.finish").str("file", musicFile_).emit();
        });
    } else if (musicPlaying_) {
        audio::backend().stopMusic();  // the old music is replaced by silence either way
    }
    // Recorded even when the start failed, so later traces name the file last asked for.
    musicFile_ = file;
    musicPlaying_ = ok;
    musicPaused_ = false;
    TraceEvent("music.play")
        .str("file", file)
        .flag("loop", loop)
        .num("volume", musicVolume_)
        .flag("ok", ok)
        .emit();
}

void MusicPlayer::stopBackgroundMusic() {
    TraceEvent("music.stop").str("file", musicFile_).emit();
    if (!musicPlaying_) return;
    musicPlaying_ = musicPaused_ = false;
    audio::backend().stopMusic();
}

bool MusicPlayer::pauseBackgroundMusic() {
    TraceEvent("music.pause").str("file", musicFile_).emit();
    // A second pause returns false, so a caller can tell whether the pause is its own to resume.
    if (!musicPlaying_ || musicPaused_) return false;
    musicPaused_ = true;
    audio::backend().pauseMusic();
    return true;
}

void MusicPlayer::resumeBackgroundMusic() {
    TraceEvent("music.resume").str("file", musicFile_).emit();
    if (!musicPlaying_ || !musicPaused_) return;
    musicPaused_ = false;
    audio::backend().resumeMusic();
}

bool MusicPlayer::isBackgroundMusicPlaying() const {
    return musicPlaying_ && !musicPaused_;
}

void MusicPlayer::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    TraceEvent("music.volume").num("volume", musicVolume_).emit();
    // With no music playing the value is only stored; playBackgroundMusic applies it at the next
    // start.
    if (musicPlaying_) audio::backend().setMusicVolume(heardMusicVolume());
}

// --- ducking ---------------------------------------------------------------------------

void MusicPlayer::duckUnder(int audioPlayerId) {
    // Only the target changes here; stepDuck does the fading. Passing -1 lets the music come back
    // up.
    if (audioPlayerId == duckVoice_) return;
    duckVoice_ = audioPlayerId;
    TraceEvent("music.duck").integer("voice", audioPlayerId).num("decibels", kDuckDecibels).emit();
}

float MusicPlayer::getDuckGain() const {
    // Decibels to an amplitude factor: 0 gives 1, and -8 gives 10^(-0.4), about 0.4.
    return std::pow(10.f, duckDecibels_ / 20.f);
}

float MusicPlayer::heardMusicVolume() const {
    return musicVolume_ * getDuckGain();
}

void MusicPlayer::stepDuck(float dt) {
    if (Director::getInstance()->isPaused()) return;  // in the background nothing moves
    // The end of the voice is found by polling, so the release starts on the first unpaused frame
    // after it turns Invalid.
    if (duckVoice_ != -1 && AudioPlayer::getState(duckVoice_) == AudioPlayer::State::Invalid) {
        TraceEvent("music.duck").integer("voice", -1).num("decibels", 0).emit();
        duckVoice_ = -1;
    }
    const float target = duckVoice_ != -1 ? kDuckDecibels : 0.f;
    // Exact float comparison works because the max and min below land on target itself.
    if (duckDecibels_ == target) return;
    // Straight lines in decibels: the ear hears those as even fades.
    const float step = -kDuckDecibels * dt / (target < duckDecibels_ ? kDuckAttack : kDuckRelease);
    // step is positive, since kDuckDecibels is negative. With dt = 0.016 the music sinks by 8 *
    // 0.016 / 0.15, about 0.85 dB, and rises by about 0.43 dB. A long frame of 0.5 s would give
    // some 27 dB, which max cuts off at -8.
    duckDecibels_ = target < duckDecibels_ ? std::max(target, duckDecibels_ - step)
                                           : std::min(target, duckDecibels_ + step);
    if (musicPlaying_) audio::backend().setMusicVolume(heardMusicVolume());
}

void MusicPlayer::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    TraceEvent("effects.volume").num("volume", effectsVolume_).emit();
    // Each effect keeps its own gain, so the balance between them survives: gain 0.5 at effects
    // volume 0.4 plays at 0.2.
    for (const auto& [id, effect] : effects_)
        audio::backend().setVoiceVolume(id, effect.gain * effectsVolume_);
}

// --- effects ---------------------------------------------------------------------------

int MusicPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    gain = clampVolume(gain);
    const std::string path = resolve("MusicPlayer", file);
    int id = -1;
    if (!path.empty()) {
        // Drawn before the start because the end callback has to capture it.
        const int voice = audio::nextVoiceId();
        VoiceParams params;
        params.loop = loop;
        params.volume = gain * effectsVolume_;
        params.pan = pan;
        params.pitch = pitch;
        // The entry is added only after startVoice returns. The SDL backend posts ends to the main
        // thread, so effectFinished runs later and finds it; an end reported inside this call
        // would leave a stale entry behind.
        if (audio::backend().startVoice(voice, path, params, [this, voice] { effectFinished(voice); })) {
            id = voice;
            // file is the key unloadEffect matches on, and gain is needed again whenever the
            // effects volume changes.
            effects_[id] = Effect{file, path, gain, false};
        }
    }
    TraceEvent("effect.play")
        .str("file", file)
        .integer("id", id)
        .flag("loop", loop)
        .num("volume", gain * effectsVolume_)
        .num("pitch", pitch)
        .num("pan", pan)
        .emit();
    return id;
}

void MusicPlayer::effectFinished(int id) {
    auto it = effects_.find(id);
    // An effect stopped just before its end arrived is already gone, and no finish is traced for
    // it.
    if (it == effects_.end()) return;
    TraceEvent("effect.finish").str("file", it->second.file).integer("id", id).emit();
    effects_.erase(it);
}

void MusicPlayer::stopEffect(int id) {
    auto it = effects_.find(id);
    if (it == effects_.end()) return;
    TraceEvent("effect.stop").str("file", it->second.file).integer("id", id).emit();
    // Erased after the trace, which still reads the entry, and before the backend call, so that a
    // late end finds nothing.
    effects_.erase(it);
    audio::backend().stopVoice(id);
}

void MusicPlayer::pauseEffect(int id) {
    auto it = effects_.find(id);
    if (it == effects_.end() || it->second.paused) return;
    it->second.paused = true;
    TraceEvent("effect.pause").str("file", it->second.file).integer("id", id).emit();
    audio::backend().pauseVoice(id);
}

void MusicPlayer::resumeEffect(int id) {
    auto it = effects_.find(id);
    if (it == effects_.end() || !it->second.paused) return;
    it->second.paused = false;
    TraceEvent("effect.resume").str("file", it->second.file).integer("id", id).emit();
    audio::backend().resumeVoice(id);
}

void MusicPlayer::stopAllEffects() {
    TraceEvent("effects.stop").integer("count", static_cast<int64_t>(effects_.size())).emit();
    // The ids are copied first because stopEffect erases from effects_, which would invalidate the
    // iterator of a loop over the map.
    std::vector<int> ids;
    for (const auto& [id, effect] : effects_) ids.push_back(id);
    for (int id : ids) stopEffect(id);
}

void MusicPlayer::pauseAllEffects() {
    TraceEvent("effects.pause").integer("count", static_cast<int64_t>(effects_.size())).emit();
    // Looping over the map itself works here: pauseEffect flips a flag and erases nothing.
    for (auto& [id, effect] : effects_) pauseEffect(id);
}

void MusicPlayer::resumeAllEffects() {
    TraceEvent("effects.resume").integer("count", static_cast<int64_t>(effects_.size())).emit();
    for (auto& [id, effect] : effects_) resumeEffect(id);
}

void MusicPlayer::preloadEffect(const std::string& file) {
    TraceEvent("effect.preload").str("file", file).emit();
    const std::string path = resolve("MusicPlayer", file);
    // Remembered only when decoding worked; the destructor unloads what is listed here.
    if (!path.empty() && audio::backend().preload(path)) preloaded_[file] = path;
}

void MusicPlayer::unloadEffect(const std::string& file) {
    TraceEvent("effect.unload").str("file", file).emit();
    std::vector<int> ids;
    for (const auto& [id, effect] : effects_)
        if (effect.file == file) ids.push_back(id);
    // Voices go first, since the SDL backend keeps the decoded data of a path that is still
    // playing.
    for (int id : ids) stopEffect(id);
    // Does not depend on preloaded_, because an effect that was merely played is cached by the SDL
    // backend too. Checking directly instead of through resolve avoids a log line for a missing
    // file.
    if (FileUtils::getInstance().isFileExist(file)) audio::backend().unload(file);
    preloaded_.erase(file);
}

}  // namespace engine
