/*
 * Carries a mini-game from its opening picture to the return to the main menu, mostly through
 * timed action sequences. initOpeningScene arms a tap, menuStartCallback takes it, and startGame
 * clears the opening and calls gameBegin; later initEndingScene arms a second tap, which fades out
 * into exitGame. init has to run before any of this, because the other steps use optionMenu and
 * visibleSize without checking them. The flags isPaused, isEnding and isLeaving are shared by the
 * buttons, the taps and the back key, and decide which of them may still act. Sound runs through
 * both the music player and AudioPlayer, so pausing or stopping has to address the two.
 */
#include "Classes/game/GameScene.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Classes/core/HostBridge.h"
#include "Classes/core/JsonNesting.h"
#include "Classes/core/Sound.h"
#include "Classes/core/Util.h"
#include "Classes/game/Caption.h"
#include "Classes/game/Narration.h"
#include "Classes/menu/MainScene.h"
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
#include "engine/platform/FileUtils.h"
#include "engine/platform/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"

using namespace engine;

namespace {

// Drawing order among the game layer's children. The fades at 99 cover the option button and the
// bursts, so the opening and ending layers hide both; the opening's cover at 100 lies over the
// opening layer, and the pause menu at 101 lies over them all.
constexpr int kZOptionMenu = 10;
constexpr int kZBurst = 98;
constexpr int kZFade = 99;
constexpr int kZCover = 100;
constexpr int kZPauseMenu = 101;

// Must differ from 0 and 1, which initEndingScene gives to two other children of the same ending
// layer.
constexpr int kTagEndingCaption = 2;

// Seconds before a tap item becomes live, so that a stray early touch does not skip the picture.
// In the opening the hint delay is added to it: live at 3 seconds, hand at 3 + 3 = 6.
constexpr float kTapDelay = 3.0f;
// A child who has not tapped this long after the opening could take the tap is shown where to tap.
constexpr float kTapHintDelay = 3.0f;
// Shares the opening layer with kTagOpeningTap (10), so the two must differ: menuStartCallback
// removes each by its tag.
constexpr int kTagTapHint = 11;
constexpr float kTapHintY = 200;
constexpr float kCaptionY = 80;
constexpr int kStarFrames = 10;

// Pairs of frame list and texture. The star frames, the countdown digits and the pause box are
// looked up by frame name, so these have to be loaded before those lookups.
const char* const kSharedAtlases[][2] = {
    {"img_game.plist", "img_game.png"},
    {"data_game.plist", "data_game.png"},
    {"img_effect.plist", "img_effect.png"},
};

// Fetches the player anew for each use. A kept pointer would not survive stopEffect, which ends
// the player.
MusicPlayer& music() {
    return *MusicPlayer::getInstance();
}

LayerColor* blackLayer(uint8_t opacity) {
    return LayerColor::create(Color4B{0, 0, 0, opacity});
}

/// An invisible tap area of size, centred on the screen, disabled until setIsEdEnable.
MenuItemImage* tapItem(const Size& size, const Size& screen, const MenuCallback& callback) {
    // Without a picture the item has no size of its own, so setContentSize is what gives it an
    // area to touch.
    MenuItemImage* item = MenuItemImage::create(nullptr, nullptr, callback);
    item->setContentSize(size);
    item->setPosition(screen.width / 2, screen.height / 2);
    item->setEnabled(false);
    return item;
}

}  // namespace

// Reads the store on each call and needs an exact match; any other value selects the ordinary
// music and the immediate start.
bool isSeasonalVariant() {
    return UserDefault::getInstance()->getStringForKey("gameKey") == "christmasNilo";
}

// --- base initialisation ----------------------------------------------------------------

bool GameScene::init() {
    if (!Layer::init()) return false;

    // The lambda calls the virtual onKeyReleased, so a game that overrides it receives the key.
    // Tying the listener to this layer's place in the scene graph also ties it to the layer's
    // life, which the captured pointer relies on.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(keys, this);

    // Seeds the process-wide std::rand with whole seconds, so two scenes initialised within the
    // same second draw the same sequence.
    std::srand(unsigned(engine::wallClockSeconds()));

    // These resets overwrite what a game set earlier: hasStartCountdown and the narration counts
    // have to be assigned after GameScene::init() returns, while gamePath has to be set before it.
    isPaused = hasStartCountdown = isEnding = isLeaving = isTapEnabled = isPauseByBackKey = false;
    opNarrationCount = edNarrationCount = -1;
    openingLayer = nullptr;
    visibleSize = Director::getInstance()->getVisibleSize();
    log("gamePath===%s", gamePath.c_str());

    readStrings();
    log("_opText = %s", opText.c_str());
    log("_edText = %s", edText.c_str());

    for (const auto& atlas : kSharedAtlases)
        SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas[0], atlas[1]);

    MyMenuItem* option = MyMenuItem::create("option.png", [this](Ref* sender) { menuStopCallback(sender); });
    if (option) option->setPosition(visibleSize.width - 40, visibleSize.height - 40);
    // If the button's picture cannot be loaded an empty menu stands in, because the opening, the
    // ending and the pause code enable and disable optionMenu without a null check.
    optionMenu = option ? Menu::create(option) : Menu::create();
    optionMenu->setPosition(0, 0);
    addChild(optionMenu, kZOptionMenu);

    // effectStar0.png to effectStar9.png in playing order: 10 frames at 0.05 seconds make a burst
    // of half a second.
    std::vector<SpriteFrame*> stars;
    char name[32];
    for (int i = 0; i < kStarFrames; ++i) {
        std::snprintf(name, sizeof name, "effectStar%d.png", i);
        stars.push_back(SpriteFrameCache::getInstance().getSpriteFrameByName(name));
    }
    // Stored under the name that showEffect looks up, so a burst need not collect its frames
    // again.
    AnimationCache::getInstance().addAnimation(Animation::createWithSpriteFrames(stars, 0.05f, 1),
                                               "effect_anim");
    return true;
}

// Clears both texts first, so every early return leaves empty captions and the game still runs.
// gamePath is used as a plain prefix and must end with its separator: "a/" gives "a/strings.json".
void GameScene::readStrings() {
    opText.clear();
    edText.clear();
    char name[512];
    std::snprintf(name, sizeof name, "%sstrings.json", gamePath.c_str());
    if (!FileUtils::getInstance().isFileExist(name)) {
        log("game data file %s not found", name);
        return;
    }
    const std::vector<unsigned char> bytes = FileUtils::getInstance().getDataFromFile(name);
    // The text ends at the first NUL, as a C string read of the file would.
    std::string text(bytes.begin(), bytes.end());
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    // Has to come before Parse: the parser recurses once per nesting level by default, so a very
    // deep file could exhaust the stack.
    if (!jsonNestingWithinLimit(text)) {
        log("game data file %s nests deeper than %d levels; no captions", name, kMaxJsonNesting);
        return;
    }
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    // FindMember may be called only on an object, so a valid file whose root is an array or a
    // number is turned away here too.
    if (doc.HasParseError() || !doc.IsObject()) {
        log("game data file %s is not a JSON object", name);
        return;
    }
    // A missing member is accepted silently and leaves the text empty; a member of another type is
    // logged. Copying by length keeps a NUL that the JSON wrote as an escape.
    auto copyString = [&doc, &name](const char* member, std::string& out) {
        auto it = doc.FindMember(member);
        if (it == doc.MemberEnd()) return;
        if (it->value.IsString())
            out.assign(it->value.GetString(), it->value.GetStringLength());
        else
            log("game data file %s: %s is not a string", name, member);
    };
    copyString("opText", opText);
    copyString("edText", edText);
}

// --- opening --------------------------------------------------------------------------------

void GameScene::initOpeningScene(Node* picture, const std::string& skeletonName) {
    // gameBegin then runs inside this call, so a game must have set all its fields before calling
    // initOpeningScene.
    if (!picture) {
        startGame(nullptr);
        return;
    }
    // Lies above the opening layer and fades away in one second, revealing the picture, then
    // removes itself. The narration starts as it ends.
    LayerColor* cover = blackLayer(255);
    addChild(cover, kZCover);
    cover->runAction(Sequence::create(FadeOut::create(1.0f), RemoveSelf::create()));

    music().playBackgroundMusic(isSeasonalVariant() ? gamePath + "bgm_op.mp3" : "sound/game_intro.mp3", true);
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { startNarration(); })));

    isTapEnabled = isEnding = isPaused = false;
    optionMenu->setEnabled(false);

    openingLayer = blackLayer(255);
    addChild(openingLayer, kZFade);

    // The whole screen takes the tap here, unlike the ending.
    MenuItemImage* tap = tapItem(visibleSize, visibleSize, [this](Ref* item) { menuStartCallback(item); });
    Menu* tapMenu = Menu::create(tap);
    tapMenu->setAnchorPoint({0, 0});
    tapMenu->setPosition(0, 0);
    tapMenu->setTag(kTagOpeningTap);
    openingLayer->addChild(tapMenu, 3);
    tap->runAction(Sequence::create(DelayTime::create(kTapDelay),
                                    CallFunc::create([this, tap] { setIsEdEnable(tap); }),
                                    DelayTime::create(kTapHintDelay), CallFunc::create([this] { showTapHint(); })));

    picture->setAnchorPoint({0, 0});
    picture->setPosition(0, 0);
    openingLayer->addChild(picture, 0);

    // Used without a check because createCaption never returns null; an empty text simply shows
    // nothing.
    Node* caption = createCaption(opText, visibleSize.width);
    caption->setPosition(visibleSize.width / 2, kCaptionY);
    openingLayer->addChild(caption, 1);

    // Only the picture's descendants fade. A picture without children keeps its opacity and
    // appears through the cover's fade alone.
    fadeAll(picture, true, 0);
    fadeAll(picture, false, 1.0f);
}

void GameScene::showTapHint() {
    // startGame sets openingLayer to null, so a late call finds nothing to decorate; a hand
    // already present is not doubled.
    if (!openingLayer || openingLayer->getChildByTag(kTagTapHint)) return;
    Sprite* hand = Sprite::create("image/game/tap_hint.png");
    if (!hand) return;  // logged; the opening still takes its tap
    hand->setPosition(visibleSize.width / 2, kTapHintY);
    hand->setOpacity(0);
    // The fade and the endless pulse change different properties, so they run side by side. One
    // pulse takes 0.6 + 0.6 = 1.2 seconds, between scale 1.0 and 1.15.
    hand->runAction(FadeIn::create(0.5f));
    hand->runAction(RepeatForever::create(
        Sequence::create(EaseSineInOut::create(ScaleTo::create(0.6f, 1.15f)),
                         EaseSineInOut::create(ScaleTo::create(0.6f, 1.0f)))));
    openingLayer->addChild(hand, 2, kTagTapHint);
}

void GameScene::startNarration() {
    playNarration("op");
}

void GameScene::menuStartCallback(Ref* item) {
    // The opening's music and narration stop before the tap's own sound starts, so that sound is heard.
    HostBridge::get().stopMusic();
    AudioPlayer::stopAll();
    playEffect("sound/game_base_5.mp3");
    // With its tap menu gone the opening cannot be tapped again, so the game is not started twice.
    // The layer itself stays until startGame, which keeps the picture visible while the black
    // fades in.
    if (openingLayer) {
        openingLayer->removeChildByTag(kTagOpeningTap);
        openingLayer->removeChildByTag(kTagTapHint);
    }

    LayerColor* black = blackLayer(0);
    addChild(black, kZFade);
    // The seasonal opening darkens for 3 seconds, the ordinary one goes on at once. startGame runs
    // before this black is removed, because it first lays its own opaque black; the other order
    // would let the scene show through between them.
    black->runAction(Sequence::create(FadeIn::create(isSeasonalVariant() ? 3.0f : 0.0f),
                                      CallFunc::create([this] { startGame(nullptr); }),
                                      CallFunc::create([this, black] { removeSprite(black); })));
}

// Serves both taps. The flag is set even for a null item, and onKeyReleased reads it during the
// ending.
void GameScene::setIsEdEnable(MenuItem* item) {
    if (item) item->setEnabled(true);
    isTapEnabled = true;
}

void GameScene::startGame(Node* node) {
    music().playBackgroundMusic(isSeasonalVariant() ? gamePath + "bgm_main.mp3" : "sound/play0.mp3", true);
    optionMenu->setEnabled(true);

    // The digits 3, 2 and 1 appear at 0.5, 1.5 and 2.5 seconds for one second each (k = 0 gives
    // icon_start_3.png). The start picture follows at 3.5, just as the 1 has faded, and goes at
    // 3.5 + 0.5 + 1.5 = 5.5 seconds. A missing frame leaves its slot empty without shifting the
    // others.
    if (hasStartCountdown) {
        playEffect("sound/game_base_1.mp3");
        const Vec2 centre{visibleSize.width / 2, visibleSize.height / 2};
        for (int k = 0; k < 3; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "icon_start_%d.png", 3 - k);
            Sprite* digit = Sprite::createWithSpriteFrameName(name);
            if (!digit) continue;
            digit->setPosition(centre);
            digit->setOpacity(0);
            addChild(digit, kZBurst);
            // The actions of zero length set the starting look, double size and opaque, at the
            // moment the delay ends; until then opacity 0 hides the digit.
            digit->runAction(Sequence::create(
                DelayTime::create(k + 0.5f), Spawn::create(ScaleTo::create(0, 2.0f), FadeTo::create(0, 255)),
                Spawn::create(ScaleTo::create(1.0f, 1.0f), FadeOut::create(1.0f)), RemoveSelf::create()));
        }
        if (Sprite* start = Sprite::createWithSpriteFrameName("icon_start_4.png")) {
            start->setPosition(centre);
            start->setOpacity(0);
            addChild(start, kZBurst);
            start->runAction(Sequence::create(DelayTime::create(3.5f), FadeTo::create(0, 255),
                                              EaseElasticOut::create(ScaleTo::create(0.5f, 1.2f), 0.3f),
                                              DelayTime::create(1.5f), RemoveSelf::create()));
        }
    }

    // Hides the swap from opening to game: it is added before the opening is removed, and the
    // activities built in gameBegin come into view as it fades.
    LayerColor* black = LayerColor::create(Color4B::black(), visibleSize.width, visibleSize.height);
    addChild(black, kZFade);
    black->runAction(Sequence::create(FadeOut::create(3.0f), RemoveSelf::create()));

    // The pointer must be cleared with the removal, since showTapHint and menuStartCallback test
    // it before use.
    if (openingLayer) {
        removeChild(openingLayer);
        openingLayer = nullptr;
    }
    // Comes last, so the game builds its activities with the opening gone and the option button
    // enabled.
    gameBegin();
}

// --- ending ----------------------------------------------------------------------------------

void GameScene::initEndingScene(Node* picture, Node* keep, const std::string& skeletonName) {
    // Set first, because from here on the back key leaves instead of pausing, and closing a pause
    // menu no longer enables the option button.
    isEnding = true;
    stopAllSounds();
    if (!picture) {
        exitGame();
        return;
    }
    if (isSeasonalVariant()) {
        music().playBackgroundMusic(gamePath + "bgm_ed.mp3", true);
    } else {
        playEffect("sound/game_base_4.mp3");
        music().playBackgroundMusic("sound/end.mp3", true);
    }
    runAction(Sequence::create(DelayTime::create(1.5f), CallFunc::create([this] { endingNarration(); })));
    optionMenu->setEnabled(false);

    // Opaque and above the game, whose nodes stay alive underneath until the scene is replaced.
    LayerColor* ending = blackLayer(255);
    ending->setTag(kTagEndingLayer);
    addChild(ending, kZFade);

    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    picture->setOpacity(0);
    picture->runAction(FadeIn::create(1.0f));
    ending->addChild(picture, 0);

    Node* caption = createCaption(edText, visibleSize.width);
    caption->setPosition(visibleSize.width / 2, kCaptionY);
    caption->setTag(kTagEndingCaption);
    ending->addChild(caption, 1);

    // keep is never looked at; a raw pointer, so the tap holds no reference to the game's nodes.
    MenuItemImage* tap =
        tapItem(Size{visibleSize.width / 2, visibleSize.height / 2}, visibleSize,
                [this, keep, skeletonName](Ref* item) { menuEndCallback(item, keep, skeletonName); });
    // The tap area is half the screen in each direction and centred: 400 by 240 on a screen of 800
    // by 480. Touches near the edges do not leave the ending.
    Menu* tapMenu = Menu::create(tap);
    tapMenu->setPosition(0, 0);
    ending->addChild(tapMenu, 2);
    tap->runAction(Sequence::create(DelayTime::create(kTapDelay),
                                    CallFunc::create([this, tap] { setIsEdEnable(tap); })));

    Menu* spareMenu = Menu::create();
    spareMenu->setTag(0);
    spareMenu->setPosition(0, 0);
    ending->addChild(spareMenu, 3);
    Layer* spareLayer = Layer::create();
    spareLayer->setTag(1);
    ending->addChild(spareLayer, 0);
}

void GameScene::endingNarration() {
    traceGame("game.ending");
    playNarration("ed");
}

void GameScene::menuEndCallback(Ref* item, Node* keep, const std::string& skeletonName) {
    stopAllSounds();
    // The disabled item stops a second tap, and isLeaving makes onKeyReleased ignore the back key.
    // Without them another fade, and with it a second exitGame, could start during this one.
    if (auto* menuItem = dynamic_cast<MenuItem*>(item)) menuItem->setEnabled(false);
    isLeaving = true;
    fadeOutAndExit(1.0f);
}

void GameScene::fadeOutAndExit(float seconds) {
    LayerColor* black = blackLayer(0);
    // Has the same z as the ending layer but is added later, so it is drawn over it.
    addChild(black, kZFade);
    black->runAction(Sequence::create(FadeIn::create(seconds), CallFunc::create([this] { exitGame(); })));
}

namespace {

/// Stops the actions of node and of its descendants down to levels below it, and holds the descendants.
/// The game stays on screen during the fade to the menu, and a skeleton's listener or an update there
/// must not start its next step (a sound, a new action) after the child has left. The game layer itself
/// is left to its own update, which stops there.
void stopAndHoldBelow(Node* node, int levels) {
    // Runs before the level check, so nodes at the last level still lose their actions. With
    // levels 6, descendants down to depth 6 are stopped and held, deeper ones are not reached.
    node->stopAllActions();
    if (levels == 0) return;
    // A copy, so the loop does not depend on the child list staying unchanged.
    const std::vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        child->pause();
        stopAndHoldBelow(child, levels - 1);
    }
}

}  // namespace

void GameScene::exitGame() {
    // The pause menu may be holding the scene; nothing must stay held behind the menu.
    Director::getInstance()->getScheduler().resumeAllTargets();
    // Must follow resumeAllTargets, which would otherwise release the nodes held here.
    stopAndHoldBelow(this, 6);

    stopAllSounds();
    stopEffect();

    // What only the game used goes once the menu has taken over; what the menu asks for again is kept.
    Director::getInstance()->purgeCachedDataAfterSceneChange();

    // If no menu can be made, the stopped game scene stays on screen and only the log tells why.
    if (Scene* menu = MainScene::createScene())
        Director::getInstance()->replaceScene(TransitionFade::create(3.0f, menu));
    else
        log("GameScene: the main menu could not be created");
    // Cuts any AudioPlayer sound that was started while the menu was being created.
    AudioPlayer::stopAll();
}

void GameScene::fadeAll(Node* node, bool toTransparent, float seconds) {
    if (!node) return;
    const std::vector<Node*> children = node->getChildren();  // a copy: fades may end and remove nodes
    for (Node* child : children) {
        // Every descendant gets its own FadeTo of the same length, so all depths fade together
        // rather than one after another.
        child->runAction(FadeTo::create(seconds, toTransparent ? 0 : 255));
        if (child->getChildrenCount() > 0) fadeAll(child, toTransparent, seconds);
    }
}

void GameScene::removeSprite(Node* node) {
    if (node) node->removeFromParent();
}

// --- pause menu and back key -------------------------------------------------------------

void GameScene::menuStopCallback(Ref* sender) {
    // A second opening would overwrite pauseMenu and leave the first dim layer on screen with no
    // handle to remove it.
    if (isPaused) return;
    isPaused = true;
    optionMenu->setEnabled(false);
    // Built before the scheduler is paused, because pauseAllTargets needs the finished layer as
    // the one exception.
    Node* dim = buildPauseMenu();
    pauseMenu = dim;

    AudioPlayer::pauseAll();
    music().pauseAllEffects();
    music().pauseBackgroundMusic();
    // Everything but the menu stops, also what starts or is made while it is open.
    Director::getInstance()->getScheduler().pauseAllTargets(dim);
    // Started after the pause, so it is heard.
    playEffect("sound/ui_base_10.mp3");
}

Node* GameScene::buildPauseMenu() {
    LayerColor* dim = blackLayer(150);
    addChild(dim, kZPauseMenu);
    // Only the menu's buttons react: the dim layer claims every other touch, so none reaches the game.
    auto* blocker = EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](Touch*, Event*) { return true; };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(blocker, dim);

    // A missing frame is logged by the cache; the buttons still work.
    Sprite* box = Sprite::orEmpty(Sprite::createWithSpriteFrameName("edit_box.png"));
    box->setPosition(visibleSize.width / 2, visibleSize.height / 2);
    dim->addChild(box);

    // The buttons' positions are in the box's own coordinates, as their menu sits at its origin.
    // For a box 200 high the outer buttons lie at 100 and the larger sound button at 88.5.
    const float b = box->getContentSize().height;
    struct Button {
        const char* frame;
        MenuCallback callback;
        Vec2 position;
        float scale;
    };
    const Button buttons[] = {
        {"home.png", [this](Ref* item) { menuExitCallback(item); }, {59.5f, b / 2}, 1.0f},
        {sound::isOn() ? "edit_1.png" : "edit_1_1.png",
         [this](Ref* item) { menuSoundCallback(item); },
         {150.5f, b / 2 - 11.5f},
         1.3f},
        {"cancel.png", [this](Ref* item) { menuResumeCallback(item); }, {243.5f, b / 2}, 1.0f},
    };
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    // A button whose picture is missing is left out, and the others keep their places because each
    // position is fixed.
    for (const Button& button : buttons) {
        MyMenuItem* item = MyMenuItem::create(button.frame, button.callback);
        if (!item) continue;
        item->setPosition(button.position);
        item->setScale(button.scale);
        menu->addChild(item);
    }
    box->addChild(menu);
    return dim;
}

// Needs no resume beforehand: exitGame releases the paused scheduler itself.
void GameScene::menuExitCallback(Ref* item) {
    if (auto* menuItem = dynamic_cast<MenuItem*>(item)) menuItem->setEnabled(false);
    exitGame();
}

void GameScene::menuSoundCallback(Ref* item) {
    playEffect("sound/ui_base_1.mp3");
    Util* util = Util::getInstance();
    auto* button = dynamic_cast<MyMenuItem*>(item);
    // The new state is worked out once and then drives volumes, store and picture, so these cannot
    // disagree. Music is muted by volume rather than stopped, so it need not be started again when
    // sound returns.
    const bool on = !util->isBackSound;
    util->isBackSound = on;
    music().setBackgroundMusicVolume(on ? 1.0f : 0.0f);
    music().setEffectsVolume(on ? 1.0f : 0.0f);
    // Switching on does not resume: paused sounds wait for the menu to close.
    if (!on) AudioPlayer::pauseAll();
    UserDefault::getInstance()->setBoolForKey("isBackSound", on);
    // Written out at once, so the choice survives if the app is killed while the menu is open.
    UserDefault::getInstance()->flush();
    if (button) button->setFrame(on ? "edit_1.png" : "edit_1_1.png");
}

void GameScene::menuResumeCallback(Ref* item) {
    // Cleared so that the next back key can open the menu again; while it is set, further presses
    // do nothing.
    isPauseByBackKey = false;
    playEffect("sound/ui_base_2.mp3");
    music().resumeAllEffects();
    music().resumeBackgroundMusic();  // muted by its volume while sound is off
    // With sound switched off what the menu paused stays paused: nothing may be heard until it is on.
    if (sound::isOn()) AudioPlayer::resumeAll();
    // During the ending the option button stays off: a second pause menu must not open there.
    if (!isEnding) optionMenu->setEnabled(true);
    isPaused = false;
    // Removed from the scene before the handle is dropped, so getPauseMenu returns null once the
    // menu has gone.
    if (pauseMenu) pauseMenu->removeFromParent();
    pauseMenu = nullptr;
    Director::getInstance()->getScheduler().resumeAllTargets();
}

void GameScene::onKeyReleased(KeyCode key, Event* event) {
    if (key != KeyCode::BACK || isLeaving) return;
    // Leaves with the same one-second fade as the tap. isLeaving is set before the fade, so
    // another press returns at the top. Sounds play on during the fade and stop in exitGame.
    if (isEnding) {
        if (!isTapEnabled) return;
        isLeaving = true;
        fadeOutAndExit(1.0f);
        return;
    }
    // Pressing back again does not close the menu. If the option button opened it,
    // menuStopCallback returns at its isPaused check.
    if (!isPauseByBackKey) {
        isPauseByBackKey = true;
        menuStopCallback(nullptr);
    }
}

// --- sound -------------------------------------------------------------------------------------

void GameScene::stopAllSounds() {
    // Leaves the music player usable, so initEndingScene can start new music directly afterwards;
    // stopEffect goes further and ends the player.
    music().stopAllEffects();
    music().stopBackgroundMusic();
    AudioPlayer::stopAll();
}

int GameScene::playEffect(const std::string& path) {
    return sound::playEffect(path);
}

void GameScene::playEffectDelayed(const std::string& path, float seconds) {
    // The path is captured by value, because the caller's string may be gone when the delay ends.
    // The action belongs to this layer, so exitGame cancels it.
    runAction(
        Sequence::create(DelayTime::create(seconds), CallFunc::create([this, path] { playEffect(path); })));
}

void GameScene::playEffects(const std::string list[], int count) {
    playNarrationList(list, count);
}

void GameScene::playEffectsDelayed(const std::string list[], int count, float seconds) {
    // The returned count belongs to the stored list and replaces the caller's. The files wait in
    // the shared narrPath, so another setNarrationList call during the delay would change what is
    // played.
    count = setNarrationList(list, count);
    runAction(Sequence::create(DelayTime::create(seconds),
                               CallFunc::create([this, count] { playEffects(narrPath, count); })));
}

void GameScene::playNarration(const std::string& kind) {
    // The switch has to be checked here, since playEffects does not look at it.
    if (!sound::isOn()) return;
    const bool opening = kind == "op";
    const int configured = opening ? opNarrationCount : edNarrationCount;
    // Unset (-1), 0 and 1 all mean a single file. An ending count of 2 gives narr_ed.mp3 and
    // narr_ed_2.mp3: the first has no number, and numbering starts at 2.
    const int n = configured > 1 ? configured : 1;
    // narr_op.mp3, narr_op_2.mp3, narr_op_3.mp3 ... in the game's folder.
    std::vector<std::string> files(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string& file = files[size_t(i)];
        file = gamePath;
        file += opening ? "narr_op" : "narr_ed";
        if (i > 0) {
            file += '_';
            file += std::to_string(i + 1);
        }
        file += ".mp3";
    }
    playEffects(files.data(), n);
}

void GameScene::stopEffect() {
    music().stopAllEffects();
    MusicPlayer::end();
    // The player comes back with full volumes; while sound is off they must stay at 0.
    Util::getInstance()->applySoundSwitchToMusic();
    AudioPlayer::stopAll();
    HostBridge::get().stopMusic();
}

void GameScene::traceGame(const char* type, int stage) const {
    TraceEvent event(type);
    event.str("game", getTypeName());
    // Stage 0 is a real stage and is written; only negative values leave the field out.
    if (stage >= 0) event.integer("stage", stage);
    event.emit();
}

Sprite* GameScene::picture(const std::string& file) const {
    return Sprite::orEmpty(Sprite::create(gamePath + file));
}

Sprite* GameScene::frame(const std::string& name) {
    return Sprite::orEmpty(Sprite::createWithSpriteFrameName(name));
}

// --- star burst ------------------------------------------------------------------------------

void GameScene::showEffect(const Vec2& point) {
    Animate* burst = Animate::create(AnimationCache::getInstance().getAnimation("effect_anim"));
    // Checked before the sprite is made, so no empty sprite without a removing action is left in
    // the scene.
    if (!burst) return;  // both lookups log the missing animation
    Sprite* sprite = Sprite::create();
    sprite->setScale(1.2f);
    sprite->setPosition(point);
    // Each burst has its own sprite, which removes itself after the last frame, so several can
    // overlap without any bookkeeping.
    sprite->runAction(Sequence::create(burst, RemoveSelf::create()));
    addChild(sprite, kZBurst);
}
