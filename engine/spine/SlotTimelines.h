#pragma once
// Timelines that key a slot: its colour, its two-colour tint and which
// attachment it shows.

#include <string>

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
