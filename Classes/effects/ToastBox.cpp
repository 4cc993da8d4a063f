/*
 * Puts up a message panel with one or two buttons and reports which was clicked. The constructor
 * builds everything through setContents, where the order matters: the message is measured first,
 * the panel is sized from it, and the label and buttons are placed from the panel's size. A click
 * goes to menuButtonCallback, which passes on the button's tag, 0 or 1, and then takes the box off
 * its parent.
 */
#include "Classes/effects/ToastBox.h"

#include <algorithm>
#include <cmath>

#include "Classes/popups/PopupFamily.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionIntervals.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"

using namespace engine;

namespace {
constexpr const char* kPanelImage = "image/toast/background.png";
constexpr const char* kButtonImage = "image/toast/button.png";
constexpr float kMessageSize = 25;
constexpr float kCaptionSize = 23;
constexpr float kWrapWidth = 600;
constexpr float kSideMargin = 60;    // message width to panel width
constexpr float kExtraHeight = 131;  // message height to panel height: buttons below, margin above
constexpr float kTopMargin = 30;
constexpr float kButtonY = 50;
constexpr float kButtonGap = 100;
const Color4B kMessageColour{66, 66, 66, 255};
const Color4B kCaptionColour{255, 255, 255, 255};
}  // namespace

ToastBox::ToastBox(ClickedCallback clicked, const std::string& message, const std::string& button1,
                   const std::string& button2, bool animate)
    : clickedCallback(std::move(clicked)), isAnimated(animate) {
    Layer::init();
    setContents("", message, button1, button2);
}

ToastBox::~ToastBox() = default;

int ToastBox::captionFontSize(float captionWidth, float buttonWidth) {
    // An empty caption has no width to divide by.
    if (captionWidth <= 0) return int(kCaptionSize);
    // Leaves 20 points of the button free and only ever shrinks: a caption 200 wide on a 150-wide
    // button gives 23 * 130 / 200 = 14.95, cut to 14.
    return int(kCaptionSize * std::min((buttonWidth - 20) / captionWidth, 1.f));
}

void ToastBox::setContents(const std::string&, const std::string& message, const std::string& button1,
                           const std::string& button2) {
    addChild(popup::createBackdrop());

    messageLabel = Label::createWithTTF(message, popup::kFont, kMessageSize, Size(), TextHAlignment::CENTER);
    // Measured unwrapped first, so a short message keeps its own width. The size is read again
    // below because wrapping changes it.
    if (messageLabel->getContentSize().width > kWrapWidth) messageLabel->setMaxLineWidth(kWrapWidth);
    messageLabel->setTextColor(kMessageColour);
    const Size text = messageLabel->getContentSize();

    const float minWidth = button2.empty() ? 450 : 512;
    // A 300 x 30 message with two buttons gives max(360, 512) = 512 wide and 30 + 131 = 161 high.
    const float width = std::max(text.width + kSideMargin, minWidth);
    const float height = text.height + kExtraHeight;
    panel = Scale9Sprite::create(kPanelImage);
    if (!panel) panel = Node::create();  // the picture comes with the app; without it the box still works
    panel->setContentSize({width, height});
    panel->setAnchorPoint({0.5f, 0.5f});
    const Size screen = Director::getInstance()->getVisibleSize();
    panel->setPosition(screen.width / 2, screen.height / 2);
    panel->setScale(isAnimated ? 0.7f : 1.0f);
    addChild(panel);

    // Puts the text's top edge 30 points below the panel's: for a height of 161 and text 30 high,
    // y is 161 - 15 - 30 = 116.
    messageLabel->setPosition(width / 2, std::trunc(height - text.height / 2 - kTopMargin));
    panel->addChild(messageLabel, 2);
    // Grows from 0.7 slightly past full size and settles at 1.0, taking the labels and buttons
    // along as children.
    if (isAnimated) panel->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)));

    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    panel->addChild(menu, 3);
    buttons[0] = makeButton(button1, 0);
    // Null marks the one-button layout, which the placing below tests for.
    buttons[1] = button2.empty() ? nullptr : makeButton(button2, 1);
    for (MenuItemSprite* b : buttons)
        if (b) menu->addChild(b);

    if (!buttons[1]) {
        buttons[0]->setPosition(width / 2, kButtonY);
    } else {
        // Half a button plus half the gap: at 160 wide the offset is 130, leaving 100 points
        // between the edges. The first button's width serves for both because they share one
        // picture.
        const float offset = buttons[0]->getContentSize().width / 2 + kButtonGap / 2;
        buttons[0]->setPosition(width / 2 - offset, kButtonY);
        buttons[1]->setPosition(width / 2 + offset, kButtonY);
    }
}

MenuItemSprite* ToastBox::makeButton(const std::string& caption, int tag) {
    Sprite* normal = Sprite::orEmpty(Sprite::create(kButtonImage));
    Sprite* pressed = Sprite::orEmpty(Sprite::create(kButtonImage));
    MenuItemSprite* button =
        MenuItemSprite::create(normal, pressed, [this](Ref* sender) { menuButtonCallback(sender); });
    button->setTag(tag);
    const Size size = button->getContentSize();
    // The added 5% would all go up and to the right; moving back by half of it, 2.5% of each side,
    // keeps the first button centred.
    pressed->setScale(1.05f);
    // The first button grows around its centre; the second towards its upper right.
    if (tag == 0) pressed->setPosition(-0.025f * size.width, -0.025f * size.height);

    Label* label = popup::addCentredLabel(normal, caption, kCaptionSize, kCaptionColour);
    // Measured at full size on the normal face, then used for both faces so the caption keeps its
    // font size when pressed.
    const int fitted = captionFontSize(label->getContentSize().width, size.width);
    label->setFontSize(float(fitted));
    popup::addCentredLabel(pressed, caption, float(fitted), kCaptionColour);
    return button;
}

void ToastBox::menuButtonCallback(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    RefPtr<ToastBox> keep(this);  // the callback may end the screen that holds the box
    popup::playClick();
    // Runs while the box is still on its parent; the removal follows whichever button was clicked.
    if (clickedCallback) clickedCallback(this, item->getTag());
    removeFromParentAndCleanup(true);
}
