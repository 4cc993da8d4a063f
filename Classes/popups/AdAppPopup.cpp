#include "Classes/popups/AdAppPopup.h"

#include "Classes/core/HostBridge.h"
#include "Classes/core/Util.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/PopupFamily.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"

using namespace engine;

namespace {
const std::string kFolder = "common/img/popup/adpopup/";
const Color4B kWhite{255, 255, 255, 255};
}  // namespace

AdAppPopup::AdAppPopup() {
    Layer::init();
    setPopupInfo();
    if (!chosen) return;  // nothing to advertise
    makeBlockMenu();
    setUi();
}

float AdAppPopup::captionScale(float width) {
    return width > kCaptionWidth ? kCaptionWidth / width : 1.0f;
}

void AdAppPopup::setPopupInfo() {
    Util* util = Util::getInstance();
    if (util->popupList.empty()) {
        log("AdAppPopup: the promotion list is empty; nothing to show");
        return;
    }
    int first = util->getPopupIndex();
    if (first < 0 || first >= int(util->popupList.size())) first = 0;
    // A promotion whose picture did not come, or is not one the app can show, is left out of the rotation:
    // the next one with a picture is shown instead.
    const int count = int(util->popupList.size());
    int i = first;
    while (!hasUsablePicture(util->popupList[size_t(i)])) {
        i = (i + 1) % count;
        if (i == first) {
            log("AdAppPopup: no promotion has a picture that can be shown; nothing to show");
            return;
        }
    }
    const PopupInfo& info = util->popupList[size_t(i)];
    imageName = info.img;
    targetPackage = info.package;
    captionText = info.imgText;
    chosen = true;
    util->setPopupIndex(i + 1);
}

bool AdAppPopup::hasUsablePicture(const PopupInfo& info) {
    return Util::isPlainFileName(info.img) &&
           CommonRPC::isUsablePicture(FileUtils::getInstance().getWritablePath() + info.img);
}

void AdAppPopup::makeBlockMenu() {
    dimmingLayer = popup::createBackdrop();
    dimmingLayer->setTag(0);
    addChild(dimmingLayer);
}

void AdAppPopup::setUi() {
    const std::string file = FileUtils::getInstance().getWritablePath() + imageName;
    // The name comes from the server: only a file of the writable folder itself, which is where the
    // downloaded pictures are, never a path that leads elsewhere.
    if (Util::isPlainFileName(imageName)) picture = Sprite::create(file);
    if (!picture) {
        // A promotion whose picture is not there would be a dark screen with two loose buttons.
        log("AdAppPopup: the promotion picture %s cannot be shown; popup left empty", file.c_str());
        removeAllChildren();
        dimmingLayer = nullptr;
        return;
    }
    picture->setAnchorPoint({0.5f, 0.5f});
    const Size screen = Director::getInstance()->getVisibleSize();
    picture->setPosition(screen.width / 2, screen.height / 2);
    picture->setTag(1);
    dimmingLayer->addChild(picture, 1);
    const Size box = picture->getContentSize();

    buttonGroup = Menu::create();
    buttonGroup->setAnchorPoint({0, 0});
    buttonGroup->setPosition(0, 0);
    buttonGroup->setContentSize(box);
    picture->addChild(buttonGroup, 2);

    auto handler = [this](Ref* sender) { menuButtonCallback(sender); };
    ScaleMenuItem* close = ScaleMenuItem::create(kFolder + "button_close.png", handler);
    close->setAnchorPoint({0.5f, 0.5f});
    close->setPosition(box.width - 20, box.height - 20);
    close->setTag(kCloseTag);
    buttonGroup->addChild(close);

    ScaleMenuItem* store = ScaleMenuItem::create(kFolder + "button.png", handler);
    store->setAnchorPoint({0.5f, 0.5f});
    store->setPosition(box.width / 2, -5);  // its centre just below the picture's lower edge
    store->setTag(kStoreTag);
    buttonGroup->addChild(store);
    const bool korean = Util::getInstance()->getLanguage() == "korean";
    popup::addCentredLabel(store, korean ? "앱스토어 가기" : "Go to Store", 23, kWhite);

    caption = Label::createWithTTF(captionText, popup::kFont, 32, Size(), TextHAlignment::CENTER);
    caption->setTextColor(kWhite);
    // The picture comes from the server in any colours: a dark rim keeps the white caption readable.
    caption->enableOutline(Color4B{60, 40, 20, 255}, 2);
    caption->setAnchorPoint({0.5f, 0.5f});
    caption->setPosition(box.width / 2, 396);
    caption->setScale(captionScale(caption->getContentSize().width));
    picture->addChild(caption);

    report("show");
}

void AdAppPopup::menuButtonCallback(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    popup::playClick();
    switch (item->getTag()) {
        case kStoreTag:
            moveAppStore(targetPackage);
            break;  // the popup stays open
        case kCloseTag:
            removeFromParentAndCleanup(true);
            break;
        default:
            break;
    }
}

void AdAppPopup::moveAppStore(const std::string& package) {
    HostBridge& host = HostBridge::get();
    if (host.reachesHost()) {
        // The store page covers the app; the frame loop comes back with the foreground.
        Director::getInstance()->stopAnimation();
        host.moveAppStore(package);
    }
    report("click");
}

void AdAppPopup::report(const char* action) const {
    Util* util = Util::getInstance();
    CommonRPC::getInstance()->setUserAction(action, util->getPackageID(), util->getOS(), util->getLanguage(),
                                            0, 0, 0, 1, targetPackage);
}
