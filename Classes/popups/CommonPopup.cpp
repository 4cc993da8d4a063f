/*
 * Shows a modal notice and hands its one button press to the owner. The constructor picks a set-up
 * method by kind; that method fills a Look and passes it to buildCommon, which stacks backdrop,
 * panel, icon, message and button. Everything hangs below the backdrop, itself a child of the
 * notice, so removing the notice takes the whole tree along. The press comes back through
 * callbackMenuButtons, which runs the owner's callback first and removes the notice afterwards.
 */
#include "Classes/popups/CommonPopup.h"

#include "Classes/popups/PopupFamily.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"

using namespace engine;

namespace {
const Color4B kTextColour{73, 42, 21, 255};
const Color4B kButtonTextColour{255, 255, 255, 255};
constexpr float kDesignWidth = 1024;
constexpr int kConfirmTag = 100;

bool korean() {
    // Read without a default of its own: a missing key counts as English.
    return UserDefault::getInstance()->getIntegerForKey("is_korean") == 1;
}
}  // namespace

/// What distinguishes the two notices.
struct CommonPopup::Look {
    // Ends with a slash, because buildCommon appends the file names to it directly.
    const char* folder;
    const char* icon;
    // Heights are in the panel's own coordinates; the horizontal position is the panel's middle in
    // both notices.
    float iconY;
    const char* message;
    float messageY;
    const char* button;
};

// The parameter hides the member of the same name and is moved from here, so code in this body
// must not use callback.
CommonPopup::CommonPopup(E_POPUP kind, std::function<void(int)> callback)
    : callback(std::move(callback)), kind(kind) {
    Layer::init();
    // Has to be set before the switch, since the set-up methods choose their font sizes by it. The
    // comparison is exact: a width of 1024 gives a 26 point message, any other width 36.
    smallScreen = Director::getInstance()->getWinSize().width == kDesignWidth;
    switch (kind) {
        case NETWORK_ERROR:
            setNetworkErrorUI();
            break;
        case MAINTENANCE:
            setMaintanenceUI();
            break;
    }
}

void CommonPopup::makeBlockMenu() {
    touchBlocker = popup::createBackdrop();
    touchBlocker->setTag(0);
    addChild(touchBlocker);
}

void CommonPopup::setNetworkErrorUI() {
    const bool ko = korean();
    buildCommon({"common/img/popup/network/", "icon_wifi.png", 285,
                 ko ? "네트워크 연결이 불안정해요.\n앱을 재실행해 주세요."
                    : "Something went wrong.\nPlease try again.",
                 173, "확인"});
}

void CommonPopup::setMaintanenceUI() {
    const bool ko = korean();
    buildCommon({"common/img/popup/maintenance/", "icon_maintenance.png", 291,
                 ko ? "서비스 점검 중이에요." : "The app is current under\nmaintenance.", 187,
                 ko ? "확인" : "OK"});
    const float w = panel->getContentSize().width;
    // Added after buildCommon has run, because it needs the finished panel and is then measured
    // against the message.
    Label* when = Label::createWithTTF("(점검 일시 : 2021/02/03))", popup::kFont, smallScreen ? 22 : 32,
                                       Size(), TextHAlignment::CENTER);
    when->setTextColor(kTextColour);
    when->setPosition(w / 2, 150);
    panel->addChild(when);
    // A two-line message (the English one) would run into the date line: lift it clear of it.
    const float overlap = when->getBoundingBox().getMaxY() + 4 - message->getBoundingBox().getMinY();
    // Both labels are children of the panel, so their boxes compare directly. With the date's top
    // at 166 and the message's bottom at 160, overlap is 166 + 4 - 160 = 10; moving the message up
    // by 10 leaves a gap of 4.
    if (overlap > 0) message->setPositionY(message->getPositionY() + overlap);
}

void CommonPopup::buildCommon(const Look& look) {
    const std::string folder = look.folder;
    // Comes first, as the panel is attached to the backdrop made here.
    makeBlockMenu();

    // The panel is used below without a null check, while a missing icon is simply left out.
    panel = Sprite::orEmpty(Sprite::create(folder + "popup_back_3.png"));
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setTag(1);
    const Size screen = Director::getInstance()->getVisibleSize();
    panel->setPosition(screen.width / 2, screen.height / 2);
    touchBlocker->addChild(panel, 1);
    const Size box = panel->getContentSize();

    if (Sprite* icon = Sprite::create(folder + look.icon)) {
        icon->setAnchorPoint({0.5f, 0.5f});
        icon->setPosition(box.width / 2, look.iconY);
        panel->addChild(icon);
    }

    message = Label::createWithTTF(look.message, popup::kFont, smallScreen ? 26 : 36, Size(),
                                   TextHAlignment::CENTER);
    message->setTextColor(kTextColour);
    message->setAnchorPoint({0.5f, 0.5f});
    message->setPosition(box.width / 2, look.messageY);
    panel->addChild(message);

    buttonGroup = Menu::create();
    buttonGroup->setAnchorPoint({0, 0});
    buttonGroup->setPosition(0, 0);
    buttonGroup->setContentSize(box);
    panel->addChild(buttonGroup);

    ScaleMenuItem* confirm =
        ScaleMenuItem::create(folder + "button.png", [this](Ref* sender) { callbackMenuButtons(sender); });
    confirm->setAnchorPoint({0.5f, 0.5f});
    confirm->setPosition(box.width / 2, 73);
    confirm->setTag(kConfirmTag);
    buttonGroup->addChild(confirm);
    popup::addCentredLabel(confirm, look.button, smallScreen ? 23 : 32, kButtonTextColour);
}

void CommonPopup::callbackMenuButtons(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    popup::playClick();
    // The tag decides whether a press counts, so the button must carry kConfirmTag.
    if (item->getTag() != kConfirmTag) return;
    RefPtr<CommonPopup> keep(this);  // the callback may end the screen that holds the notice
    if (callback) callback(0);
    removeFromParentAndCleanup(true);
}
