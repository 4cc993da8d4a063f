/*
 * Keeps a button's enabled and selected flags and runs its callback; whoever handles the touches
 * calls selected(), unselected() and activate(), and none of these calls triggers another.
 */
#include "engine/ui/MenuItem.h"

#include "engine/base/RefPtr.h"
#include "engine/base/Trace.h"

namespace engine {

MenuItem* MenuItem::create(const MenuCallback& callback) {
    return createAutoreleased<MenuItem>(callback);
}

bool MenuItem::init(const MenuCallback& callback) {
    callback_ = callback;
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
}

void MenuItem::selected() {
    selected_ = true;
}

void MenuItem::unselected() {
    selected_ = false;
}

void MenuItem::activate() {
    if (!enabled_) return;
    TraceEvent("menu.activate")
        .str("item", getTypeName())
        .integer("tag", getTag())
        .str("name", getName())
        .emit();
    if (!callback_) return;
    // The callback may remove the item (and its menu) from the scene.
    RefPtr<MenuItem> keep(this);
    // A copy is called rather than the member, so a callback that replaces itself through
    // setCallback() does not destroy the function object while it is running.
    MenuCallback callback = callback_;
    callback(this);
}

bool MenuItem::containsWorldPoint(const Vec2& world) const {
    const Vec2 local = convertToNodeSpace(world);
    const Size& s = getContentSize();
    return Rect{0, 0, s.width, s.height}.containsPoint(local);
}

void MenuItem::setContentSize(const Size& size) {
    // From here on a new normal picture in MenuItemSprite leaves the size alone;
    // setContentSizeFromContent() bypasses this override to avoid setting the flag.
    explicitSize_ = true;
    Node::setContentSize(size);
}

std::string MenuItem::getDumpInfo() const {
    std::string info = enabled_ ? "enabled" : "disabled";
    if (selected_) info += ",selected";
    return info;
}

}  // namespace engine
