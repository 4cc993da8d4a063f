#pragma once
// The hub: a wide picture that scrolls sideways under the finger, with the
// title, two characters that react to taps and the seven game icons. A tap on
// an icon starts its game through a 3-second fade.

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {
class Menu;
class Sprite;
class Touch;
class Event;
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
    /// The start-up check against the server; nothing yet on this build.
    void requestInfo();
    /// The exit question; nothing yet on this build.
    void makeFinishPopup();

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
};
