#pragma once
// A menu item that shows pictures: the normal one, the one while pressed and
// the one while disabled. Any of them may be missing; a missing pressed or
// disabled picture falls back to the normal one, and an item without any
// picture is an invisible touch area. Pictures are any nodes (sprites
// usually); each becomes a child placed with its bottom-left corner at the
// item's origin (adjust it afterwards if it should sit elsewhere). The
// item's size follows the normal picture unless it was set by hand.

#include "engine/base/RefPtr.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  const MenuCallback& callback = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback);
    bool init() override { return init(nullptr, nullptr, nullptr, nullptr); }
    bool init(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);
    const char* getTypeName() const override { return "MenuItemSprite"; }

    /// Replaces a picture (null removes it); the old one leaves the item.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selected_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }

    void setEnabled(bool enabled) override;
    void selected() override;
    void unselected() override;

    /// The picture on show now (null when the item has none for its state).
    Node* getShownImage() const;

private:
    void replaceImage(RefPtr<Node>& slot, Node* image);
    void updateImagesVisibility();

    RefPtr<Node> normal_, selected_, disabled_;
};

/// The same item under the name scene code and dumps use for picture buttons.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                 const MenuCallback& callback = nullptr);
    static MenuItemImage* create(Node* normal, Node* selected, const MenuCallback& callback);
    const char* getTypeName() const override { return "MenuItemImage"; }
};

}  // namespace engine
