#pragma once
// Plays animations on numbered tracks over a skeleton. Each track has a
// current entry and a queue; higher tracks are applied over lower ones and
// override only what they key. Time advances only through update(dt), so a
// virtual clock drives it exactly.
//
// Notifications (start, interrupt, end, dispose, complete, event) are queued
// while the state changes and delivered afterwards: at the end of update(),
// apply(), setAnimation(), addAnimation() and clearTrack(s). A listener may
// call any of these again; what it causes is delivered in the same pass.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/TrackEntry.h"

namespace engine::spine {

class Skeleton;

class AnimationState {
public:
    /// A state with no tracks for animations of data (retained).
    explicit AnimationState(SkeletonData* data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Advances every track by dt seconds (times the state's and each entry's time scale), starting queued
    /// entries whose time has come (with the time left over) and ending entries past their track end.
    void update(float dt);
    /// Poses the skeleton: from the setup pose, tracks applied in ascending order. Fires the keyed events
    /// and completions since the last apply. With no entry on any track the pose is left as it is.
    /// Returns whether anything was applied. World transforms are the caller's to update.
    bool apply(Skeleton& skeleton);

    /// Plays an animation now, discarding the track's queue; the current entry is interrupted and mixes
    /// out (ends at once with a mix of 0). Null and a log line when the animation does not exist.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
    /// Queues an animation after the track's last entry; delay > 0 starts it when the previous entry's
    /// track time reaches delay, delay <= 0 at the previous entry's end (a looping one: the end of its
    /// current loop) plus delay. On an empty track it plays like setAnimation after delay.
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay);
    TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
    /// Removes the track's current, mixing and queued entries (each gets end); the pose stays as it is.
    void clearTrack(int track);
    /// clearTrack() on every track.
    void clearTracks();
    /// The track's current entry, or null.
    TrackEntry* getCurrent(int track) const;
    /// Calls fn(entry) for each track's current entry, lowest track first.
    template <class Fn>
    void forEachCurrent(Fn&& fn) const {
        for (const Track& t : tracks_)
            if (t.entry) fn(t.entry);
    }

    /// The listener every entry's notifications go to (after the entry's own listener).
    void setListener(AnimationStateListener listener);
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    /// Mix duration from one animation to another (both by name; false if either is unknown).
    bool setMix(const std::string& from, const std::string& to, float duration);
    /// Mix duration for pairs without their own (0 unless set).
    void setDefaultMix(float duration) { defaultMix_ = duration; }
    float getMix(const Animation* from, const Animation* to) const;

    SkeletonData& getData() const { return *data_; }

private:
    struct Track {
        int index;
        TrackEntry* entry;
    };
    struct Queued {
        EventType type;
        TrackEntry* entry;
        const Event* event;
    };

    size_t trackSlot(int track);
    TrackEntry* newEntry(int track, const Animation* animation, bool loop, const TrackEntry* last);
    void setCurrent(size_t slot, TrackEntry* entry, bool interrupt);
    bool updateMixingFrom(TrackEntry* to, float dt);
    void applyEntry(Skeleton& skeleton, TrackEntry* entry, bool fireEvents);
    void queueCompletionsAndEvents(TrackEntry* entry, float last, float time, bool fireEvents);
    void endAndDispose(TrackEntry* entry);
    void disposeNext(TrackEntry* entry);
    void endMixingChain(TrackEntry* entry);
    void queue(EventType type, TrackEntry* entry, const Event* event = nullptr) {
        queue_.push_back({type, entry, event});
    }
    void drain();

    RefPtr<SkeletonData> data_;
    std::vector<Track> tracks_;  // sorted by index
    std::vector<Queued> queue_;
    std::vector<const Event*> fired_;
    std::vector<std::unique_ptr<TrackEntry>> pool_;
    std::vector<TrackEntry*> free_;
    std::shared_ptr<const AnimationStateListener> listener_;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
    float defaultMix_ = 0;
    float timeScale_ = 1;
    bool draining_ = false;
};

}  // namespace engine::spine
