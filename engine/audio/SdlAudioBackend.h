#pragma once
// The audio backend on a real device through SDL2_mixer: one mixer channel
// per voice, decoded chunks cached per file, the music as a Mix_Music stream.
//
// SDL_mixer reports ends on its audio thread; those reports only post to the
// main thread, where the voice's end handler runs. A stopped voice is
// disowned before it is halted, so its halt is never taken for an end.

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    /// Opens the default audio device; null with a reason in error when none opens.
    static std::unique_ptr<SdlAudioBackend> create(std::string& error);
    ~SdlAudioBackend() override;

    const char* getName() const override { return "sdl"; }
    bool startVoice(int id, const std::string& path, const VoiceParams& params,
                    std::function<void()> onEnd) override;
    void stopVoice(int id) override;
    void pauseVoice(int id) override;
    void resumeVoice(int id) override;
    void setVoiceVolume(int id, float volume) override;
    double getVoiceTime(int id) const override;
    bool preload(const std::string& path) override;
    void unload(const std::string& path) override;
    double getDuration(const std::string& path) override;
    Decoded getDecoded() const override;
    Decoded releaseUnused() override;
    bool playMusic(const std::string& path, bool loop, std::function<void()> onEnd) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;

private:
    struct Voice {
        int channel = -1;
        std::string path;
        bool loop = false;
        double duration = 0;
        uint64_t startedMs = 0;
        uint64_t pausedAtMs = 0;
        uint64_t pausedTotalMs = 0;
        bool paused = false;
        std::function<void()> onEnd;
    };

    SdlAudioBackend();
    Mix_Chunk* chunkFor(const std::string& path);
    int freeChannel();
    void voiceEnded(int id);
    void musicEnded(int token);
    static void SDLCALL onChannelFinished(int channel);
    static void SDLCALL onMusicFinished();

    std::map<int, Voice> voices_;
    struct Chunk {
        Mix_Chunk* chunk;
        uint32_t asked;  // the director's cache-use mark when it was last played or preloaded
    };
    /// Frees the decoded sounds no voice plays that were last asked for before mark.
    void dropChunksBefore(uint32_t mark);

    std::map<std::string, Chunk> chunks_;
    int channels_ = 0;
    Mix_Music* music_ = nullptr;
    std::function<void()> musicOnEnd_;
    int musicToken_ = 0;
};

}  // namespace engine
