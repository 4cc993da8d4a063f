#pragma once
// The hub: a wide picture that scrolls sideways under the finger, with the
// title, two characters that react to taps and the seven game icons. A tap on
// an icon starts its game through a 3-second fade.

#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {
class Menu;
class Sprite;
class Touch;
class Event;
class Ref;
class SkeletonAnimation;
}  // namespace engine

class MainScene : public engine::Layer {
public:
    /// A scene holding a new main menu; null when the menu cannot be made.
    static engine::Scene* createScene();
    /// The main menu layer.
    static MainScene* create();
    bool init() override;
    ~MainScene() override;
    const char* getTypeName() const override { return "MainScene"; }

    void makeBg();
    /// Builds the seven icons (dropping any built before).
    void makeGameMenu(bool rebuild);
    void playBackMusic();
    void setAllTouchEnable(bool enabled);
    /// Starts the game of icon index (0..6) through a 3 s fade; other indexes do nothing more.
    void goGame(int index);
    // --- start-up check and dialogs ----------------------------------------------
    /// The start-up check: network test, then one configuration run whose result decides what shows.
    void requestInfo();
    /// Wi-Fi, or else any network, as the host reports it.
    bool checkInternet() const;
    void showLoading();
    void hideLoading();
    /// The network error notice; its button ends the process.
    void showNetworkError();
    /// The service is open (serviceActive is 1).
    bool checkActive() const;
    /// The installed version is older than the newest one the server named.
    bool checkUpdate() const;
    /// The header: promoted app, video link and settings buttons.
    void setHeader();
    void callbackHeaderButtons(engine::Ref* button);
    /// The privacy policy page in the host's web view.
    void showWebView();
    /// The exit question ("종료" ends the process, "아니요" only closes it).
    void makeFinishPopup();
    /// What the configuration run's result leads to (see requestInfo).
    void onConfigured(bool ok);

    /// Tags and z-orders of what the start-up check and the header add to the menu.
    enum DialogTag {
        kLoadingTag = 2,
        kOptionTag = 100,
        kUpdateTag = 102,
        kPromotionTag = 103,
        kExitTag = 105,
        kNetworkErrorTag = 190
    };

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onBackKey();

    // Read by tests and the start-up checks.
    engine::Sprite* getBackground() const { return background; }
    const std::vector<engine::RefPtr<engine::Sprite>>& getGameIcons() const { return gameIcons; }
    const std::vector<engine::RefPtr<engine::SkeletonAnimation>>& getCharacters() const { return characters; }
    bool getIsTouchEnabled() const { return isTouchEnabled; }
    int getSelectedIcon() const { return selectedIcon; }
    int getCharacterSoundId() const { return characterSoundId; }
    engine::Menu* getHeaderMenu() const { return headerMenu; }

private:
    void reactCharacter(size_t index);
    /// Adds a dialog built with `new` (taking over its one reference).
    void showDialog(const engine::RefPtr<engine::Node>& dialog, int zOrder, int tag);
    /// The cross-promotion popup, unless it has nothing to show.
    void showPromotion();
    /// The show or click report of the promoted-app button.
    void reportMoreApp(const char* action) const;

    engine::Size visibleSize;
    engine::Sprite* background = nullptr;
    engine::Menu* gameMenu = nullptr;
    engine::Menu* headerMenu = nullptr;
    std::vector<engine::RefPtr<engine::Sprite>> gameIcons;
    std::vector<engine::RefPtr<engine::SkeletonAnimation>> characters;
    float touchStartX = 0;
    bool isDragging = false;
    bool isTouchEnabled = false;
    int selectedIcon = -1;
    int characterSoundId = -1;
    bool configured = false;  // the start-up check's result has been acted on
    // Expires with the menu, so a configuration run that ends later finds nobody to call.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};
