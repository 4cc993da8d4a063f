#include "engine/spine/SlotTimelines.h"

#include "engine/spine/Skeleton.h"

namespace engine::spine {
namespace {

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
        blendColor(slot.darkColor, v + 4, alpha, false);
    } else {
        if (!sample<6, false>(time, v, keyHint)) return;
        blendColor(slot.color, v, alpha, false);
        blendColor(slot.darkColor, v + 3, alpha, false);
    }
}

void AttachmentTimeline::addFrame(float time, bool hasName, const std::string& name) {
    times_.push_back(time);
    names_.push_back(name);
    hasName_.push_back(hasName);
}

const std::string* AttachmentTimeline::getName(int frame) const {
    return hasName_[size_t(frame)] ? &names_[size_t(frame)] : nullptr;
}

void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                               int* keyHint) const {
    if (times_.empty() || time < times_.front()) return;
    skeleton.setSlotAttachment(slot_, getName(findFrame(times_, time, keyHint)));
}

}  // namespace engine::spine
