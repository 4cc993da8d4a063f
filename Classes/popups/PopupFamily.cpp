/*
 * Supplies the pieces the popups build on: a backdrop that absorbs touches, the click sound and a
 * centred button caption. The backdrop is returned unattached, so the caller has to add it and
 * then put its own box on it.
 */
#include "Classes/popups/PopupFamily.h"

#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"

using namespace engine;

namespace popup {

LayerColor* createBackdrop() {
    LayerColor* backdrop = LayerColor::create(Color4B{0, 0, 0, 100});
    const Size size = backdrop->getContentSize();
    for (int i = 0; i < kShieldCount; ++i) {
        // An enabled item without a callback: the menu claims the touch and nothing happens.
        MenuItemImage* shield = MenuItemImage::create();
        // Without a picture the item has no size of its own; this gives it the touch area of the
        // whole backdrop.
        shield->setContentSize(size);
        shield->setAnchorPoint({0, 0});
        shield->setPosition(0, 0);
        Menu* menu = Menu::create(shield);
        menu->setAnchorPoint({0, 0});
        menu->setPosition(0, 0);
        backdrop->addChild(menu);
    }
    return backdrop;
}

void playClick() {
    sound::playEffect(kClickSound);
}

Label* addCentredLabel(Node* node, const std::string& text, float size, const Color4B& colour) {
    Label* label = Label::createWithTTF(text, kFont, size, Size(), TextHAlignment::CENTER);
    label->setTextColor(colour);
    label->setAnchorPoint({0.5f, 0.5f});
    // Read once, so node needs its final size before the call; a 200 by 80 button puts the label
    // at (100, 40).
    const Size box = node->getContentSize();
    label->setPosition(box.width / 2, box.height / 2);
    node->addChild(label);
    return label;
}

}  // namespace popup
