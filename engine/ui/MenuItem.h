#pragma once
// A button inside a Menu: an area (its content rectangle) with an enabled
// flag, a selected state while a finger presses it, and a callback run when
// the press ends on it. The plain item shows nothing itself; MenuItemSprite
// adds pictures per state. Opacity and colour cascade to whatever it shows.

#include <functional>

#include "engine/scene/Node.h"

namespace engine {

/// Called with the item that was activated.
using MenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    /// An invisible item (give it a content size) that calls callback when tapped.
    static MenuItem* create(const MenuCallback& callback = nullptr);
    bool init() override { return init(nullptr); }
    virtual bool init(const MenuCallback& callback);
    const char* getTypeName() const override { return "MenuItem"; }

    void setCallback(const MenuCallback& callback) { callback_ = callback; }
    bool hasCallback() const { return static_cast<bool>(callback_); }

    /// A disabled item is not hit by touches and does not activate.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    /// A finger went down on the item (or slid onto it).
    virtual void selected();
    /// The finger left the item or was lifted.
    virtual void unselected();
    bool isSelected() const { return selected_; }

    /// Runs the callback when enabled (the press ended on the item).
    virtual void activate();

    /// The item's rectangle in its parent's coordinates.
    Rect rect() const { return getBoundingBox(); }
    /// Whether a point in world (scene) coordinates lies on the item.
    bool containsWorldPoint(const Vec2& world) const;

    /// Setting the size by hand fixes it: pictures given later no longer change it.
    void setContentSize(const Size& size) override;
    bool hasExplicitSize() const { return explicitSize_; }

    std::string getDumpInfo() const override;

protected:
    /// Sets the size without marking it explicit (pictures use this).
    void setContentSizeFromContent(const Size& size) { Node::setContentSize(size); }

private:
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
    bool explicitSize_ = false;
};

}  // namespace engine
