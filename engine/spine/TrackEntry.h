#pragma once
// One animation playing (or queued) on a track of an AnimationState: its
// timing, looping, mixing and its own listener. Entries are pooled by the
// state: a pointer stays valid until the entry's dispose event has been
// delivered, after which the state may reuse it.

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace engine::spine {

class Animation;
class Event;
class TrackEntry;

enum class EventType { Start, Interrupt, End, Dispose, Complete, Event };

/// Receives the state's notifications; event is set only for EventType::Event.
using AnimationStateListener = std::function<void(EventType type, TrackEntry* entry, const Event* event)>;

class TrackEntry {
public:
    int getTrackIndex() const { return trackIndex_; }
    const Animation* getAnimation() const { return animation_; }
    bool getLoop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }

    /// Seconds (of the previous entry's track time, for queued entries) before this entry starts.
    float getDelay() const { return delay_; }
    void setDelay(float delay) { delay_ = delay; }
    /// Seconds this entry has played, scaled by its time scale.
    float getTrackTime() const { return trackTime_; }
    void setTrackTime(float t) { trackTime_ = t; }
    /// Track time after which the entry ends by itself (default: never).
    float getTrackEnd() const { return trackEnd_; }
    void setTrackEnd(float t) { trackEnd_ = t; }
    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }
    /// How much of this entry's pose is applied over the tracks below (0..1).
    float getAlpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    /// Seconds over which the previous entry on the track mixes out.
    float getMixDuration() const { return mixDuration_; }
    void setMixDuration(float d) { mixDuration_ = d; }
    float getMixTime() const { return mixTime_; }

    /// The animation's time at the current track time (wrapped when looping, else held at the end).
    float getAnimationTime() const;
    /// Whether at least one full pass of the animation has played.
    bool isComplete() const;
    /// The entry queued to follow this one, or null.
    TrackEntry* getNext() const { return next_; }
    /// The entry this one is mixing out, or null.
    TrackEntry* getMixingFrom() const { return mixingFrom_; }

    /// A listener for this entry alone, called before the state's listener.
    void setListener(AnimationStateListener listener);

private:
    friend class AnimationState;
    void reset();

    int trackIndex_ = 0;
    const Animation* animation_ = nullptr;
    bool loop_ = false;
    float delay_ = 0;
    float trackTime_ = 0;
    float lastApplied_ = -1;  // track time at the last apply; < 0 = never applied
    float trackEnd_ = std::numeric_limits<float>::max();
    float timeScale_ = 1;
    float alpha_ = 1;
    float mixDuration_ = 0;
    float mixTime_ = 0;
    TrackEntry* next_ = nullptr;
    TrackEntry* mixingFrom_ = nullptr;
    std::shared_ptr<const AnimationStateListener> listener_;
    // The key each timeline of the animation found at the last apply (-1: none yet), so the next search
    // starts there. Sized when the entry is set; a pooled entry keeps the storage.
    std::vector<int> keyHints_;
};

}  // namespace engine::spine
