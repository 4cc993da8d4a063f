#pragma once
// The background-music player with its effects channel: one music stream with
// its own volume, and short effects sharing the effects volume. Effects have
// ids but no finish callbacks (the audio player is for sounds that must be
// watched). end() shuts the player down; the next getInstance() creates it
// afresh with both volumes at 1.0.
//
// Every call is traced ("music.play", "music.stop", "music.pause",
// "music.resume", "music.volume", "effects.volume", "effect.play", ...).
// Main thread only.
//
// Ducking: while a voice of the audio player that duckUnder() named plays
// (a narration over the music), the music is lowered by kDuckDecibels; once
// that voice has ended or was stopped it comes back over kDuckRelease
// seconds. The duck multiplies the music volume the sound switch sets; it is
// not part of it ("music.volume" stays what was set, "music.duck" is traced).

#include <map>
#include <string>

namespace engine {

class MusicPlayer {
public:
    /// The player, created on first use.
    static MusicPlayer* getInstance();
    /// Stops the music and every effect, forgets preloaded effects and destroys the player.
    static void end();

    /// Replaces the music with file (resolved through FileUtils), from its start, at the music volume.
    void playBackgroundMusic(const std::string& file, bool loop = false);
    /// Stops the music.
    void stopBackgroundMusic();
    /// Holds the music where it is; true when it was playing (and is paused now by this call).
    bool pauseBackgroundMusic();
    /// Goes on with paused music.
    void resumeBackgroundMusic();
    /// True while music plays and is not paused.
    bool isBackgroundMusicPlaying() const;
    /// The music volume, 0..1.
    float getBackgroundMusicVolume() const { return musicVolume_; }
    /// 0..1; applies to the music now and to later music.
    void setBackgroundMusicVolume(float volume);
    /// The effects volume, 0..1.
    float getEffectsVolume() const { return effectsVolume_; }
    /// 0..1; scales every effect, those playing included.
    void setEffectsVolume(float volume);

    /// How far the music goes down under a voice, how fast, and how fast it comes back.
    static constexpr float kDuckDecibels = -8.f;
    static constexpr float kDuckAttack = 0.15f;
    static constexpr float kDuckRelease = 0.3f;
    /// Lowers the music while the audio player's voice id plays; a later call moves the duck to its voice.
    void duckUnder(int audioPlayerId);
    /// What the music volume is multiplied by now: 1 when not lowered, down to 10^(kDuckDecibels / 20).
    float getDuckGain() const;

    /// Plays an effect at gain × the effects volume; its id, or -1 (with a log line) when it cannot play.
    /// pitch is accepted and traced but does not change the speed; pan runs from -1 (left) to 1 (right).
    int playEffect(const std::string& file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                   float gain = 1.f);
    /// Stops one effect (unknown ids are ignored).
    void stopEffect(int id);
    /// Holds one effect where it is.
    void pauseEffect(int id);
    /// Goes on with a paused effect.
    void resumeEffect(int id);
    /// Stops every effect.
    void stopAllEffects();
    /// Holds every effect.
    void pauseAllEffects();
    /// Goes on with every paused effect.
    void resumeAllEffects();
    /// Decodes an effect ahead of its first play.
    void preloadEffect(const std::string& file);
    /// Stops the effect's voices and forgets its decoded data.
    void unloadEffect(const std::string& file);

    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

private:
    struct Effect {
        std::string file;
        std::string path;
        float gain = 1.f;
        bool paused = false;
    };

    MusicPlayer();
    ~MusicPlayer();
    void effectFinished(int id);
    /// Moves the duck on by dt towards where its voice wants it, and gives the music its volume.
    void stepDuck(float dt);
    /// The music's volume as the backend plays it: the volume set, lowered by the duck.
    float heardMusicVolume() const;

    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;
    std::string musicFile_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    std::map<int, Effect> effects_;
    int duckVoice_ = -1;     // the audio player's voice the music is lowered under, -1 for none
    float duckDecibels_ = 0;  // how far down the music is now, kDuckDecibels .. 0
    int frameHook_ = -1;
    std::map<std::string, std::string> preloaded_;  // file -> resolved path
};

}  // namespace engine
