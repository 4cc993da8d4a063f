#pragma once
// The audio player: plays a file once or in a loop and hands back an id with
// which the sound is stopped, paused, resumed or watched. When a sound ends by
// itself its finish callback runs on the main thread; stopping a sound never
// calls it. Files are named as assets and resolved through FileUtils.
//
// Every call is traced ("sound.play", "sound.stop", "sound.pause",
// "sound.resume", "sound.finish", ...). Main thread only.
//
//   int id = AudioPlayer::play2d("sound/narr/sketch.mp3");
//   AudioPlayer::setFinishCallback(id, [](int id, const std::string& file) { ... });

#include <functional>
#include <string>
#include <vector>

namespace engine {

class AudioPlayer {
public:
    /// What play2d returns when the file cannot be played.
    static constexpr int INVALID_AUDIO_ID = -1;
    /// What the time queries return when they do not know.
    static constexpr float TIME_UNKNOWN = -1.f;

    enum class State { Invalid, Playing, Paused };
    using FinishCallback = std::function<void(int id, const std::string& file)>;

    /// Starts file at volume (0..1); its id, or INVALID_AUDIO_ID (with a log line) when the file is missing
    /// or cannot be decoded.
    static int play2d(const std::string& file, bool loop = false, float volume = 1.0f);
    /// Stops a sound for good; its finish callback is dropped. Unknown ids are ignored.
    static void stop(int id);
    /// Stops every sound; no finish callback runs.
    static void stopAll();
    /// Holds a playing sound where it is; paused time does not count toward its end.
    static void pause(int id);
    /// Goes on with a paused sound.
    static void resume(int id);
    /// Pauses every playing sound; returns the ids it paused (not those paused already), so that exactly
    /// these can be resumed later.
    static std::vector<int> pauseAll();
    /// Resumes every paused sound (however it was paused).
    static void resumeAll();
    /// Runs callback(id, file) on the main thread when the sound ends by itself (never for a loop).
    static void setFinishCallback(int id, FinishCallback callback);
    /// Playing or Paused while the sound exists; Invalid once it ended or was stopped, or for unknown ids.
    static State getState(int id);
    /// Changes a playing sound's volume (0..1).
    static void setVolume(int id, float volume);
    /// Volume of a sound, or 0 for unknown ids.
    static float getVolume(int id);
    /// True for a sound started looping (false for unknown ids).
    static bool isLoop(int id);
    /// Seconds played of a sound, or TIME_UNKNOWN.
    static float getCurrentTime(int id);
    /// Length of a file in seconds, or TIME_UNKNOWN when it is missing or cannot be decoded.
    static float getDuration(const std::string& file);
    /// Decodes a file ahead of its first play.
    static void preload(const std::string& file);
    /// Stops everything and forgets every sound and callback (shutdown and tests).
    static void end();
};

}  // namespace engine
