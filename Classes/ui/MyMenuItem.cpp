/*
 * Both button classes load the same picture twice, once for each state, and enlarge the pressed
 * copy. They differ on a missing picture: MyMenuItem fails to initialise, while ScaleMenuItem
 * becomes an inert item.
 */
#include "Classes/ui/MyMenuItem.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

using namespace engine;

// A 100 by 40 item puts the picture's middle at (50, 20); at 1.1 it measures 110 by 44 and
// overhangs by 5 at each side and 2 at top and bottom.
void placeScaledPressedImage(Node* pressed, const Size& itemSize) {
    pressed->setScale(1.1f);
    pressed->setAnchorPoint({0.5f, 0.5f});
    pressed->setPosition(itemSize.width / 2, itemSize.height / 2);
}

MyMenuItem* MyMenuItem::create(const std::string& frameName, const MenuCallback& callback) {
    return createAutoreleased<MyMenuItem>(frameName, callback);
}

bool MyMenuItem::init(const std::string& frameName, const MenuCallback& callback) {
    Sprite* normal = Sprite::createWithSpriteFrameName(frameName);
    Sprite* pressed = Sprite::createWithSpriteFrameName(frameName);
    if (!normal || !pressed) return false;
    if (!MenuItemSprite::init(normal, pressed, nullptr, callback)) return false;
    // Done after the base init, because the centre is computed from the item's own size.
    placeScaledPressedImage(pressed, getContentSize());
    return true;
}

void MyMenuItem::setFrame(const std::string& frameName) {
    Sprite* normal = Sprite::createWithSpriteFrameName(frameName);
    Sprite* pressed = Sprite::createWithSpriteFrameName(frameName);
    // Both sprites are loaded before either is set, so an unknown frame leaves the current
    // pictures in place.
    if (!normal || !pressed) return;
    setNormalImage(normal);
    setSelectedImage(pressed);
    placeScaledPressedImage(pressed, getContentSize());
}

ScaleMenuItem* ScaleMenuItem::create(const std::string& file, const MenuCallback& callback) {
    return createAutoreleased<ScaleMenuItem>(file, callback);
}

bool ScaleMenuItem::init(const std::string& file, const MenuCallback& callback) {
    Sprite* normal = Sprite::create(file);
    Sprite* pressed = normal ? Sprite::create(file) : nullptr;
    if (!normal || !pressed) {
        log("____ %s, IMAGE IS NOT CONSIST :: %s", "ScaleMenuItem", file.c_str());
        // Initialising without pictures lets create still return an item, which callers such as
        // OptionPopup use without a null test.
        return MenuItemSprite::init(nullptr, nullptr, nullptr, nullptr);
    }
    if (!MenuItemSprite::init(normal, pressed, nullptr, callback)) return false;
    placeScaledPressedImage(pressed, getContentSize());
    return true;
}
