/*
 * One-shot changes to a node: visibility, position, removal from the parent, or a call to a given
 * function. The work is done in update, which ignores its progress argument and does nothing
 * without a target. Settings are stored by init and left unchanged by update, so an action can
 * fire again and be cloned at any time.
 */
#include "engine/action/ActionInstants.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

Show* Show::create() {
    return createAutoreleased<Show>();
}
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return createAutoreleased<Hide>();
}
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() {
    return createAutoreleased<ToggleVisibility>();
}
void ToggleVisibility::update(float) {
    // Reads the state at the moment of firing, so two toggles in a row cancel out.
    if (target_) target_->setVisible(!target_->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createAutoreleased<RemoveSelf>(cleanup);
}

bool RemoveSelf::init(bool cleanup) {
    cleanup_ = cleanup;
    return true;
}

void RemoveSelf::update(float) {
    if (!target_) return;
    RefPtr<Node> keep(target_);  // the parent's reference goes now; callers up the stack still use the node
    target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(const Vec2& position) {
    return createAutoreleased<Place>(position);
}

bool Place::init(const Vec2& position) {
    position_ = position;
    return true;
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    return createAutoreleased<CallFunc>(std::move(fn));
}

bool CallFunc::init(std::function<void()> fn) {
    fn_ = std::move(fn);
    return true;
}

void CallFunc::update(float) {
    // Calling an empty std::function throws std::bad_function_call, so an action made with one
    // does nothing.
    if (!target_ || !fn_) return;
    RefPtr<Node> keep(target_);
    fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    return createAutoreleased<CallFuncN>(std::move(fn));
}

bool CallFuncN::init(std::function<void(Node*)> fn) {
    fn_ = std::move(fn);
    return true;
}

void CallFuncN::update(float) {
    if (!target_ || !fn_) return;
    RefPtr<Node> keep(target_);
    // The node is passed as a plain pointer; the reference in keep ends with this method.
    fn_(keep.get());
}

}  // namespace engine
