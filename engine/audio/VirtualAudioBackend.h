#pragma once
// The audio backend of tests and automation: it plays nothing, but knows each
// file's real length (decoded once through SDL2_mixer on the silent dummy
// driver) and ends every voice and the music after that much frame time.
//
// Time comes from the director's frame hook, so a run on the virtual clock is
// exact: a voice advances by each frame's dt while it is not paused. The
// director's own pause does not hold voices; players pause them explicitly.
// A voice started during a frame counts that frame's dt as well.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class VirtualAudioBackend : public AudioBackend {
public:
    VirtualAudioBackend();
    ~VirtualAudioBackend() override;

    const char* getName() const override { return "virtual"; }
    bool startVoice(int id, const std::string& path, const VoiceParams& params,
                    std::function<void()> onEnd) override;
    void stopVoice(int id) override;
    void pauseVoice(int id) override;
    void resumeVoice(int id) override;
    void setVoiceVolume(int id, float volume) override;
    double getVoiceTime(int id) const override;
    bool preload(const std::string& path) override;
    void unload(const std::string& path) override {}
    double getDuration(const std::string& path) override;
    bool playMusic(const std::string& path, bool loop, std::function<void()> onEnd) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override { musicVolume_ = volume; }
    /// The music's volume as the player last set it.
    float getMusicVolume() const { return musicVolume_; }

    /// A sound that would be heard now: a voice or the music playing (not paused, not ended) above volume 0.
    struct Audible {
        int voice;  ///< the voice id, or 0 for the music
        std::string path;
    };
    std::vector<Audible> audibleSounds() const;
    /// Ids of every voice started and not yet ended or stopped, playing or paused.
    std::vector<int> voiceIds() const;

    /// Advances every playing voice and the music by dt seconds (the frame hook calls it).
    void advance(double dt);

private:
    struct Track {
        double duration = 0;
        double time = 0;
        bool loop = false;
        bool paused = false;
        bool ending = false;  // reached its end; the end is on its way to the main thread
        float volume = 1;
        std::string path;
        std::function<void()> onEnd;
    };
    bool advanceTrack(Track& track, double dt);
    void postVoiceEnd(int id);
    void postMusicEnd(int token);

    std::map<int, Track> voices_;
    Track music_;
    bool hasMusic_ = false;
    float musicVolume_ = 1;
    int musicToken_ = 0;
    int frameHook_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
