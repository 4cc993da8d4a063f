/*
 * Turns touches into presses on the menu's child items. Setting up adds the items and registers
 * one swallowing touch listener, whose began, moved, ended and cancelled events drive the rest. A
 * press is held as the finger being tracked and the item now highlighted, and select moves the
 * highlight from one item to the next. An item is activated only when the tracked finger ends on
 * the item highlighted at that moment.
 */
#include "engine/ui/Menu.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItem.h"

namespace engine {

Menu::Menu() = default;
Menu::~Menu() = default;

Menu* Menu::create() {
    return createAutoreleased<Menu>();
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->initWithArray(items)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool Menu::init() {
    return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    setContentSize(Director::getInstance()->getVisibleSize());
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    for (MenuItem* item : items)
        if (item) addChild(item);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The handlers hold a plain this, so the listener is tied to this node and goes with it.
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    return true;
}

bool Menu::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Walks the children backwards so that of two overlapping items the one drawn on top wins.
MenuItem* Menu::itemForTouch(const Vec2& world) const {
    const auto& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(world)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    if (selected_.get() == item) return;
    if (selected_) selected_->unselected();
    selected_ = item;
    if (item) item->selected();
}

bool Menu::touchBegan(Touch* touch) {
    // One press at a time; a second finger passes through. The same finger beginning again means its end
    // never reached us (the menu was paused meanwhile): start over.
    if (tracking_ && touch->getId() != trackingId_) return false;
    touchCancelled();
    if (!enabled_ || !isVisibleOnScreen()) return false;
    MenuItem* item = itemForTouch(touch->getLocation());
    if (!item) return false;
    tracking_ = true;
    trackingId_ = touch->getId();
    select(item);
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!tracking_ || touch->getId() != trackingId_) return;
    // Off every item this is null, which drops the highlight but keeps tracking, so sliding back
    // on or onto another item highlights again.
    select(itemForTouch(touch->getLocation()));
}

void Menu::touchEnded(Touch* touch) {
    if (!tracking_ || touch->getId() != trackingId_) return;
    tracking_ = false;
    // Taken out of the field first, so the menu is already idle and the item stays alive if its
    // activation changes the menu.
    RefPtr<MenuItem> item = std::move(selected_);
    if (!item) return;
    item->unselected();
    // Activates only if the finger lifts on the pressed item and nothing disabled it meanwhile.
    if (enabled_ && item->getParent() == this && itemForTouch(touch->getLocation()) == item.get())
        item->activate();
}

void Menu::touchCancelled() {
    tracking_ = false;
    select(nullptr);
}

void Menu::onExit() {
    touchCancelled();
    Node::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    if (child && child == selected_.get()) {
        // Clears the highlight without activating; tracking_ stays set, so the same finger can
        // still move onto another item.
        selected_->unselected();
        selected_.reset();
    }
    Node::removeChild(child, cleanup);
}

}  // namespace engine
