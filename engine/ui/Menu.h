#pragma once
// A full-screen container of menu items that turns touches into button
// presses. Its own touch listener claims (and swallows) a touch that goes
// down on an enabled, visible item: the item is selected, follows the finger
// on and off while it moves, and is activated when the finger lifts on it.
// Touches that hit no item pass through to whatever lies behind.
//
// A menu sits with its bottom-left corner at its position (anchor (0, 0),
// placed at (0, 0) by default) and is as large as the visible area. Opacity
// and colour cascade to the items.

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class MenuItem;
class Touch;

class Menu : public Node {
public:
    /// An empty menu covering the visible size, taking touches for its items.
    static Menu* create();
    /// A menu holding the given items (nulls are skipped).
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    /// Menu::create(a, b, c) or the older Menu::create(a, b, nullptr) form.
    template <class... More>
    static Menu* create(MenuItem* item, More... more) {
        return createWithArray({item, static_cast<MenuItem*>(more)...});
    }
    Menu();
    ~Menu() override;
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);
    const char* getTypeName() const override { return "Menu"; }

    /// A disabled menu claims no touches; a press under way activates nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// The item being pressed (null when none).
    MenuItem* getSelectedItem() const { return selected_.get(); }

    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    /// The front-most enabled, visible item under a world point.
    MenuItem* itemForTouch(const Vec2& world) const;
    bool isVisibleOnScreen() const;
    void select(MenuItem* item);

    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<MenuItem> selected_;
    int trackingId_ = -1;
    bool tracking_ = false;
    bool enabled_ = true;
};

}  // namespace engine
