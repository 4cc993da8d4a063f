/*
 * Asks for consent to the terms and the privacy policy before the main menu opens. init draws the
 * panel with setUi and then lays the touch items over it with setMenu, which finds the panel by
 * its tag. The agreement state has no field of its own: it is the visibility of two highlight
 * sprites, toggled by pressing the rows. When both are visible the accept button is enabled, and
 * pressing it stores the consent and fades over to the menu scene.
 */
#include "Classes/startup/PrivacyPopupScene.h"

#include "Classes/core/Settings.h"
#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "Classes/menu/MainScene.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"

using namespace engine;

namespace {

const char* const kFolder = "common/img/popup/privacy/";
const char* const kFont = "common/font/lumora.ttf";
const Color3B kTextColor{73, 42, 21};

// Tags used with these but written as plain numbers: 4 and 5 for the check marks, 9 and 10 for the
// row highlights, all children of the panel. The rows, links and accept button are children of
// buttonGroup_.
enum Tag { kPanel = 1, kTermsRow = 2, kPrivacyRow = 3, kTermsLink = 6, kPrivacyLink = 7, kAccept = 8 };

std::string image(const char* name) {
    return std::string(kFolder) + name;
}

/// Korean layout when "is_korean" is exactly 1 (read with -1 when absent).
bool layoutKorean() {
    return UserDefault::getInstance()->getIntegerForKey("is_korean", -1) == 1;
}

// Null when the label cannot be made, so callers that position the result check it first.
Label* text(const std::string& s, float size) {
    Label* label = Label::createWithTTF(s, kFont, size);
    if (label) {
        label->setTextColor(Color4B{kTextColor, 255});
        label->setAlignment(TextHAlignment::CENTER);
    }
    return label;
}

// Replaces both pictures at once, so that the look of the accept button follows its enabled state.
void setButtonImages(MenuItemSprite* item, const char* normal, const char* pressed) {
    item->setNormalImage(Sprite::create(image(normal)));
    item->setSelectedImage(Sprite::create(image(pressed)));
}

}  // namespace

Scene* PrivacyPopupScene::createScene() {
    PrivacyPopupScene* layer = create();
    if (!layer) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

PrivacyPopupScene* PrivacyPopupScene::create() {
    return createAutoreleased<PrivacyPopupScene>();
}

bool PrivacyPopupScene::init() {
    if (!Layer::init()) return false;
    setUi();
    // Needs the panel that setUi adds.
    setMenu();
    return true;
}

// Looked up by tag on each call; null until setUi has run.
Node* PrivacyPopupScene::panel() const {
    return getChildByTag(kPanel);
}

void PrivacyPopupScene::setUi() {
    const bool korean = layoutKorean();
    const Size win = Director::getInstance()->getVisibleSize();
    const Vec2 centre{win.width / 2, win.height / 2};

    if (Sprite* bg = Sprite::create(image("background.jpg"))) {
        bg->setAnchorPoint({0.5f, 0.5f});
        bg->setPosition(centre);
        addChild(bg, 0);
    }
    Sprite* popup = Sprite::orEmpty(Sprite::create(image(korean ? "popup.png" : "popup_en.png")));
    popup->setAnchorPoint({0.5f, 0.5f});
    popup->setPosition(centre);
    addChild(popup, 1, kPanel);
    // Vertical positions below are counted down from the panel's top edge, so they follow the
    // height of whichever picture was loaded.
    const float W = popup->getContentSize().width, H = popup->getContentSize().height;

    if (Label* title =
            text(korean ? "서비스 약관 / 개인정보 보호 정책" : "Term of Service / Privacy Policy", 31)) {
        title->setPosition(W / 2, H - 65);
        popup->addChild(title, 3);
    }
    // With a panel 500 high the rows lie at 335 and 247. setMenu repeats these values for the
    // touch areas, so change both together.
    const float rowY[2] = {H - 165, H - 253};
    for (int i = 0; i < 2; ++i) {
        if (Sprite* highlight = Sprite::create(image(korean ? "form_select.png" : "form_select_en.png"))) {
            highlight->setPosition(W / 2, rowY[i]);
            // Hidden means not agreed, so the screen starts with neither box ticked.
            highlight->setVisible(false);
            // Tag 9 is the terms row, 10 the privacy row; isCheckEnable reads the consent from
            // these two.
            popup->addChild(highlight, 0, 9 + i);
        }
    }
    // First index is the row, second the language, with 0 for Korean.
    const char* rowTexts[2][2] = {
        {"서비스 이용 약관 동의 (필수)", "I've read and accept the terms of Service (Rquired)"},
        {"개인정보 수집 및 이용 동의 (필수)", "I've read and Accept the Privacy Policy (Required)"}};
    for (int i = 0; i < 2; ++i) {
        if (Label* row = text(rowTexts[i][korean ? 0 : 1], 20)) {
            // Anchored at the left edge, so both texts start at x 126 whatever their length.
            row->setAnchorPoint({0, 0.5f});
            row->setPosition(126, rowY[i]);
            popup->addChild(row, 3);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (Sprite* frame = Sprite::create(image(korean ? "form.png" : "form_en.png"))) {
            frame->setPosition(W / 2, rowY[i]);
            popup->addChild(frame, 0);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (Sprite* box = Sprite::create(image("check.png"))) {
            box->setPosition(98, rowY[i]);
            popup->addChild(box, 3);
        }
        if (Sprite* mark = Sprite::create(image("check_select.png"))) {
            mark->setPosition(98, rowY[i]);
            mark->setVisible(false);
            // Tags 4 and 5, that is the highlight's tag minus 5, which clickTermBox relies on.
            popup->addChild(mark, 3, 4 + i);
        }
    }
}

void PrivacyPopupScene::setMenu() {
    const bool korean = layoutKorean();
    Node* popup = panel();
    const float W = popup->getContentSize().width, H = popup->getContentSize().height;
    auto callback = [this](Ref* sender) { menuButtonCallbacks(sender); };

    buttonGroup_ = Menu::create();
    buttonGroup_->setAnchorPoint({0, 0});
    buttonGroup_->setPosition(0, 0);
    // Layer 2 lies between the row frames at 0 and the texts and check boxes at 3, so those stay
    // visible above the buttons.
    popup->addChild(buttonGroup_, 2);

    const float rowY[2] = {H - 165, H - 253};
    for (int i = 0; i < 2; ++i) {
        // A pictureless touch area over the drawn row. It spans x 76 to 576, short of the link
        // centred at 664, and at 70 high leaves 18 units between the rows, whose centres are 88
        // apart.
        MenuItem* row = MenuItem::create(callback);
        row->setContentSize({500, 70});
        row->setAnchorPoint({0, 0.5f});
        row->setPosition(76, rowY[i]);
        // Gives kTermsRow for i = 0 and kPrivacyRow for i = 1, so the enum values must stay
        // consecutive; the link tags below depend on the same.
        row->setTag(kTermsRow + i);
        buttonGroup_->addChild(row);
    }
    const float linkY[2] = {H - 165, H - 254};
    for (int i = 0; i < 2; ++i) {
        Label* label = text(korean ? "읽기" : "View", 21);
        MenuItemSprite* link = MenuItemSprite::create(label, nullptr, callback);
        link->setAnchorPoint({0.5f, 0.5f});
        link->setPosition(664, linkY[i]);
        link->setTag(kTermsLink + i);
        buttonGroup_->addChild(link);
    }
    MenuItemSprite* accept = MenuItemSprite::create(Sprite::create(image("button_off.png")),
                                                    Sprite::create(image("button_on.png")), callback);
    accept->setAnchorPoint({0.5f, 0.5f});
    accept->setPosition(W / 2, H - 351);
    accept->setTag(kAccept);
    // Matches the hidden marks; clickTermBox enables it once both rows are ticked.
    accept->setEnabled(false);
    if (Label* label = text(korean ? "확인" : "Accept", 27)) {
        label->setPosition(accept->getContentSize().width / 2, accept->getContentSize().height / 2);
        accept->addChild(label, 3);
    }
    buttonGroup_->addChild(accept);
}

void PrivacyPopupScene::menuButtonCallbacks(Ref* sender) {
    sound::playEffect("sound/ui_base_2.mp3");
    // The cast is unchecked: this handler may be given to nodes only, as the menu items in setMenu
    // are.
    switch (static_cast<Node*>(sender)->getTag()) {
        case kTermsRow:
            clickTermBox(9);
            break;
        case kPrivacyRow:
            clickTermBox(10);
            break;
        case kTermsLink:
            clickViewBox(6);
            break;
        case kPrivacyLink:
            clickViewBox(7);
            break;
        case kAccept:
            clickAcceptButton();
            break;
        default:
            break;
    }
}

// Derives the consent from the highlights, not from the check marks. A highlight that was not
// created counts as not agreed.
bool PrivacyPopupScene::isCheckEnable() const {
    Node* terms = panel()->getChildByTag(9);
    Node* privacy = panel()->getChildByTag(10);
    return terms && privacy && terms->isVisible() && privacy->isVisible();
}

// Takes the highlight's tag and flips the highlight and its mark together: 9 goes with mark 4, 10
// with mark 5. Both start hidden, so they stay in step, and a second press withdraws the
// agreement.
void PrivacyPopupScene::clickTermBox(int t) {
    Node* popup = panel();
    if (Node* highlight = popup->getChildByTag(t)) highlight->setVisible(!highlight->isVisible());
    if (Node* mark = popup->getChildByTag(t - 5)) mark->setVisible(!mark->isVisible());
    auto* accept = static_cast<MenuItemSprite*>(buttonGroup_->getChildByTag(kAccept));
    if (!accept) return;
    // Checked after the flip, so unticking either row disables the button again.
    if (isCheckEnable()) {
        accept->setEnabled(true);
        // The enabled button shows the "on" picture and turns to "off" while pressed; the disabled
        // state swaps the two.
        setButtonImages(accept, "button_on.png", "button_off.png");
    } else {
        accept->setEnabled(false);
        setButtonImages(accept, "button_off.png", "button_on.png");
    }
}

void PrivacyPopupScene::clickViewBox(int t) {
    // The links read the language without a default of their own: absent means English.
    const bool korean = UserDefault::getInstance()->getIntegerForKey("is_korean", 0) == 1;
    // Stays null for a tag that is neither link, and then no page is opened.
    const char* path = nullptr;
    if (t == kTermsLink)
        path = korean ? "/policy/kr/service/" : "/policy/en/service/";
    else if (t == kPrivacyLink)
        path = korean ? "/policy/kr/privacy/" : "/policy/en/privacy/";
    // The paths begin with a slash, and the server address is joined to them with nothing in
    // between.
    if (path) Util::getInstance()->openNativeWebView(Settings::policyServer() + path);
}

void PrivacyPopupScene::clickAcceptButton() {
    if (auto* accept = static_cast<MenuItem*>(buttonGroup_->getChildByTag(kAccept)))
        accept->setEnabled(false);
    // The screen is on its way out: no row or link reacts any more.
    buttonGroup_->setEnabled(false);
    // Stored and flushed before the fade starts, so the consent does not depend on the app living
    // through the next 1.5 seconds.
    UserDefault::getInstance()->setBoolForKey("isCheckPrivacy", true);
    UserDefault::getInstance()->flush();

    // Starts fully transparent, and at layer 100 it covers the background at 0 and the panel at 1
    // as it darkens.
    LayerColor* black = LayerColor::create(Color4B{0, 0, 0, 0}, 1280, 720);
    black->setAnchorPoint({0, 0});
    black->setPosition(0, 0);
    addChild(black, 100);
    black->runAction(Sequence::create(FadeIn::create(1.5f), RemoveSelf::create()));
    // Waits as long as the fade takes, so the scene changes when the screen has gone black. The
    // two durations must be kept equal.
    runAction(Sequence::create(DelayTime::create(1.5f), CallFunc::create([] {
                                   if (Scene* menu = MainScene::createScene())
                                       Director::getInstance()->replaceScene(menu);
                               })));
}
