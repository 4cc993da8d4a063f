#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DrawHooks.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {
namespace {

uint64_t g_arrivalCounter = 0;

/// The children an enter or exit walks over, taken before the walk (a child's onEnter or onExit may add or
/// remove its siblings) and retained until the walk is over, so a sibling removed meanwhile is still safe to
/// look at. Every walk's copy sits on one stack, a nested walk's above its caller's: once the stack has
/// grown, entering and leaving allocate nothing.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<Node*>& children)
        : base_(stack().size()), count_(children.size()) {
        for (Node* child : children) {
            child->retain();
            stack().push_back(child);
        }
    }
    ~ChildSnapshot() {
        // Popped before each release: a release may delete a node whose teardown walks children again.
        while (stack().size() > base_) {
            Node* child = stack().back();
            stack().pop_back();
            child->release();
        }
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    size_t size() const { return count_; }
    Node* operator[](size_t i) const { return stack()[base_ + i]; }

private:
    static std::vector<Node*>& stack() {
        static auto* nodes =
            new std::vector<Node*>();  // never destroyed: statics torn down last may hold nodes
        return *nodes;
    }
    size_t base_;
    size_t count_;
};

Scheduler& scheduler() {
    return Director::getInstance()->getScheduler();
}
ActionManager& actionManager() {
    return scheduler().getActionManager();
}

}  // namespace

Node* Node::create() {
    return createAutoreleased<Node>();
}

Node::Node() = default;

Node::~Node() {
    // A node dropped without cleanup must not leave listeners pointing at it.
    EventDispatcher::instance().removeEventListenersForTarget(this);
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

bool Node::init() {
    return true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorForPosition_ = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    markTransformDirty();
}

// --- colour ---------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    const uint8_t parentOpacity =
        parent_ && parent_->isCascadeOpacityEnabled() ? parent_->getDisplayedOpacity() : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255);
    if (!cascadeOpacity_) return;
    for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    // By reference, a constant standing for white: nothing is left to do after the call.
    static constexpr Color3B kWhite = Color3B::white();
    updateDisplayedColor(parent_ && parent_->isCascadeColorEnabled() ? parent_->getDisplayedColor() : kWhite);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Under white (no tinting parent, the common case) the colour shows as it is.
    if (parentColor == Color3B::white())
        displayedColor_ = realColor_;
    else
        displayedColor_ = {static_cast<uint8_t>(realColor_.r * parentColor.r / 255),
                           static_cast<uint8_t>(realColor_.g * parentColor.g / 255),
                           static_cast<uint8_t>(realColor_.b * parentColor.b / 255)};
    if (!cascadeColor_) return;
    for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    for (Node* child : children_) child->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    for (Node* child : children_) child->updateDisplayedColor(enabled ? displayedColor_ : Color3B::white());
}

// --- hierarchy -------------------------------------------------------------

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child || child == this) return;
    if (child->parent_) {
        log("Node::addChild: child already has a parent; ignored");
        return;
    }
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child || child == this) return;
    if (child->parent_) {
        log("Node::addChild: child already has a parent; ignored");
        return;
    }
    child->name_ = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = z;
    child->orderOfArrival_ = ++g_arrivalCounter;
    children_.push_back(child);
    childrenDirty_ = true;
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
    if (running_) child->onEnter();
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

void Node::sortChildren() const {
    // Arrival numbers are unique, so this order has no ties and a plain sort (which, unlike a stable one,
    // needs no buffer) gives the same result.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::detachChild(size_t index, bool cleanup) {
    RefPtr<Node> child(children_[index]);  // alive through the callbacks below
    if (child->running_) child->onExit();
    // Cleanup goes down the whole subtree: nothing of a removed branch keeps running.
    if (cleanup) child->cleanupRecursively();
    // onExit or cleanup may have reshuffled the list, or detached the child already.
    auto it = std::find(children_.begin(), children_.end(), child.get());
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();  // the parent's reference
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Front to back in drawing order, as the children were seen.
    sortChildrenIfNeeded();
    while (!children_.empty()) detachChild(0, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;  // an unchanged z-order keeps the node's place among equals
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = z;
    child->orderOfArrival_ = ++g_arrivalCounter;
    childrenDirty_ = true;
}

// --- transforms --------------------------------------------------------------

void Node::updateTurn() {
    // Clockwise on screen: a positive angle turns +x towards -y.
    const float rad = -degreesToRadians(rotation_);
    // Unturned nodes skip the trigonometry: cos(±0) is 1 and sin(±0) is that same zero. Turned ones take both
    // from one call, which gives the same bits as the two separate ones.
    if (rotation_ == 0) {
        cos_ = 1, sin_ = rad;
        return;
    }
    ::sincosf(rad, &sin_, &cos_);
}

namespace {
// Two and four floats as the compiler's vectors, to make a transform's columns two or four numbers at a time:
// the same products and sums in the same order as one at a time (so the same bits) in half the instructions.
using Floats2 = float __attribute__((vector_size(8)));
using Floats4 = float __attribute__((vector_size(16)));
}  // namespace

const AffineTransform& Node::getNodeToParentTransform() const {
    if (!transformDirty_) return transform_;
    const Floats2 anchorPts = Floats2{anchor_.x, anchor_.y} * Floats2{contentSize_.width, contentSize_.height};
    Floats2 pos = {position_.x, position_.y};
    // With the anchor ignored the position is the unscaled bottom-left corner.
    if (ignoreAnchorForPosition_) pos += anchorPts;
    // The linear part's two columns, (a, b) and (c, d).
    const Floats4 linear = Floats4{cos_, sin_, -sin_, cos_} * Floats4{scaleX_, scaleX_, scaleY_, scaleY_};
    const Floats2 ab = {linear[0], linear[1]}, cd = {linear[2], linear[3]};
    // The anchor point maps onto the position.
    const Floats2 move = pos - (ab * anchorPts[0] + cd * anchorPts[1]);
    transform_ = {linear[0], linear[1], linear[2], linear[3], move[0], move[1]};
    transformDirty_ = false;
    return transform_;
}

// Inlined into visit, which every node of every frame goes through (the cull pass calls it too, through
// Node::worldFor).
[[gnu::always_inline]] inline const AffineTransform& Node::worldUnder(const AffineTransform& parentToWorld) {
    // Bit for bit the same inputs give bit for bit the same product, so a node whose own transform and whose
    // parent's world are unchanged keeps last frame's world as it is. Compared as bytes, so that a NaN or a
    // signed zero can never pass for an equal value.
    if (worldStale_ || std::memcmp(&parentToWorld, &worldParent_, sizeof parentToWorld) != 0) {
        world_ = parentToWorld * getNodeToParentTransform();
        worldParent_ = parentToWorld;
        worldStale_ = false;
    }
    return world_;
}

const AffineTransform& Node::worldFor(const AffineTransform& parentToWorld) {
    return worldUnder(parentToWorld);
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    return getWorldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return getNodeToWorldTransform().apply(local);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

// --- actions -----------------------------------------------------------------

Action* Node::runAction(Action* action) {
    actionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    actionManager().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    actionManager().removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actionManager().removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    actionManager().removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actionManager().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return actionManager().getNumberOfRunningActionsInTarget(this);
}

// --- scheduling ----------------------------------------------------------------

void Node::scheduleUpdate() {
    updateScheduled_ = true;
    scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    updateScheduled_ = false;
    scheduler().unscheduleUpdate(this);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    scheduler().schedule(std::move(fn), this, 0, 0, delay, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    scheduler().schedule(std::move(fn), this, interval, -1, 0, key);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAllForTarget(this);
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    EventDispatcher::instance().removeEventListenersForTarget(this);
}

void Node::cleanupRecursively() {
    cleanup();
    // Depth first, last child first; the index is checked on every turn, since a cleanup may take children
    // out of the list.
    for (size_t i = children_.size(); i-- > 0;) {
        if (i >= children_.size()) continue;
        RefPtr<Node> child(children_[i]);
        child->cleanupRecursively();
    }
}

void Node::pause() {
    paused_ = true;
    EventDispatcher::instance().pauseEventListenersForTarget(this);
}

void Node::resume() {
    paused_ = false;
    EventDispatcher::instance().resumeEventListenersForTarget(this);
}

bool Node::isFrozen() const {
    return paused_ || scheduler().isHolding(this);
}

// --- lifecycle -----------------------------------------------------------------

void Node::onEnter() {
    running_ = true;
    resume();
    const ChildSnapshot children(getChildren());
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i];
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onExit() {
    const ChildSnapshot children(getChildren());
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i];
        if (child->parent_ == this && child->running_) child->onExit();
    }
    pause();
    running_ = false;
}

// --- drawing -------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!visible_) return;
    // Every blend the engine draws with leaves the target as it was where the colour drawn is transparent
    // black, so a node shown at opacity 0 draws nothing, nor does its subtree when it passes its opacity on.
    // A clipping mask is the exception: there a shape marks the stencil whatever its alpha.
    const bool shown = displayedOpacity_ != 0 || isDrawingMask(renderer);
    if (!shown && cascadeOpacity_) return;
    const AffineTransform& world = worldUnder(parentToWorld);
    // A leaf, as most nodes are, is drawn here; the walk around a node's own drawing is a call of its own, so
    // that a leaf's visit keeps few registers.
    if (children_.empty()) {
        if (shown) drawUnlessHidden(renderer, world);
        return;
    }
    visitChildren(renderer, world, shown);
}

[[gnu::noinline]] void Node::visitChildren(Renderer& renderer, const AffineTransform& world, bool shown) {
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    if (shown) drawUnlessHidden(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

inline void Node::drawUnlessHidden(Renderer& renderer, const AffineTransform& world) {
    // What this frame's cull pass found hidden is left out (a dimming layer ends its dimming here).
    if (hiddenInPass_ != 0 && hiddenInPass_ == cullPassOf(renderer))
        passHidden(renderer, this);
    else
        draw(renderer, world);
}

}  // namespace engine
