/*
 * Runs the main menu from its start-up check to the launch of a game. init hooks up input, builds
 * the picture with its characters and icons, turns touch on and then asks for the configuration,
 * whose result ends in a notice or in the header buttons. Touches are measured in the background's
 * own coordinates, and one touch becomes a character's reaction, a sideways scroll or the start of
 * a game. isTouchEnabled is shared by both paths: once goGame clears it, new touches and late
 * start-up results are ignored.
 */
#include "Classes/menu/MainScene.h"

#include <cmath>
#include <iterator>

#include "Classes/core/HostBridge.h"
#include "Classes/core/Settings.h"
#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "Classes/effects/ToastBox.h"
#include "Classes/menu/GameLauncher.h"
#include "Classes/net/CommonRPC.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "Classes/popups/PopupFamily.h"
#include "Classes/ui/MyMenuItem.h"
#include "engine/action/Actions.h"
#include "engine/action/Animate.h"
#include "engine/assets/AnimationCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Process.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"

using namespace engine;

namespace {

// One character: its Spine files, its place on the background picture with y counted from the top,
// and the sound of its reaction.
struct CharacterSlot {
    const char* json;
    const char* atlas;
    float x, yFromTop;
    const char* sound;
};

constexpr CharacterSlot kCharacters[2] = {
    {"tamiro_3_a.json", "tamiro_3_a.atlas", 144, 395, "sound/character/tamiro_smile.mp3"},
    {"tamiro_3_d.json", "tamiro_3_d.atlas", 1645, 399, "sound/character/tumbo_smile.mp3"},
};

// Both distances are in background coordinates: the radius around a character's position that
// counts as a tap on it, and the sideways travel beyond which a touch becomes a drag.
constexpr float kCharacterReach = 150;
constexpr float kDragThreshold = 10;

// Header buttons; the two downloaded pictures are scaled to about 112 points wide.
constexpr int kMoreAppButton = 0, kVideoButton = 1, kSettingsButton = 3;

// Small pictures are stretched to 112 points and larger ones shrunk to 105: a width of 56 gives 2,
// a width of 210 gives 0.5. The first test also keeps a zero width out of the division.
float headerIconScale(float width) {
    if (width <= 0) return 1;  // an inert button without picture
    return width <= 112 ? 112 / width : 105 / width;
}

// The loading layer lies above the dialogs, and the exit question lies below both.
constexpr int kDialogZ = 180;
constexpr int kLoadingZ = 185;
// The loading dots stand below the lower row of icons (whose bottom edge is near y 110).
constexpr float kLoadingDotsY = 60;
constexpr int kExitQuestionZ = 100;

// Serves as the callback of the notices that leave nothing to go on with; the number it receives
// makes no difference.
void endProcess(int) {
    engine::exitProcess(0);
}

}  // namespace

Scene* MainScene::createScene() {
    MainScene* layer = create();
    if (!layer) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

MainScene* MainScene::create() {
    return createAutoreleased<MainScene>();
}

MainScene::~MainScene() {
    gameIcons.clear();
    characters.clear();
}

bool MainScene::init() {
    if (!Layer::init()) return false;
    visibleSize = Director::getInstance()->getVisibleSize();

    // Only a touch for which onTouchBegan returns true is followed by the moved and ended calls,
    // which is how a tap on a character stays out of dragging and launching.
    auto* touch = EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touch->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touch->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(touch, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event*) {
        if (key == KeyCode::BACK) onBackKey();
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(keys, this);

    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    frames.addSpriteFramesWithFile("img_box.plist", "img_box.png");

    // The loading indicator of the start-up check plays this.
    std::vector<SpriteFrame*> loading;
    // The second frame comes twice so that the dots run forward and back: 1, 2, 3, 2, at 0.2 s
    // each, 0.8 s a round. This has to be registered before requestInfo, because showLoading
    // fetches it by name.
    for (const char* name : {"load_1.png", "load_2.png", "load_3.png", "load_2.png"})
        loading.push_back(frames.getSpriteFrameByName(name));
    AnimationCache::getInstance().addAnimation(
        Animation::createWithSpriteFrames(loading, 0.2f, Animation::kLoopForever), "load_anim");

    // The order matters: setAllTouchEnable can only reach gameMenu once makeBg has made it, and
    // onConfigured drops any result that arrives while touch is off, so requestInfo comes last.
    makeBg();
    playBackMusic();
    setAllTouchEnable(true);
    requestInfo();
    return true;
}

void MainScene::makeBg() {
    characterSoundId = -1;
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    frames.addSpriteFramesWithFile("data_item.plist", "data_item.png");
    frames.addSpriteFramesWithFile("img_loading.plist", "img_loading.png");
    const float h = visibleSize.height;

    // With the anchor in the lower left corner, x = 0 shows the picture's left edge, which the
    // limits in onTouchMoved rely on. Icons and characters are children of the picture and scroll
    // with it; the title and the header are children of the layer and stay put.
    background = Sprite::orEmpty(Sprite::create("tamiro_3_back.jpg"));
    background->setAnchorPoint({0, 0});
    background->setPosition(0, 0);
    addChild(background);

    if (Sprite* title = Sprite::create("tamiro_title.png")) {
        title->setAnchorPoint({0.5f, 0.5f});
        title->setPosition(602, h - 39);
        addChild(title);
    }

    gameMenu = Menu::create();
    gameMenu->setAnchorPoint({0, 0});
    gameMenu->setPosition(0, 0);
    background->addChild(gameMenu, 2);
    headerMenu = Menu::create();
    headerMenu->setAnchorPoint({0, 0});
    headerMenu->setPosition(0, 0);
    addChild(headerMenu, 3);

    makeGameMenu(true);

    for (size_t i = 0; i < 2; ++i) {
        const CharacterSlot& slot = kCharacters[i];
        SkeletonAnimation* character = SkeletonAnimation::createWithJsonFile(slot.json, slot.atlas, 1.0f);
        if (!character) continue;
        // The tables count y from the top while the engine counts from the bottom: in a view 640
        // high, 395 from the top becomes 245.
        character->setPosition(slot.x, h - slot.yFromTop);
        character->setAnimation(0, "1", true);
        background->addChild(character);
        // A finished reaction on track 1 brings the idle loop back.
        character->setCompleteListener([character](spine::TrackEntry* entry) {
            // Spine reports completion at the end of every round of a loop as well, so without
            // this test the idle on track 0 would be reset each time it came round.
            if (entry->getTrackIndex() != 1) return;
            character->setToSetupPose();
            character->clearTracks();
            character->setAnimation(0, "1", true);
        });
        characters.emplace_back(character);
    }
}

void MainScene::makeGameMenu(bool) {
    // The old icons must leave the background before the list lets go of them, or they would stay
    // on the picture with nothing here tracking them. The bool argument has no effect.
    for (auto& icon : gameIcons) icon->removeFromParent();
    gameIcons.clear();
    const float h = visibleSize.height;
    const auto slots = gameSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        Sprite* icon = Sprite::orEmpty(Sprite::createWithSpriteFrameName(slots[i].icon));
        // One icon is added per slot, so an icon's place in gameIcons is also its slot index;
        // onTouchBegan and goGame depend on that.
        icon->setTag(int(i));
        icon->setPosition(slots[i].x, h - slots[i].yFromTop);
        background->addChild(icon, 2);
        gameIcons.emplace_back(icon);
    }
}

void MainScene::playBackMusic() {
    MusicPlayer::getInstance()->playBackgroundMusic("sound/back.mp3", true);
}

// Beyond blocking touches, the flag tells onConfigured and showPromotion whether the menu is still
// in use.
void MainScene::setAllTouchEnable(bool enabled) {
    isTouchEnabled = enabled;
    if (gameMenu) gameMenu->setEnabled(enabled);
}

// The tag decides whether the back key can close the dialog: onBackKey looks for four of them and
// passes over the rest.
void MainScene::showDialog(const RefPtr<Node>& dialog, int zOrder, int tag) {
    TraceEvent("menu.dialog")
        .str("dialog", dialog->getTypeName())
        .integer("tag", tag)
        .integer("z", zOrder)
        .emit();
    dialog->setAnchorPoint({0, 0});
    dialog->setPosition(0, 0);
    addChild(dialog, zOrder, tag);
}

bool MainScene::checkInternet() const {
    Util* util = Util::getInstance();
    return util->isWifiConnected() || util->isNetWorkConnected();
}

void MainScene::requestInfo() {
    // Without a network no configuration run is started, so the header is not built either.
    if (!checkInternet()) {
        showNetworkError();
        return;
    }
    // Comes before the run starts, so that onConfigured finds the layer to remove however soon the
    // result arrives.
    showLoading();
    // The run outlives the menu when the child leaves for a game first: its result must then do nothing.
    CommonRPC::getInstance()->startNetwork([this](bool ok) { onConfigured(ok); },
                                           std::weak_ptr<const void>(alive));
}

void MainScene::onConfigured(bool ok) {
    // Runs are not serialised: an earlier menu's run may report here too. The first result decides.
    // A menu on its way into a game (goGame turned touch off for good) shows nothing more.
    if (configured || !isTouchEnabled) return;
    configured = true;
    TraceEvent("menu.configured").flag("ok", ok).emit();
    hideLoading();
    Util* util = Util::getInstance();
    // The first case that fits wins: failed run, closed service, old version, and only then the
    // normal menu with its header. A closed service with an old version therefore shows just the
    // maintenance notice.
    if (!ok) {
        showNetworkError();
    } else if (!checkActive()) {
        showDialog(makeRef<CommonPopup>(MAINTENANCE, endProcess), kDialogZ, Node::kInvalidTag);
    } else if (checkUpdate()) {
        const bool korean = UserDefault::getInstance()->getIntegerForKey("is_korean") == 1;
        const RefPtr<ToastBox> update =
            makeRef<ToastBox>([](ToastBox*, int) { Util::getInstance()->updateApp(); },
                         korean ? "새로운 버전으로 업데이트해 주세요." : "Please Update new version.",
                         korean ? "확인" : "Ok", "", true);
        showDialog(update, kDialogZ, kUpdateTag);
    } else {
        setHeader();
        if (util->isTimeToShowPopup())
            runAction(
                Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { showPromotion(); })));
    }
}

void MainScene::showPromotion() {
    if (!isTouchEnabled) return;  // the child has picked a game meanwhile
    const RefPtr<AdAppPopup> promotion = makeRef<AdAppPopup>();
    // A popup with nothing to show is never added, and the local reference lets go of it on
    // return.
    if (!promotion->hasContent()) return;
    showDialog(promotion, kDialogZ, kPromotionTag);
}

void MainScene::showLoading() {
    // Black at alpha 100 of 255 dims the menu to roughly 60 percent of its brightness.
    LayerColor* loading = LayerColor::create(Color4B{0, 0, 0, 100});
    loading->setAnchorPoint({0, 0});
    loading->setPosition(0, 0);
    if (Sprite* dots = Sprite::create()) {
        // Below the icons, on the ground, where they cover no icon's label.
        dots->setPosition(visibleSize.width / 2, kLoadingDotsY);
        if (Animate* play = Animate::create(AnimationCache::getInstance().getAnimation("load_anim")))
            dots->runAction(play);
        loading->addChild(dots);
    }
    addChild(loading, kLoadingZ, kLoadingTag);
    TraceEvent("menu.loading").flag("shown", true).emit();
}

void MainScene::hideLoading() {
    // Leaving early makes a repeated call harmless and keeps the trace to one "hidden" event for
    // each layer removed.
    if (!getChildByTag(kLoadingTag)) return;
    removeChildByTag(kLoadingTag);
    TraceEvent("menu.loading").flag("shown", false).emit();
}

void MainScene::showNetworkError() {
    // The value 190 serves as both z-order and tag, which puts this notice above the dialogs and
    // the loading layer. The back key does not look for this tag.
    showDialog(makeRef<CommonPopup>(NETWORK_ERROR, endProcess), kNetworkErrorTag, kNetworkErrorTag);
}

bool MainScene::checkActive() const {
    return Util::getInstance()->serviceActive == 1;
}

bool MainScene::checkUpdate() const {
    Util* util = Util::getInstance();
    // Equal versions need no update: 11 against a latest 12 asks for one, 12 or 13 does not.
    return util->getVersionCode() < util->latestVersionCode;
}

// Works in two passes, because the board behind the downloaded buttons is added before them and
// depends on whether at least one of their pictures is usable.
void MainScene::setHeader() {
    const float h = visibleSize.height;
    Util* util = Util::getInstance();
    const std::string folder = FileUtils::getInstance().getWritablePath();
    const struct {
        int tag;
        std::string image;
        float x, yFromTop;
        bool downloaded;
    } buttons[] = {
        {kMoreAppButton, folder + Util::getImageName(util->moreAppIcon), 102, 19, true},
        {kVideoButton, folder + Util::getImageName(util->tvImage), 216, 19, true},
        {kSettingsButton, "image/main/button_setup.png", 967, 9, false},
    };
    bool usable[std::size(buttons)];
    bool anyDownloaded = false;
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // Only downloaded pictures are tested; the settings button uses one of the app's own and
        // always counts as usable.
        usable[i] = !buttons[i].downloaded || CommonRPC::isUsablePicture(buttons[i].image);
        anyDownloaded = anyDownloaded || (buttons[i].downloaded && usable[i]);
    }
    // The board is the backing of the downloaded buttons; alone it would be an empty frame.
    if (anyDownloaded) {
        if (Sprite* board = Sprite::create("image/main/button_ad.png")) {
            board->setPosition(145, h - 69);
            addChild(board, 2);
        }
    }
    for (size_t i = 0; i < std::size(buttons); ++i) {
        const auto& b = buttons[i];
        // Keeps a button that is already there from being added a second time.
        if (headerMenu->getChildByTag(b.tag)) continue;
        // A button whose picture did not come would be an empty spot that reacts to nothing.
        if (!usable[i]) continue;
        ScaleMenuItem* item =
            ScaleMenuItem::create(b.image, [this](Ref* sender) { callbackHeaderButtons(sender); });
        // Anchored at the middle of the top edge, so scaling leaves x and the top where they are.
        // At 112 points wide, the button at 102 spans 46 to 158 and the one at 216 spans 160 to
        // 272, which leaves 2 points between them.
        item->setAnchorPoint({0.5f, 1.0f});
        item->setPosition(b.x, h - b.yFromTop);
        if (b.downloaded) item->setScale(headerIconScale(item->getContentSize().width));
        item->setTag(b.tag);
        headerMenu->addChild(item);
    }
    TraceEvent("menu.header").integer("buttons", int(headerMenu->getChildrenCount())).emit();
    // Shown only when its button is: a report of a promotion nobody saw would mislead the server.
    if (headerMenu->getChildByTag(kMoreAppButton)) reportMoreApp("show");
}

void MainScene::reportMoreApp(const char* action) const {
    Util* util = Util::getInstance();
    CommonRPC::getInstance()->setUserAction(action, util->getPackageID(), util->getOS(), util->getLanguage(),
                                            1, 0, 0, 0, util->moreAppPackage);
}

void MainScene::callbackHeaderButtons(Ref* button) {
    // The sender arrives as a plain Ref; the cast gives access to its tag, which selects the
    // action below.
    auto* item = dynamic_cast<Node*>(button);
    if (!item) return;
    popup::playClick();
    Util* util = Util::getInstance();
    switch (item->getTag()) {
        case kMoreAppButton:
            util->move_app(util->moreAppPackage);
            reportMoreApp("click");
            break;
        case kVideoButton:
            HostBridge::get().moveYoutube(util->tvLink);
            break;
        case kSettingsButton: {
            const RefPtr<OptionPopup> options = makeRef<OptionPopup>(CATEGORY_TWO, [this](int index) {
                log("%s [%d] %s , Button Index : %d", "MainScene.cpp", __LINE__, "operator()", index);
                // Other buttons of the options popup are only logged here.
                if (index == OptionPopup::kPrivacyTag) showWebView();
            });
            showDialog(options, kDialogZ, kOptionTag);
            break;
        }
        default:
            break;
    }
}

void MainScene::showWebView() {
    Util* util = Util::getInstance();
    // Any language other than "korean" gets the English page.
    const char* path = util->getLanguage() == "korean" ? "/policy/kr/privacy/" : "/policy/en/privacy/";
    util->openNativeWebView(Settings::policyServer() + path);
}

void MainScene::makeFinishPopup() {
    const RefPtr<ToastBox> question = makeRef<ToastBox>(
        [](ToastBox*, int button) {
            // Only button 1 ends the process; for any other answer this callback does nothing.
            if (button == 1) engine::exitProcess(0);
        },
        "앱을 종료할까요?", "아니요", "종료", true);
    showDialog(question, kExitQuestionZ, kExitTag);
}

void MainScene::reactCharacter(size_t i) {
    SkeletonAnimation* character = characters[i].get();
    // The idle on track 0 is cleared first so that it does not mix with the reaction. The reaction
    // plays once on track 1, the track whose end makes the listener from makeBg restore the idle.
    // A tap during a reaction starts it afresh.
    character->setToSetupPose();
    character->clearTracks();
    character->setAnimation(1, "2", false);
    // Both characters share one sound id, so a new reaction cuts off the sound of the one before,
    // whichever character made it.
    if (characterSoundId != AudioPlayer::INVALID_AUDIO_ID) AudioPlayer::stop(characterSoundId);
    characterSoundId = sound::playEffect(kCharacters[i].sound);
}

bool MainScene::onTouchBegan(Touch* touch, Event*) {
    // Only the finger with id 0 counts; a second finger can neither scroll nor start a game.
    if (touch->getId() != 0 || !isTouchEnabled) return false;
    // Converting to the picture's coordinates keeps the hit tests right after scrolling: with the
    // background at x = -200, a tap at 300 on the layer is at 500 on the picture.
    const Vec2 p = background->convertToNodeSpace(touch->getLocation());
    touchStartX = p.x;
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i]->getPosition().distance(p) <= kCharacterReach) {
            reactCharacter(i);
            // Refusing the touch here means no drag or launch can follow from a tap on a
            // character.
            return false;
        }
    }
    selectedIcon = -1;
    isDragging = false;
    for (size_t i = 0; i < gameIcons.size(); ++i) {
        if (gameIcons[i]->getBoundingBox().containsPoint(p)) {
            selectedIcon = int(i);
            break;
        }
    }
    return true;
}

void MainScene::onTouchMoved(Touch* touch, Event*) {
    const float x = background->convertToNodeSpace(touch->getLocation()).x;
    if (!isDragging) {
        // Up to 10 points sideways still counts as a tap: from 500, a move to 508 keeps the icon
        // selected, one to 511 drops it and begins the drag. Restarting the measurement at x keeps
        // the picture from jumping by the distance already covered.
        if (std::fabs(x - touchStartX) > kDragThreshold) {
            isDragging = true;
            selectedIcon = -1;
            touchStartX = x;
        }
        return;
    }
    const float newX = background->getPositionX() + (x - touchStartX);
    // The lowest x that still fills the view: a view of 1000 and a picture of 1800 give -800. A
    // picture no wider than the view gives zero or more, and then no step passes the test below.
    const float minX = visibleSize.width - background->getContentSize().width;
    // Strict on both edges: a step that would reach or pass an edge is dropped, not clamped.
    if (0 > newX && newX > minX) background->setPositionX(newX);
    // Read again because the picture may just have moved under the finger. With the background at
    // -100 and the finger going from 500 to 480, the picture moves to -120 and the finger is over
    // 500 again; keeping 480 would spoil the next step.
    touchStartX = background->convertToNodeSpace(touch->getLocation()).x;
}

void MainScene::onTouchEnded(Touch*, Event*) {
    // The selection is -1 when the touch began beside the icons or turned into a drag.
    if (selectedIcon != -1) goGame(selectedIcon);
}

void MainScene::goGame(int index) {
    sound::playEffect("sound/ui_base_4.mp3");
    // Switched off before the fade begins, so a second tap during those 3 seconds can not start
    // another game.
    setAllTouchEnable(false);
    if (Scene* game = createGameScene(index))
        Director::getInstance()->replaceScene(TransitionFade::create(3.0f, game, Color3B::black()));
}

void MainScene::onBackKey() {
    // One press closes one popup, the first found in this order. With none of them open the exit
    // question appears, and a further press finds it by kExitTag and closes it, so repeated
    // presses do not pile up questions.
    for (int tag : {kPromotionTag, kOptionTag, kUpdateTag, kExitTag}) {
        if (Node* popup = getChildByTag(tag)) {
            popup->removeFromParent();
            return;
        }
    }
    makeFinishPopup();
}
