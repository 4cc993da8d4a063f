#pragma once
// A small game built on GameScene the way the seven games are: it sets its
// folder, runs the base initialisation, sets its own base fields, and opens
// with or without a picture. Its gameBegin starts a per-frame update and a
// moving marker, so tests can see whether the game runs or is frozen; finish()
// calls the ending as a game does after its last activity.

#include <string>

#include "Classes/game/GameScene.h"

namespace gametest {

struct TestGameOptions {
    std::string gamePath = "game_test/";
    /// Opens with gamePath + "op.jpg" (like the games with an opening picture).
    bool withPicture = false;
    int opNarrationCount = -1;
    int edNarrationCount = -1;
    bool countdown = false;
    /// A narration count set before the base initialisation (which must reset it).
    int earlyNarrationCount = -1;
};

class TestGameScene : public GameScene {
public:
    static TestGameScene* create(const TestGameOptions& options);
    bool init(const TestGameOptions& options);
    using GameScene::init;
    TestGameScene() { ++alive; }
    ~TestGameScene() override;
    const char* getTypeName() const override { return "TestGameScene"; }

    void gameBegin() override;
    void update(float dt) override { ++updates; }

    /// The ending, as a game calls it after its last activity (with the picture gamePath + "ed.jpg").
    void finish(bool withPicture = true);

    // The base fields, readable by tests.
    using GameScene::edNarrationCount;
    using GameScene::edText;
    using GameScene::gamePath;
    using GameScene::hasStartCountdown;
    using GameScene::isEnding;
    using GameScene::isLeaving;
    using GameScene::isPauseByBackKey;
    using GameScene::isPaused;
    using GameScene::isTapEnabled;
    using GameScene::openingLayer;
    using GameScene::opNarrationCount;
    using GameScene::opText;
    using GameScene::optionMenu;
    using GameScene::visibleSize;

    int gameBegins = 0;
    /// Whether the scene was already on screen when gameBegin ran.
    bool runningAtGameBegin = false;
    int updates = 0;
    /// A node of the game that moves right by 60 points a second once the game has begun.
    engine::Node* marker = nullptr;

    /// Number of test games alive.
    static int alive;
};

}  // namespace gametest
