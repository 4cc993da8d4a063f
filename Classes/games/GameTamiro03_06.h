#pragma once
// The flying game: the hero's plane flies over an endlessly scrolling sky and
// ground and follows the child's drag. Items float in on two lanes: apples
// fill the gauge, poison apples stun the plane, boosters make it grow and the
// world speed up for a few seconds. The 40th apple (the counter starts at 7)
// sends the plane off and the ending follows. It is driven by one per-frame
// update; there are no activity layers.

#include <vector>

#include "Classes/game/GameScene.h"
#include "engine/base/Types.h"

namespace engine {
class Event;
class Layer;
class ProgressTimer;
class Scene;
class Sprite;
class Touch;
}  // namespace engine

class GameTamiro03_06 : public GameScene {
public:
    /// A new engine scene holding one new game, or null (with a log line) when the game cannot be made.
    static engine::Scene* createScene();
    /// A new game (opening started), or null when its initialisation fails.
    static GameTamiro03_06* create();
    /// Set-up: base initialisation, countdown, touch listener, assets, then the opening.
    bool init() override;
    const char* getTypeName() const override { return "GameTamiro03_06"; }

    /// Loads the item sheet, builds the five animations, creates gameLayer and preloads the effects.
    void addInfo();
    /// Starts the flight once the opening is over.
    void gameBegin() override;
    /// Builds the playing field, enables play and schedules the narration.
    void makeBg();
    /// Appends count items at nextItemX onwards.
    void makeItem(int count);
    /// Appends a band of 20 clouds ahead of the view.
    void makeBackCloud();
    /// Applies the latest touch: 0 = began (star burst), 1 = moved (the plane follows).
    void playGame(int phase);
    /// End of a stun: the plane flies normally again and blinks.
    void endStuck();
    /// End of a boost: the plane blinks.
    void endFever();
    /// End of the blinking.
    void endReady();
    /// Starts the ending.
    void endGame();

    /// One frame of flight: scrolling, clouds, items, and at most one hit or one removal.
    void update(float dt) override;

    /// Item tags; a hit item is marked with kTagTaken.
    static constexpr int kTagApple = 10;
    static constexpr int kTagBooster = 11;
    static constexpr int kTagPoison = 12;
    static constexpr int kTagTaken = -1;
    /// Apples counted when the goal is reached.
    static constexpr int kGoal = 40;

protected:
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);

    /// One item of a kind (by tag) at (x, y) in itemLayer, bobbing; a booster also plays its animation.
    engine::Sprite* addItem(int tag, float x, float y);
    /// The plane's hit box in screen coordinates.
    engine::Rect planeHitBox() const;

    engine::Vec2 touchPoint;
    engine::Vec2 lastTouchPoint;
    bool isPlayEnable = false;
    bool isFever = false;
    bool isStuck = false;
    bool isReady = false;
    int appleCount = 0;
    float distance = 0;
    float nextDecoX = 0;
    float nextItemX = 0;
    engine::Sprite* bgFirst = nullptr;
    engine::Sprite* bgSecond = nullptr;
    engine::Sprite* groundFirst = nullptr;
    engine::Sprite* groundSecond = nullptr;
    engine::Sprite* plane = nullptr;
    engine::Layer* gameLayer = nullptr;
    engine::Layer* cloudLayer = nullptr;
    engine::Layer* itemLayer = nullptr;
    engine::ProgressTimer* gauge = nullptr;

private:
    void makeCloudBand(float baseX);
    void scrollWorld();
    void manageClouds();
    /// Scans this frame's items oldest first; handles one hit or removes one item out of view.
    void scanItems();
    void hitApple(engine::Sprite* apple);
    void hitBooster(engine::Sprite* booster);
    void hitPoison(engine::Sprite* poison);
    /// The copy of a taken item that hops up from where it was and fades.
    void makeJumpingCopy(engine::Sprite* item);
    void reachGoal();
    /// Ten blinks over 2 s, then endReady.
    void blinkPlane();
    /// The plane's loop of an animation by name, forever.
    void playPlaneLoop(const char* animation);

    // This frame's items and the clouds to check: kept between frames so the update does not allocate.
    std::vector<engine::Node*> frameItems_;
    std::vector<engine::Node*> cloudScratch_;
};
