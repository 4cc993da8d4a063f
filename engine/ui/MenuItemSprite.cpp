/*
 * Shows one of up to three child pictures according to the item's enabled and selected flags. Each
 * picture setter and state change stores its own data first and then calls
 * updateImagesVisibility(), which takes the choice from getShownImage() and hides the others. The
 * pictures are children of the item and are also held in the RefPtr slots.
 */
#include "engine/ui/MenuItemSprite.h"

#include "engine/base/Log.h"

namespace engine {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback) {
    return createAutoreleased<MenuItemSprite>(normal, selected, disabled, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

bool MenuItemSprite::init(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback) {
    if (!MenuItem::init(callback)) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image) {
    // The current picture already has this item as its parent, so without this exit it would be
    // refused below with a log line.
    if (slot.get() == image) return;
    // A refused picture leaves the slot unchanged. With create(a, a) the second use of a is
    // refused, the pressed slot stays empty and a press keeps showing a as the normal picture.
    if (image && image->getParent()) {
        log("MenuItemSprite: picture already has a parent; ignored");
        return;
    }
    if (slot) removeChild(slot.get(), true);
    slot = image;
    if (image) {
        image->setAnchorPoint({0, 0});
        image->setPosition(0, 0);
        addChild(image);
    }
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normal_, image);
    // Giving the same picture again still reads its size anew, while removing the picture keeps
    // the last size.
    if (normal_ && !hasExplicitSize()) setContentSizeFromContent(normal_->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(selected_, image);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(disabled_, image);
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

Node* MenuItemSprite::getShownImage() const {
    // Disabled wins over pressed: an item disabled during a press shows its disabled picture, or
    // the normal one if it has none.
    if (!isEnabled() && disabled_) return disabled_.get();
    if (isEnabled() && isSelected() && selected_) return selected_.get();
    return normal_.get();
}

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = getShownImage();
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setVisible(image == shown);
}

MenuItemImage* MenuItemImage::create() {
    return createAutoreleased<MenuItemImage>();
}

MenuItemImage* MenuItemImage::create(Node* normal, Node* selected, Node* disabled,
                                     const MenuCallback& callback) {
    return createAutoreleased<MenuItemImage>(normal, selected, disabled, callback);
}

MenuItemImage* MenuItemImage::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

}  // namespace engine
