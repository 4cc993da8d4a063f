#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/assets/AssetStream.h"
#include "engine/audio/MixerDevice.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// Channels grow by doubling, 32, 64, 128, 256; the upper bound also sizes the owner table, so a
// channel number must stay below it.
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

// Which voice owns each channel, and which music token owns the stream; read by SDL_mixer's audio
// thread, so plain atomics. 0 means nobody: a halt or end there is no one's end.
std::atomic<int> g_channelOwner[kMaxChannels];
std::atomic<int> g_musicOwner{0};
// The live backend, touched only on the main thread (posted tasks check it before use).
SdlAudioBackend* g_instance = nullptr;

// MIX_MAX_VOLUME is 128, so 0.5 becomes 64.
int toMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::create(std::string& error) {
    // The owner table and SDL_mixer's callbacks are process-wide, so two backends would take each
    // other's ends.
    if (g_instance) {
        error = "a device backend is already open";
        return nullptr;
    }
    if (!audio::openMixerDevice(error)) return nullptr;
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
}

SdlAudioBackend::SdlAudioBackend() {
    g_instance = this;
    for (auto& owner : g_channelOwner) owner.store(0);
    g_musicOwner.store(0);
    channels_ = Mix_AllocateChannels(kFirstChannels);
    Mix_ChannelFinished(&SdlAudioBackend::onChannelFinished);
    Mix_HookMusicFinished(&SdlAudioBackend::onMusicFinished);
    // Decoded sounds go with the other cached data nothing uses any more (the backend may come and go;
    // the handler, registered once, finds the one there is).
    static const bool registered = [] {
        Director::addPurgeHandler([] {}, [](uint32_t mark) {
            if (g_instance) g_instance->dropChunksBefore(mark);
        });
        return true;
    }();
    (void)registered;
}

void SdlAudioBackend::dropChunksBefore(uint32_t mark) {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        const bool playing = std::any_of(voices_.begin(), voices_.end(),
                                         [&](const auto& voice) { return voice.second.path == it->first; });
        if (playing || it->second.asked >= mark) {
            ++it;
            continue;
        }
        Mix_FreeChunk(it->second.chunk);
        it = chunks_.erase(it);
    }
}

SdlAudioBackend::~SdlAudioBackend() {
    for (auto& owner : g_channelOwner) owner.store(0);
    g_musicOwner.store(0);
    Mix_HaltChannel(-1);
    if (music_) Mix_FreeMusic(music_);
    Mix_ChannelFinished(nullptr);
    Mix_HookMusicFinished(nullptr);
    for (auto& [path, entry] : chunks_) Mix_FreeChunk(entry.chunk);
    audio::closeMixer();
    g_instance = nullptr;
}

// --- SDL_mixer's audio thread ----------------------------------------------------

void SDLCALL SdlAudioBackend::onChannelFinished(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    // The exchange lets just one side win: either this callback reports the end or stopVoice has
    // disowned the channel.
    const int id = g_channelOwner[channel].exchange(0);
    if (id <= 0) return;  // stopped on purpose
    MainThread::post([id] {
        if (g_instance) g_instance->voiceEnded(id);
    });
}

void SDLCALL SdlAudioBackend::onMusicFinished() {
    const int token = g_musicOwner.exchange(0);
    if (token <= 0) return;
    MainThread::post([token] {
        if (g_instance) g_instance->musicEnded(token);
    });
}

// --- main thread -------------------------------------------------------------------

void SdlAudioBackend::voiceEnded(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Moved out and erased before it runs, so the handler finds the voice gone and may start or
    // stop others.
    std::function<void()> onEnd = std::move(it->second.onEnd);
    voices_.erase(it);
    if (onEnd) onEnd();
}

void SdlAudioBackend::musicEnded(int token) {
    // If playMusic is the first call, its music runs under token 2, since stopMusic and playMusic
    // each add one; replacing it moves on to 4, so a late end of 2 is ignored.
    if (token != musicToken_ || !music_) return;
    std::function<void()> onEnd = std::move(musicOnEnd_);
    Mix_FreeMusic(music_);
    music_ = nullptr;
    if (onEnd) onEnd();
}

Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) {
        it->second.asked = Director::cacheUseMark();
        return it->second.chunk;
    }
    // Held while it is judged, so the check and the decoder read the same bytes once.
    const AssetData data = FileUtils::getInstance().getAssetData(path);
    // The header is checked and the decoded size bounded before the mixer decodes the whole file.
    if (audio::playableDuration(path, true) < 0) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(openAssetStream(data), 1);
    if (!chunk) {
        log("audio: cannot decode \"%s\" (%s)", path.c_str(), Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(path, Chunk{chunk, Director::cacheUseMark()});
    return chunk;
}

int SdlAudioBackend::freeChannel() {
    for (int ch = 0; ch < channels_; ++ch) {
        // Both must hold: the owner mark is cleared and the mixer has finished with the channel.
        if (g_channelOwner[ch].load() == 0 && !Mix_Playing(ch)) return ch;
    }
    if (channels_ >= kMaxChannels) return -1;
    const int first = channels_;
    channels_ = Mix_AllocateChannels(std::min(kMaxChannels, channels_ * 2));
    // With 32 busy channels the mixer grows to 64 and channel 32 is returned.
    return channels_ > first ? first : -1;
}

bool SdlAudioBackend::startVoice(int id, const std::string& path, const VoiceParams& params,
                                 std::function<void()> onEnd) {
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return false;
    const int ch = freeChannel();
    if (ch < 0) {
        log("audio: all %d channels are busy; \"%s\" is not played", channels_, path.c_str());
        return false;
    }
    Mix_Volume(ch, toMixVolume(params.volume));
    const float pan = std::clamp(params.pan, -1.f, 1.f);
    // The side panned away from is turned down and the other stays full: pan 0.5 gives left 128
    // and right 255, pan 0 gives 255 for both.
    Mix_SetPanning(ch, static_cast<Uint8>(std::lround(255 * std::min(1.f, 1.f - pan))),
                   static_cast<Uint8>(std::lround(255 * std::min(1.f, 1.f + pan))));
    // Owned before it starts: a very short chunk may end before Mix_PlayChannel returns.
    g_channelOwner[ch].store(id);
    if (Mix_PlayChannel(ch, chunk, params.loop ? -1 : 0) < 0) {
        g_channelOwner[ch].store(0);
        log("audio: cannot play \"%s\" (%s)", path.c_str(), Mix_GetError());
        return false;
    }
    // An end posted in the meantime waits for the main thread, so it still finds this record.
    Voice& v = voices_[id];
    v.channel = ch;
    v.path = path;
    v.loop = params.loop;
    v.duration = getDuration(path);
    v.startedMs = SDL_GetTicks64();
    v.onEnd = std::move(onEnd);
    return true;
}

void SdlAudioBackend::stopVoice(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    const int ch = it->second.channel;
    voices_.erase(it);
    // The compare guards against reuse: if voice 7 ended and its channel already went to voice 9,
    // stopping 7 leaves 9 playing.
    int expected = id;
    // Disown first, so the halt below does not report an end; if the channel just ended by itself,
    // its end is already posted and finds no voice.
    if (g_channelOwner[ch].compare_exchange_strong(expected, 0)) Mix_HaltChannel(ch);
}

void SdlAudioBackend::pauseVoice(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.paused) return;
    it->second.paused = true;
    it->second.pausedAtMs = SDL_GetTicks64();
    Mix_Pause(it->second.channel);
}

void SdlAudioBackend::resumeVoice(int id) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.paused) return;
    it->second.paused = false;
    it->second.pausedTotalMs += SDL_GetTicks64() - it->second.pausedAtMs;
    Mix_Resume(it->second.channel);
}

void SdlAudioBackend::setVoiceVolume(int id, float volume) {
    if (auto it = voices_.find(id); it != voices_.end()) Mix_Volume(it->second.channel, toMixVolume(volume));
}

double SdlAudioBackend::getVoiceTime(int id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return -1;
    const Voice& v = it->second;
    // A paused voice is measured at the moment it was paused, so its time stands still. Earlier
    // pauses are taken out: started at 1000 ms, paused for 500, now 4000 gives 2.5 s. For a 2 s
    // file that reads 0.5 when looping and 2 otherwise.
    const uint64_t now = v.paused ? v.pausedAtMs : SDL_GetTicks64();
    const double played = double(now - v.startedMs - v.pausedTotalMs) / 1000.0;
    if (v.duration <= 0) return played;
    return v.loop ? std::fmod(played, v.duration) : std::min(played, v.duration);
}

bool SdlAudioBackend::preload(const std::string& path) {
    return chunkFor(path) != nullptr;
}

void SdlAudioBackend::unload(const std::string& path) {
    auto it = chunks_.find(path);
    if (it == chunks_.end()) return;
    for (const auto& [id, v] : voices_) {
        if (v.path == path) return;  // still playing; freed with the backend
    }
    Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
}

AudioBackend::Decoded SdlAudioBackend::getDecoded() const {
    Decoded d;
    for (const auto& [path, entry] : chunks_) ++d.sounds, d.bytes += entry.chunk->alen;
    return d;
}

AudioBackend::Decoded SdlAudioBackend::releaseUnused() {
    const Decoded before = getDecoded();
    dropChunksBefore(UINT32_MAX);  // all that no voice plays, however lately asked for
    const Decoded after = getDecoded();
    return {before.sounds - after.sounds, before.bytes - after.bytes};
}

double SdlAudioBackend::getDuration(const std::string& path) {
    std::string error;
    return audio::mixerDuration(path, &error);
}

bool SdlAudioBackend::playMusic(const std::string& path, bool loop, std::function<void()> onEnd) {
    stopMusic();
    const AssetData data = FileUtils::getInstance().getAssetData(path);
    if (audio::playableDuration(path, false) < 0) return false;
    // The stream holds the bytes while the music plays; the mixer closes it with the music.
    music_ = Mix_LoadMUS_RW(openAssetStream(data), 1);
    if (!music_) {
        log("audio: cannot decode \"%s\" (%s)", path.c_str(), Mix_GetError());
        return false;
    }
    g_musicOwner.store(++musicToken_);
    if (Mix_PlayMusic(music_, loop ? -1 : 0) != 0) {
        g_musicOwner.store(0);
        log("audio: cannot play \"%s\" (%s)", path.c_str(), Mix_GetError());
        Mix_FreeMusic(music_);
        music_ = nullptr;
        return false;
    }
    musicOnEnd_ = std::move(onEnd);
    return true;
}

void SdlAudioBackend::stopMusic() {
    // Clearing the owner keeps the halt from posting an end, and the new token voids an end that
    // was posted earlier.
    g_musicOwner.store(0);
    ++musicToken_;
    musicOnEnd_ = nullptr;
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
}

void SdlAudioBackend::pauseMusic() {
    Mix_PauseMusic();
}
void SdlAudioBackend::resumeMusic() {
    Mix_ResumeMusic();
}
void SdlAudioBackend::setMusicVolume(float volume) {
    Mix_VolumeMusic(toMixVolume(volume));
}

}  // namespace engine
