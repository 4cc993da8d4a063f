/*
 * Applies keyed colours, sequence frames and attachment names to one slot. Colours are
 * interpolated between keys by sample and then blended into the slot by alpha. Sequence frames and
 * attachments cannot be blended, so findFrame picks one key and the skeleton is told what to show.
 * The sequence timeline checks what the slot shows at that moment, so its effect depends on what
 * was applied before it.
 */
#include "engine/spine/SlotTimelines.h"

#include <algorithm>
#include <cmath>

#include "engine/spine/Skeleton.h"

namespace engine::spine {
namespace {

// Moves c towards v by alpha: 0.2 towards 1 at 0.25 gives 0.4. Without withAlpha, v needs only
// three floats and v[3] is not read.
void blendColor(Color4F& c, const float* v, float alpha, bool withAlpha) {
    if (alpha >= 1) {
        c.r = v[0], c.g = v[1], c.b = v[2];
        if (withAlpha) c.a = v[3];
        return;
    }
    c.r += (v[0] - c.r) * alpha;
    c.g += (v[1] - c.g) * alpha;
    c.b += (v[2] - c.b) * alpha;
    if (withAlpha) c.a += (v[3] - c.a) * alpha;
}

}  // namespace

void ColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                          int* keyHint) const {
    float v[4];
    Color4F& color = skeleton.getSlots()[size_t(slot_)].color;
    switch (keys_) {
        case Keys::Rgba:
            if (sample<4, false>(time, v, keyHint)) blendColor(color, v, alpha, true);
            break;
        case Keys::Rgb:
            if (sample<3, false>(time, v, keyHint)) blendColor(color, v, alpha, false);
            break;
        case Keys::Alpha:
            if (sample<1, false>(time, v, keyHint)) color.a = alpha >= 1 ? v[0] : color.a + (v[0] - color.a) * alpha;
            break;
    }
}

void TwoColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                             int* keyHint) const {
    float v[7];
    Slot& slot = skeleton.getSlots()[size_t(slot_)];
    if (withAlpha_) {
        if (!sample<7, false>(time, v, keyHint)) return;
        blendColor(slot.color, v, alpha, true);
        // The dark colour starts after the light one's four values, or three in the branch below;
        // its own alpha is never keyed.
        blendColor(slot.darkColor, v + 4, alpha, false);
    } else {
        if (!sample<6, false>(time, v, keyHint)) return;
        blendColor(slot.color, v, alpha, false);
        blendColor(slot.darkColor, v + 3, alpha, false);
    }
}

void SequenceTimeline::addFrame(float time, Mode mode, int index, float delay) {
    times_.push_back(time);
    keys_.push_back({mode, index, delay});
}

int SequenceTimeline::frameAt(Mode mode, int index, float delay, float elapsed, int count) {
    // From here count is at least 2, so the periods below are never zero.
    if (count <= 1) return 0;
    const int last = count - 1;
    index = std::clamp(index, 0, last);
    // Whole frames stepped since the key (a hair early, so a time on a frame boundary counts it); reduced
    // by the mode's period before it becomes an int, so a long wait cannot overflow.
    const double steps = delay > 0 && elapsed > 0 ? std::floor(double(elapsed) / delay + 1e-4) : 0;
    const int bounce = 2 * last;
    auto wrap = [](double s, int period) { return int(std::fmod(s, double(period))); };
    // Mirrors the second half of a bounce: with 4 frames, steps 0 to 5 give 0, 1, 2, 3, 2, 1, so
    // the end frames are not repeated.
    auto fold = [last, bounce](int s) { return s <= last ? s : bounce - s; };
    switch (mode) {
        case Mode::Hold:
            return index;
        case Mode::Once:
            // Clamped as a double, before the cast, so a huge step count cannot overflow the int.
            return int(std::min<double>(index + steps, last));
        case Mode::Loop:
            return (index + wrap(steps, count)) % count;
        case Mode::Pingpong:
            return fold((index + wrap(steps, bounce)) % bounce);
        case Mode::OnceReverse:
            return int(std::max<double>(index - steps, 0));
        case Mode::LoopReverse:
            // Runs the forward loop on mirrored indices: with 4 frames, index 1 after two steps
            // gives 3 - (2 + 2) % 4 = 3, the order being 1, 0, 3.
            return last - (last - index + wrap(steps, count)) % count;
        case Mode::PingpongReverse:
            return last - fold((last - index + wrap(steps, bounce)) % bounce);
    }
    return index;
}

void SequenceTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                             int* keyHint) const {
    // A frame cannot be partly shown, so a mix below one half leaves the slot as it is.
    if (times_.empty() || time < times_.front() || alpha < 0.5f) return;
    const Slot& slot = skeleton.getSlots()[size_t(slot_)];
    const Attachment* shown = slot.getAttachment();
    const auto& frames = attachment_->sequence;
    // The slot may already show a frame this timeline set earlier, so any frame of the sequence
    // counts as the attachment, not just the attachment itself.
    if (!shown || frames.empty() ||
        (shown != attachment_ && std::none_of(frames.begin(), frames.end(), [shown](const auto& f) {
             return f.get() == shown;
         })))
        return;
    const int k = findFrame(times_, time, keyHint);
    const Key& key = keys_[size_t(k)];
    const int frame = frameAt(key.mode, key.index, key.delay, time - times_[size_t(k)], int(frames.size()));
    skeleton.showSequenceFrame(slot_, frames[size_t(frame)].get());
}

void AttachmentTimeline::addFrame(float time, bool hasName, const std::string& name) {
    times_.push_back(time);
    // A name is stored even for a hiding key, to keep the three vectors the same length.
    names_.push_back(name);
    hasName_.push_back(hasName);
}

const std::string* AttachmentTimeline::getName(int frame) const {
    // Points into names_, so adding a frame can invalidate it.
    return hasName_[size_t(frame)] ? &names_[size_t(frame)] : nullptr;
}

void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                               int* keyHint) const {
    if (times_.empty() || time < times_.front()) return;
    skeleton.setSlotAttachment(slot_, getName(findFrame(times_, time, keyHint)));
}

}  // namespace engine::spine
