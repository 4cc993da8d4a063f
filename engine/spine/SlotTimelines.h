#pragma once
// Timelines that key a slot: its colour, its two-colour tint and which
// attachment it shows.

#include <string>

#include "engine/spine/Attachment.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {

/// Keys r, g, b, a (0..1) that replace the slot colour, or only its r, g, b, or only its alpha.
class ColorTimeline : public CurveTimeline {
public:
    enum class Keys { Rgba, Rgb, Alpha };
    explicit ColorTimeline(int slot, Keys keys = Keys::Rgba)
        : CurveTimeline(keys == Keys::Rgba ? 4 : keys == Keys::Rgb ? 3 : 1), slot_(slot), keys_(keys) {}
    int getSlot() const { return slot_; }
    Keys getKeys() const { return keys_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int slot_;
    Keys keys_;
};

/// Keys light r, g, b, a and dark r, g, b that replace the slot's two colours (or light r, g, b and dark
/// r, g, b, leaving the alpha alone).
class TwoColorTimeline : public CurveTimeline {
public:
    explicit TwoColorTimeline(int slot, bool withAlpha = true)
        : CurveTimeline(withAlpha ? 7 : 6), slot_(slot), withAlpha_(withAlpha) {}
    int getSlot() const { return slot_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;

private:
    int slot_;
    bool withAlpha_;
};

/// Keys which frame of an attachment's sequence a slot shows: from a key's frame index, one frame every
/// `delay` seconds, held, once to the end, looped, or back and forth, forwards or in reverse. The keys act
/// only while the slot shows that attachment.
class SequenceTimeline : public Timeline {
public:
    enum class Mode { Hold, Once, Loop, Pingpong, OnceReverse, LoopReverse, PingpongReverse };
    SequenceTimeline(int slot, const Attachment& attachment) : slot_(slot), attachment_(&attachment) {}
    void addFrame(float time, Mode mode, int index, float delay);
    int getFrameCount() const { return int(times_.size()); }
    /// The frame shown at elapsed seconds after a key of mode, index and delay, of count frames.
    static int frameAt(Mode mode, int index, float delay, float elapsed, int count);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }

private:
    struct Key {
        Mode mode;
        int index;
        float delay;
    };
    int slot_;
    const Attachment* attachment_;
    std::vector<float> times_;
    std::vector<Key> keys_;
};

/// Keys the attachment a slot shows (held until the next key; no name = show nothing).
class AttachmentTimeline : public Timeline {
public:
    explicit AttachmentTimeline(int slot) : slot_(slot) {}
    int getSlot() const { return slot_; }
    /// Appends a key; hasName false hides the slot's attachment.
    void addFrame(float time, bool hasName, const std::string& name);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               int* keyHint) const override;
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    int getFrameCount() const { return int(times_.size()); }
    /// The key's attachment name, or null when the key hides the attachment.
    const std::string* getName(int frame) const;

private:
    int slot_;
    std::vector<float> times_;
    std::vector<std::string> names_;
    std::vector<bool> hasName_;
};

}  // namespace engine::spine
