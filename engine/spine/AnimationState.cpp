/*
 * Runs each track as linked entries: next_ leads to the queued ones, mixingFrom_ to those still
 * fading out. update() moves the clocks and swaps entries, while apply() poses the skeleton and
 * records lastApplied_, which the next update() reads to start queued entries and end finished
 * ones, so the two are meant to be called in turn. Changes only append to queue_; drain() then
 * calls the listeners and is the one place where an entry goes back to free_ for reuse.
 */
#include "engine/spine/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/spine/Skeleton.h"

namespace engine::spine {

AnimationState::AnimationState(SkeletonData* data) : data_(data) {
    queue_.reserve(16);
    fired_.reserve(16);
}

// Entries still in play are dropped silently: their listeners may belong to objects already gone.
AnimationState::~AnimationState() = default;

// Finds the track by binary search and inserts an empty one if needed, which keeps tracks_ sorted.
// An insertion shifts later slots, so a slot number must not be kept across drain(), where
// listeners may add tracks.
size_t AnimationState::trackSlot(int track) {
    auto it = std::lower_bound(tracks_.begin(), tracks_.end(), track,
                               [](const Track& t, int index) { return t.index < index; });
    if (it == tracks_.end() || it->index != track) it = tracks_.insert(it, Track{track, nullptr});
    return size_t(it - tracks_.begin());
}

TrackEntry* AnimationState::getCurrent(int track) const {
    for (const Track& t : tracks_)
        if (t.index == track) return t.entry;
    return nullptr;
}

void AnimationState::setListener(AnimationStateListener listener) {
    // An empty function is stored as null, which is what drain() tests for. Shared ownership lets
    // a listener replace itself while it is running.
    listener_ = listener ? std::make_shared<const AnimationStateListener>(std::move(listener)) : nullptr;
}

bool AnimationState::setMix(const std::string& from, const std::string& to, float duration) {
    const Animation* a = data_->findAnimation(from);
    const Animation* b = data_->findAnimation(to);
    if (!a || !b) {
        log("Spine: %s: cannot set a mix between \"%s\" and \"%s\": no such animation",
            data_->getFileName().c_str(), from.c_str(), to.c_str());
        return false;
    }
    // The key is an ordered pair: a mix from a to b says nothing about b to a. Setting it again
    // overwrites the old value.
    mixes_[{a, b}] = duration;
    return true;
}

float AnimationState::getMix(const Animation* from, const Animation* to) const {
    auto it = mixes_.find({from, to});
    return it == mixes_.end() ? defaultMix_ : it->second;
}

// Takes a recycled entry if there is one, otherwise grows the pool. pool_ owns every entry for the
// life of the state, so the raw pointers in tracks, links and notifications stay valid. The mix
// duration is fixed here, from the entry that will precede this one.
TrackEntry* AnimationState::newEntry(int track, const Animation* animation, bool loop,
                                     const TrackEntry* last) {
    TrackEntry* e;
    if (free_.empty()) {
        pool_.push_back(std::make_unique<TrackEntry>());
        e = pool_.back().get();
    } else {
        e = free_.back();
        free_.pop_back();
    }
    e->reset();
    e->trackIndex_ = track;
    e->animation_ = animation;
    e->loop_ = loop;
    e->keyHints_.assign(animation ? animation->getTimelines().size() : 0, -1);
    // A single pass ends with its animation, so end listeners hear when it is over; the pose of its last
    // frame stays until something else is applied.
    if (!loop && animation) e->trackEnd_ = animation->getDuration();
    e->mixDuration_ = last ? getMix(last->animation_, animation) : 0;
    return e;
}

// --- changing what plays ----------------------------------------------------------

TrackEntry* AnimationState::setAnimation(int track, const std::string& name, bool loop) {
    const Animation* animation = data_->findAnimation(name);
    if (!animation) {
        log("Spine: %s: no animation \"%s\"", data_->getFileName().c_str(), name.c_str());
        return nullptr;
    }
    return setAnimation(track, animation, loop);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (!animation) return nullptr;
    const size_t slot = trackSlot(track);
    TrackEntry* current = tracks_[slot].entry;
    bool interrupt = true;
    if (current) {
        // The queue hangs off the current entry, so it has to go before that entry is replaced.
        disposeNext(current);
        if (current->lastApplied_ < 0) {
            // Never shown: replace it outright instead of mixing out a pose nobody saw.
            tracks_[slot].entry = current->mixingFrom_;
            current->mixingFrom_ = nullptr;
            queue(EventType::Interrupt, current);
            endAndDispose(current);
            current = tracks_[slot].entry;
            // The entry that is current again was already interrupted when the dropped one took
            // over, so it must not hear it twice.
            interrupt = false;
        }
    }
    TrackEntry* entry = newEntry(track, animation, loop, current);
    setCurrent(slot, entry, interrupt);
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay) {
    const Animation* animation = data_->findAnimation(name);
    if (!animation) {
        log("Spine: %s: no animation \"%s\"", data_->getFileName().c_str(), name.c_str());
        return nullptr;
    }
    return addAnimation(track, animation, loop, delay);
}

TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
    if (!animation) return nullptr;
    const size_t slot = trackSlot(track);
    TrackEntry* last = tracks_[slot].entry;
    if (last)
        while (last->next_) last = last->next_;
    TrackEntry* entry = newEntry(track, animation, loop, last);
    // With nothing to wait for, the entry becomes current at once and its own delay_ holds back
    // its playback in update().
    if (!last) {
        entry->delay_ = std::max(delay, 0.f);
        setCurrent(slot, entry, true);
        drain();
        return entry;
    }
    last->next_ = entry;
    if (delay <= 0) {
        const float duration = last->animation_->getDuration();
        // Turns a delay relative to the end into an absolute track time of the previous entry. For
        // a looping one of duration 2 at track time 5, the current loop ends at 2 * (1 + 2) = 6;
        // with delay 0 and a mix of 0.5 the result is 5.5, so the mix is over when the loop is.
        if (duration > 0) {
            if (last->loop_)
                delay += duration * (1 + std::floor(last->trackTime_ / duration));
            else
                delay += std::max(duration, last->trackTime_);
            delay -= entry->mixDuration_;
        }
    }
    entry->delay_ = std::max(delay, 0.f);
    return entry;
}

void AnimationState::clearTrack(int track) {
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.index == track; });
    if (it == tracks_.end() || !it->entry) return;
    TrackEntry* current = it->entry;
    // The track is emptied before anything is delivered, so listeners already find it without an
    // entry.
    it->entry = nullptr;
    TrackEntry* from = current->mixingFrom_;
    current->mixingFrom_ = nullptr;
    disposeNext(current);
    endAndDispose(current);
    endMixingChain(from);
    drain();
}

void AnimationState::clearTracks() {
    const bool wasDraining = draining_;
    // With draining_ set, the drain() inside each clearTrack() returns at once. Restoring the old
    // value matters when a listener calls this: the outer drain() is then still running and
    // delivers everything.
    draining_ = true;  // one delivery pass for all tracks
    for (const Track& t : std::vector<Track>(tracks_)) clearTrack(t.index);
    draining_ = wasDraining;
    drain();
}

// Makes entry current and queues the old entry's notifications ahead of the new one's start. The
// old entry either stays linked through mixingFrom_, with whatever it was itself mixing from, or
// ends now together with that chain.
void AnimationState::setCurrent(size_t slot, TrackEntry* entry, bool interrupt) {
    TrackEntry* from = tracks_[slot].entry;
    tracks_[slot].entry = entry;
    if (from) {
        if (interrupt) queue(EventType::Interrupt, from);
        // When entry comes from the queue, this link points at entry itself; it is cut so that the
        // old entry no longer leads to the one now playing.
        from->next_ = nullptr;
        if (entry->mixDuration_ > 0) {
            entry->mixingFrom_ = from;
            entry->mixTime_ = 0;
        } else {
            endMixingChain(from);
        }
    }
    queue(EventType::Start, entry);
}

void AnimationState::endAndDispose(TrackEntry* entry) {
    queue(EventType::End, entry);
    // Dispose must be the last notification queued for an entry, because drain() recycles the
    // entry right after delivering it.
    queue(EventType::Dispose, entry);
}

void AnimationState::disposeNext(TrackEntry* entry) {
    TrackEntry* next = entry->next_;
    entry->next_ = nullptr;
    while (next) {
        TrackEntry* after = next->next_;
        next->next_ = nullptr;
        endAndDispose(next);
        next = after;
    }
}

void AnimationState::endMixingChain(TrackEntry* entry) {
    while (entry) {
        TrackEntry* from = entry->mixingFrom_;
        entry->mixingFrom_ = nullptr;
        entry->next_ = nullptr;
        endAndDispose(entry);
        entry = from;
    }
}

// --- time ------------------------------------------------------------------------------

void AnimationState::update(float dt) {
    dt *= timeScale_;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* current = tracks_[i].entry;
        if (!current) continue;
        float currentDelta = dt * current->timeScale_;
        if (current->delay_ > 0) {
            current->delay_ -= currentDelta;
            if (current->delay_ > 0) continue;
            // Only the time left after the delay counts: a delay of 0.1 and a step of 0.25 leave
            // 0.15 to play.
            currentDelta = -current->delay_;
            current->delay_ = 0;
        }
        if (TrackEntry* next = current->next_) {
            // The queued entry starts once the applied time of this one has reached its delay.
            const float nextTime = current->lastApplied_ - next->delay_;
            if (current->lastApplied_ >= 0 && nextTime >= 0) {
                next->delay_ = 0;
                // The new entry gets the overshoot plus this step. With both scales 1,
                // lastApplied_ 1.0, a delay of 0.75 and dt 0.1, it starts at 0.25 + 0.1 = 0.35.
                // Dividing by the old entry's scale turns its track time back into seconds; a
                // scale of 0 is kept out of that division.
                next->trackTime_ +=
                    (current->timeScale_ == 0 ? 0 : nextTime / current->timeScale_ + dt) * next->timeScale_;
                current->trackTime_ += currentDelta;
                setCurrent(i, next, true);
                // The continue below skips updateMixingFrom(), so the mix clocks of the whole
                // chain are advanced here.
                for (TrackEntry* e = next; e->mixingFrom_; e = e->mixingFrom_) e->mixTime_ += dt;
                continue;
            }
        } else if (current->lastApplied_ >= current->trackEnd_ && !current->mixingFrom_) {
            // Reached only with nothing queued or mixing. Testing lastApplied_ rather than
            // trackTime_ means the final pose has been applied before the entry goes.
            tracks_[i].entry = nullptr;
            endAndDispose(current);
            continue;
        }
        if (current->mixingFrom_) updateMixingFrom(current, dt);
        current->trackTime_ += currentDelta;
    }
    drain();
}

// Works from the oldest entry of the chain up to the newest and returns whether everything below
// to has finished mixing.
bool AnimationState::updateMixingFrom(TrackEntry* to, float dt) {
    TrackEntry* from = to->mixingFrom_;
    if (!from) return true;
    const bool finished = updateMixingFrom(from, dt);
    // Done once the incoming entry has been applied at the full mix.
    if (to->mixTime_ > 0 && to->mixTime_ >= to->mixDuration_) {
        // Unlinks only the finished entry; anything it was still mixing from moves up to the
        // incoming one. With a mix of 0.2 and steps of 0.1, mixTime_ reaches 0.2 in one update, is
        // applied at full mix, and the outgoing entry ends in the next update.
        to->mixingFrom_ = from->mixingFrom_;
        from->mixingFrom_ = nullptr;
        endAndDispose(from);
        return finished;
    }
    // The outgoing animation keeps playing at its own speed while it fades.
    from->trackTime_ += dt * from->timeScale_;
    to->mixTime_ += dt;
    return false;
}

// --- posing ------------------------------------------------------------------------------

bool AnimationState::apply(Skeleton& skeleton) {
    bool any = false;
    for (const Track& t : tracks_) any = any || (t.entry && t.entry->delay_ <= 0);
    if (!any) return false;
    // Starting afresh keeps blends with alpha below 1 from building on the previous frame's
    // result.
    skeleton.setToSetupPose();
    for (const Track& t : tracks_) {
        if (t.entry && t.entry->delay_ <= 0) applyEntry(skeleton, t.entry, true);
    }
    drain();
    return true;
}

void AnimationState::applyEntry(Skeleton& skeleton, TrackEntry* entry, bool fireEvents) {
    float alpha = entry->alpha_;
    if (entry->mixingFrom_) {
        // The outgoing pose first, at full strength; the incoming one blends over it.
        applyEntry(skeleton, entry->mixingFrom_, false);
        // At mixTime_ 0.05 of a 0.2 mix, the incoming entry is applied at a quarter of its own
        // alpha.
        if (entry->mixDuration_ > 0) alpha *= std::min(1.f, entry->mixTime_ / entry->mixDuration_);
    }
    const float last = entry->lastApplied_, time = entry->trackTime_;
    // fired_ is shared with the nested call above, so it can only be cleared and filled once that
    // call has returned.
    fired_.clear();
    entry->animation_->apply(skeleton, last, time, entry->loop_, fireEvents ? &fired_ : nullptr, alpha,
                             entry->keyHints_.data());
    queueCompletionsAndEvents(entry, last, time, fireEvents);
    // Stored last, since the span from last to time decides which events and completions belong to
    // this apply.
    entry->lastApplied_ = time;
}

void AnimationState::queueCompletionsAndEvents(TrackEntry* entry, float last, float time, bool fireEvents) {
    const float duration = entry->animation_->getDuration();
    int completions = 0;
    if (entry->loop_) {
        if (duration <= 0)
            completions = time > last ? 1 : 0;
        else {
            // Counted in floating point and clamped before it becomes an int: a tiny duration makes the
            // number of passes too large for any int.
            const double passes =
                std::floor(double(time) / duration) - std::floor(double(std::max(last, 0.f)) / duration);
            // Counts the loop boundaries crossed: with duration 1, going from 0.9 to 2.1 gives 2 -
            // 0 = 2 completions.
            completions = passes > 0 ? int(std::min(passes, 1000.0)) : 0;
        }
    } else if (time >= duration && last < duration) {
        // True in just one apply of a single pass, the one that crosses the end.
        completions = 1;
    }
    // Events of the pass that just ended come before its completion, those of the new pass after it.
    size_t split = fired_.size();
    if (entry->loop_ && completions > 0 && duration > 0) {
        // Events later than the previous position belong to the old pass. With duration 2, last
        // 1.8 and fired events at 1.9 and 0.1, split becomes 1, giving event, completion, event.
        // The -1 lets an event at time 0 count for the first pass.
        const float lastWrapped = last > 0 ? std::fmod(last, duration) : -1;
        split = 0;
        while (split < fired_.size() && fired_[split]->getTime() > lastWrapped) ++split;
    }
    if (!fireEvents) split = 0;
    for (size_t i = 0; i < split; ++i) queue(EventType::Event, entry, fired_[i]);
    // Completions are queued even for an entry that is mixing out, whose keyed events are held
    // back.
    for (int i = 0; i < completions; ++i) queue(EventType::Complete, entry);
    if (fireEvents)
        for (size_t i = split; i < fired_.size(); ++i) queue(EventType::Event, entry, fired_[i]);
}

// --- delivery --------------------------------------------------------------------------------

void AnimationState::drain() {
    // A call made from a listener returns here; what it queued is picked up by the loop already
    // running.
    if (draining_) return;
    draining_ = true;
    // Listeners may queue more while we deliver: walk by index, the vector may grow.
    for (size_t i = 0; i < queue_.size(); ++i) {
        // Copied because a listener may grow the vector and so move its elements.
        const Queued q = queue_[i];
        if (std::shared_ptr<const AnimationStateListener> own = q.entry->listener_)
            (*own)(q.type, q.entry, q.event);
        if (std::shared_ptr<const AnimationStateListener> all = listener_) (*all)(q.type, q.entry, q.event);
        if (q.type == EventType::Dispose) {
            // Both listeners have seen the entry by now, so its fields can be wiped and the object
            // reused by newEntry().
            q.entry->reset();
            free_.push_back(q.entry);
        }
    }
    queue_.clear();
    draining_ = false;
}

}  // namespace engine::spine
