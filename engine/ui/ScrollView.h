#pragma once
// A window onto a larger container that the finger drags around. The
// scroll view's own size is the view; the container is its child and its
// position is the content offset, kept between minContainerOffset() and
// maxContainerOffset() (no bounce, no inertia: the content follows the
// finger exactly, so a drag on the virtual clock is deterministic).
//
// Its touch listener claims touches that go down inside the view but does
// not swallow them, so the layer that owns the view still sees the same
// touch (for instance to pick something out of it and switch scrolling off).
//
// Drawing clips the children to the view: by default the view's rectangle
// becomes a stencil mask (one extra draw call), unless hooks installed with
// setClippingHooks do the clipping instead.

#include <functional>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {

class EventListenerTouchOneByOne;
class ScrollView;
class Touch;

/// Hears about scrolling; every operation is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    /// The content offset changed (a drag or setContentOffset).
    virtual void scrollViewDidScroll(ScrollView* view) {}
    /// Zooming is not supported; kept so delegates can state they ignore it.
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

class ScrollView : public Layer {
public:
    enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };
    /// Renderer entry points for clipping to the view: world transform and the view rectangle in node space.
    using ClipBeginHook = std::function<void(Renderer&, const AffineTransform&, const Rect&)>;
    using ClipEndHook = std::function<void(Renderer&)>;

    /// A view of viewSize onto container (a new empty node when null).
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ScrollView();
    ~ScrollView() override;
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);
    const char* getTypeName() const override { return "ScrollView"; }

    /// The view is the node's content size.
    void setViewSize(const Size& size) { setContentSize(size); }
    const Size& getViewSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    Node* getContainer() const { return container_.get(); }
    /// Sets the size of what scrolls and keeps the offset in range.
    void setContainerSize(const Size& size);

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }

    /// Moves the content (clamped to the allowed range).
    void setContentOffset(const Vec2& offset);
    Vec2 getContentOffset() const;
    /// The lowest offset allowed on each axis (content scrolled furthest left / down).
    virtual Vec2 minContainerOffset() const;
    /// The highest offset allowed on each axis.
    virtual Vec2 maxContainerOffset() const;

    /// Touch scrolling on or off; switching it off also ends a drag under way for good.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    /// A finger is down on the view and it follows it.
    bool isTracking() const { return tracking_; }
    /// The finger has moved far enough for the touch not to count as a tap.
    bool isDragging() const { return tracking_ && dragged_; }

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    void setClippingToBounds(bool clipping) { clipping_ = clipping; }
    bool isClippingToBounds() const { return clipping_; }
    static void setClippingHooks(ClipBeginHook begin, ClipEndHook end);

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    /// What it clips may be hidden by what is above, but hides nothing itself.
    CullWalk getCullWalk() const override { return CullWalk::ClippedChildren; }
    void onExit() override;

    /// Movement (points) below which a touch still counts as a tap.
    static constexpr float kTapSlop = 10;

protected:
    /// After every change of offset or geometry (subclasses lay out content here).
    virtual void onScrolled() {}
    /// A touch that went down and up inside the view without dragging (world coordinates).
    virtual void onTapped(const Vec2& world) {}
    virtual void beginClipping(Renderer& renderer, const AffineTransform& world);
    virtual void endClipping(Renderer& renderer);
    /// Clamps an offset into [min, max] on both axes.
    Vec2 clampOffset(const Vec2& offset) const;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    bool isVisibleOnScreen() const;

    RefPtr<Node> container_;
    RefPtr<EventListenerTouchOneByOne> listener_;
    ScrollViewDelegate* delegate_ = nullptr;
    Direction direction_ = Direction::VERTICAL;
    bool touchEnabled_ = true;
    bool clipping_ = true;
    bool stencilClip_ = false;  // beginClipping opened a clipping level that endClipping must close
    bool tracking_ = false;
    bool dragged_ = false;
    int trackingId_ = -1;
    Vec2 startLocal_, lastLocal_;
};

}  // namespace engine
