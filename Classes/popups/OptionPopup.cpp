/*
 * Builds the settings panel from a table of entries and passes presses on to the owner. The
 * constructor sets the panel's picture path and then calls setUITwo, which makes backdrop and
 * panel, the menu on the panel, the close button and finally an icon and button per table row.
 * That order is needed, as each step attaches to what an earlier one stored in panel or
 * buttonGroup. Presses from the buttons meet in callbackMenuButtons, which tells them apart by
 * tag.
 */
#include "Classes/popups/OptionPopup.h"

#include "Classes/popups/PopupFamily.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionIntervals.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"

using namespace engine;

namespace {
const std::string kFolder = "common/img/popup/option/";

struct Entry {
    // Set on the button and matched in callbackMenuButtons; a row with a new tag needs its own
    // case there, or its press just plays the click.
    int tag;
    const char* icon;
    // Shared by the icon and the button below it, in panel coordinates.
    float x;
    const char* label;  // the same in both languages
};
constexpr Entry kCategoryTwo[] = {
    {OptionPopup::kPrivacyTag, "icon_setup_privacy.png", 351, "개인정보방침"},
};
}  // namespace

// A category without a case builds nothing and leaves panel and buttonGroup null.
OptionPopup::OptionPopup(E_CATEGORY category, std::function<void(int)> callback)
    : callback(std::move(callback)), category(category) {
    Layer::init();
    switch (category) {
        case CATEGORY_TWO:
            // Must be set before setUITwo, because makeBlockMenu loads the panel from this path.
            panelImagePath = kFolder + "popup_back_4.png";
            setUITwo();
            break;
    }
}

void OptionPopup::makeBlockMenu() {
    dimmingLayer = popup::createBackdrop();
    dimmingLayer->setTag(0);
    addChild(dimmingLayer);
    panel = Sprite::orEmpty(Sprite::create(panelImagePath));
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setTag(1);
    const Size screen = Director::getInstance()->getVisibleSize();
    panel->setPosition(screen.width / 2, screen.height / 2);
    dimmingLayer->addChild(panel, 1);
}

void OptionPopup::createMenu() {
    buttonGroup = Menu::create();
    buttonGroup->setAnchorPoint({0, 0});
    buttonGroup->setPosition(0, 0);
    // Same size and origin as the panel, so button positions can be given in panel coordinates.
    buttonGroup->setContentSize(panel->getContentSize());
    panel->addChild(buttonGroup, 4);
}

void OptionPopup::createCloseButton() {
    const Size box = panel->getContentSize();
    ScaleMenuItem* close = ScaleMenuItem::create(kFolder + "button_close.png",
                                                 [this](Ref* sender) { callbackMenuButtons(sender); });
    close->setAnchorPoint({0.5f, 0.5f});
    // The centre lies 14 units in from the top right corner: on a 700 by 400 panel, at (686, 386).
    close->setPosition(box.width - 14, box.height - 14);
    close->setTag(kCloseTag);
    buttonGroup->addChild(close);
}

void OptionPopup::setUITwo() {
    makeBlockMenu();
    createMenu();
    createCloseButton();
    for (const Entry& entry : kCategoryTwo) {
        // A missing icon costs just the picture; the entry's button is still made and works.
        if (Sprite* icon = Sprite::create(kFolder + entry.icon)) {
            icon->setAnchorPoint({0.5f, 0.5f});
            icon->setPosition(entry.x, 203);
            panel->addChild(icon, 2);
        }
        ScaleMenuItem* button = ScaleMenuItem::create(kFolder + "button.png",
                                                      [this](Ref* sender) { callbackMenuButtons(sender); });
        button->setAnchorPoint({0.5f, 0.5f});
        button->setPosition(entry.x, 99);
        button->setTag(entry.tag);
        buttonGroup->addChild(button);
        popup::addCentredLabel(button, entry.label, 22, Color4B{255, 255, 255, 255});
    }
    showAnimationPopup();
}

void OptionPopup::showAnimationPopup() {
    panel->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)));
}

void OptionPopup::callbackMenuButtons(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    popup::playClick();
    switch (item->getTag()) {
        case kPrivacyTag:
            // The panel stays open: the user comes back to it from the page the owner opens.
            if (callback) callback(kPrivacyTag);
            break;
        case kCloseTag:
            // Removal may drop the last reference to this popup, so no member may be touched after
            // it.
            removeFromParentAndCleanup(true);
            break;
        default:
            break;
    }
}
