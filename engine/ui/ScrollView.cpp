/*
 * Shows a larger container node through a clipped window and lets one finger drag it. The
 * container's position is the scroll offset; drags, resizes and direct calls all go through
 * setContentOffset, which clamps it, calls onScrolled and tells the delegate. A touch is followed
 * from touchBegan to touchEnded by its id, and ends as a tap if it never moved far. Drawing wraps
 * Layer::visit between beginClipping and endClipping, which must stay paired.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// The hooks are function-local statics, so they are built on first use and shared by all scroll
// views.
ScrollView::ClipBeginHook& clipBeginHook() {
    static ScrollView::ClipBeginHook hook;
    return hook;
}

ScrollView::ClipEndHook& clipEndHook() {
    static ScrollView::ClipEndHook hook;
    return hook;
}

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    return initWithViewSize(Director::getInstance()->getVisibleSize());
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    // A container that already sits under another parent is not taken over; the view gets an empty
    // node instead and init still succeeds.
    if (container && container->getParent()) {
        log("ScrollView: container already has a parent; using an empty one");
        container = nullptr;
    }
    container_ = container ? container : Node::create();
    // The offset is the container's bottom-left corner, whatever kind of node it is.
    container_->setAnchorPoint({0, 0});
    container_->setIgnoreAnchorPointForPosition(false);
    container_->setPosition(0, 0);
    addChild(container_.get());
    // Must follow the container's setup: setContentSize clamps the offset only once container_ is
    // set.
    setContentSize(viewSize);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    // A cancelled touch stops tracking without reaching onTapped.
    listener_->onTouchCancelled = [this](Touch* t, Event*) {
        if (t->getId() == trackingId_) tracking_ = false;
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Layer::setContentSize(size);
    if (container_) setContentOffset(getContentOffset());
}

// Needs an initialised view, since container_ is used without a null check.
void ScrollView::setContainerSize(const Size& size) {
    container_->setContentSize(size);
    setContentOffset(getContentOffset());
}

void ScrollView::setDirection(Direction direction) {
    direction_ = direction;
}

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2{};
}

// The scaled container size counts. With a view 300 high, content of 1000 at scale 1 gives min(0,
// 300 - 1000) = -700, while content of 200 gives min(0, 100) = 0 and cannot scroll.
Vec2 ScrollView::minContainerOffset() const {
    const Size& view = getViewSize();
    const Size& c = container_->getContentSize();
    return {std::min(0.f, view.width - c.width * container_->getScaleX()),
            std::min(0.f, view.height - c.height * container_->getScaleY())};
}

Vec2 ScrollView::maxContainerOffset() const {
    return {0, 0};
}

// std::clamp requires low <= high. The limits are virtual, so an override may return a minimum
// above the maximum; the inner std::max then pins the offset to the minimum.
Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return {std::clamp(offset.x, lo.x, std::max(lo.x, hi.x)),
            std::clamp(offset.y, lo.y, std::max(lo.y, hi.y))};
}

// onScrolled runs even when the offset stays the same, because a resize can change what is in
// view; the delegate hears only of real changes.
void ScrollView::setContentOffset(const Vec2& offset) {
    const Vec2 before = getContentOffset();
    const Vec2 clamped = clampOffset(offset);
    container_->setPosition(clamped);
    onScrolled();
    if (!(clamped == before) && delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled) tracking_ = false;
}

bool ScrollView::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::touchBegan(Touch* touch) {
    // The finger being tracked beginning again means its end was missed: start over with it.
    if (tracking_ && touch->getId() != trackingId_) return false;
    // Cleared before the checks below, so a restarted touch that is now refused leaves no old drag
    // behind.
    tracking_ = false;
    if (!touchEnabled_ || !isVisibleOnScreen()) return false;
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    const Size& view = getViewSize();
    if (!Rect{0, 0, view.width, view.height}.containsPoint(local)) return false;
    tracking_ = true;
    dragged_ = false;
    trackingId_ = touch->getId();
    startLocal_ = lastLocal_ = local;
    return true;
}

// Each move adds the step since the last one, not the distance from the start. At offset 0, the
// maximum, a finger going 50 further up moves nothing, but coming back 20 at once gives -20.
void ScrollView::touchMoved(Touch* touch) {
    if (!tracking_ || touch->getId() != trackingId_) return;
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    Vec2 delta = local - lastLocal_;
    lastLocal_ = local;
    // Measured from the starting point before the direction filter, so a sideways slide on a
    // vertical view also rules out a tap. Exactly kTapSlop still counts as one, and dragged_ stays
    // set if the finger returns.
    if ((local - startLocal_).length() > kTapSlop) dragged_ = true;
    if (direction_ == Direction::VERTICAL || direction_ == Direction::NONE) delta.x = 0;
    if (direction_ == Direction::HORIZONTAL || direction_ == Direction::NONE) delta.y = 0;
    if (delta.x != 0 || delta.y != 0) setContentOffset(getContentOffset() + delta);
}

void ScrollView::touchEnded(Touch* touch) {
    if (!tracking_ || touch->getId() != trackingId_) return;
    // Cleared before onTapped, so a tap handler already sees isTracking() as false.
    tracking_ = false;
    if (!dragged_) onTapped(touch->getLocation());
}

void ScrollView::onExit() {
    tracking_ = false;
    Layer::onExit();
}

// Set or clear both hooks together: beginClipping looks only at the first and endClipping only at
// the second.
void ScrollView::setClippingHooks(ClipBeginHook begin, ClipEndHook end) {
    clipBeginHook() = std::move(begin);
    clipEndHook() = std::move(end);
}

void ScrollView::beginClipping(Renderer& renderer, const AffineTransform& world) {
    const Size& view = getViewSize();
    const Rect rect{0, 0, view.width, view.height};
    if (clipBeginHook()) {
        clipBeginHook()(renderer, world, rect);
        return;
    }
    // The view's rectangle: on whole pixels of an unturned view the scissor alone; otherwise a stencil
    // mask, which follows the view's transform and nests with clipping nodes inside the content (a surface
    // without stencil draws the content unclipped).
    if (renderer.beginClipRect(world, rect)) {
        // Set for the scissor as well as the stencil, since endClip closes either one.
        stencilClip_ = true;
        return;
    }
    stencilClip_ = renderer.beginClip(false, 1);
    if (!stencilClip_) return;
    drawColorRect(renderer, world, rect, Color4B{255, 255, 255, 255}, BlendFunc::alphaPremultiplied());
    renderer.endClipMask();
}

void ScrollView::endClipping(Renderer& renderer) {
    if (clipEndHook()) {
        clipEndHook()(renderer);
        return;
    }
    if (stencilClip_) renderer.endClip();
    stencilClip_ = false;
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    if (!clipping_) {
        Layer::visit(renderer, parentToWorld);
        return;
    }
    // The clip rectangle is in this node's own space, so it needs the node's full world transform,
    // while Layer::visit takes the parent's.
    beginClipping(renderer, parentToWorld * getNodeToParentTransform());
    Layer::visit(renderer, parentToWorld);
    endClipping(renderer);
}

}  // namespace engine
