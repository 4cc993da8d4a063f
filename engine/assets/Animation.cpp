/*
 * Builds animations from frames that AnimationFrame::init has accepted, and keeps the total of
 * delay units in step with the frame list.
 */
#include "engine/assets/Animation.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    return createAutoreleased<AnimationFrame>(frame, delayUnits);
}

bool AnimationFrame::init(SpriteFrame* frame, float delayUnits) {
    // The negated test also refuses NaN, which delayUnits <= 0 would let through.
    if (!frame || !(delayUnits > 0)) return false;
    frame_ = frame;
    delayUnits_ = delayUnits;
    return true;
}

Animation* Animation::create() {
    return createAutoreleased<Animation>();
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             int loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    addSpriteFrame(frame, 1);
}

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    AnimationFrame* entry = AnimationFrame::create(frame, delayUnits);
    // Returning before the sum keeps totalUnits_ equal to the units in frames_: adding 1 unit, a
    // null frame and 2 units gives 3.
    if (!entry) return;
    frames_.emplace_back(entry);
    totalUnits_ += delayUnits;
}

Animation* Animation::clone() const {
    Animation* copy = create();
    // Copies the list but not its entries, so frames added to one animation later do not appear in
    // the other.
    copy->frames_ = frames_;
    copy->totalUnits_ = totalUnits_;
    copy->delayPerUnit_ = delayPerUnit_;
    copy->loops_ = loops_;
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

}  // namespace engine
