#pragma once
// The base of every mini-game scene. It gives each game the same frame: its
// asset folder and captions, the shared atlases, the option (pause) button,
// the opening and the ending, the pause menu with the sound switch, the back
// key, the sound operations and the star burst. A game sets gamePath, runs
// GameScene::init(), sets its own base fields, calls initOpeningScene and
// builds its activities in gameBegin(), which the base calls once the
// opening is over; after its last activity it calls initEndingScene.

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {
class Event;
class Menu;
class MenuItem;
class Sprite;
enum class KeyCode;
}  // namespace engine

class GameScene : public engine::Layer {
public:
    /// The base initialisation; the game sets gamePath before running it.
    bool init() override;
    const char* getTypeName() const override { return "GameScene"; }

    /// Called once the opening is over; the game builds its activities here.
    virtual void gameBegin() {}

    // --- opening and ending ------------------------------------------------------
    /// Shows the opening picture with its caption and narration and waits for a tap; with a null
    /// picture the game starts at once.
    void initOpeningScene(engine::Node* picture, const std::string& skeletonName);
    /// The opening narration.
    void startNarration();
    /// The opening's tap: fades into the game.
    void menuStartCallback(engine::Ref* item);
    /// Enables the opening's or ending's tap item.
    void setIsEdEnable(engine::MenuItem* item);
    /// The opening waiting for its tap long after it could take one: a hand pulses over the tap area,
    /// until the tap.
    void showTapHint();
    /// Ends the opening (music, option button, countdown, fade from black) and calls gameBegin().
    void startGame(engine::Node* node);
    /// Shows the ending picture with its caption, music and narration and waits for a tap; with a null
    /// picture it leaves at once. keep and skeletonName are only handed on to the tap.
    void initEndingScene(engine::Node* picture, engine::Node* keep, const std::string& skeletonName);
    /// The ending narration.
    void endingNarration();
    /// The ending's tap: fades to black and leaves.
    void menuEndCallback(engine::Ref* item, engine::Node* keep, const std::string& skeletonName);
    /// Stops everything of the game, empties the frame and texture caches and returns to a new main menu.
    void exitGame();
    /// Fades every descendant of node (not node itself) to transparent or opaque over seconds.
    void fadeAll(engine::Node* node, bool toTransparent, float seconds);
    /// Removes node from its parent (null is ignored).
    void removeSprite(engine::Node* node);

    // --- pause menu and back key ---------------------------------------------------
    /// Opens the pause menu (nothing while it is open).
    void menuStopCallback(engine::Ref* sender);
    /// Home button: leaves the game.
    void menuExitCallback(engine::Ref* item);
    /// Sound button: switches sound off or on and remembers the choice.
    void menuSoundCallback(engine::Ref* item);
    /// Resume button: closes the pause menu and lets everything run again.
    void menuResumeCallback(engine::Ref* item);
    /// The open pause menu's root (the dim layer holding the box and its buttons), null while it is closed:
    /// the one handle to it, for closing it and for anything that needs to know it is there.
    engine::Node* getPauseMenu() const { return pauseMenu.get(); }
    /// The back key: leaves from an enabled ending, otherwise opens the pause menu.
    virtual void onKeyReleased(engine::KeyCode key, engine::Event* event);

    // --- sound -------------------------------------------------------------------------
    /// Plays path once at full volume when sound is on; its id, or the audio player's invalid id when sound
    /// is off or the file cannot be played.
    int playEffect(const std::string& path);
    /// playEffect(path) after seconds (the switch is looked at then).
    void playEffectDelayed(const std::string& path, float seconds);
    /// Plays count files one after another (the narration list); does not look at the sound switch.
    void playEffects(const std::string list[], int count);
    /// Copies the list into the narration list now and plays it after seconds.
    void playEffectsDelayed(const std::string list[], int count, float seconds);
    /// The game's opening ("op") or ending (any other kind) narration, when sound is on.
    void playNarration(const std::string& kind);
    /// Stops every sound: effects, the music player (shut down), the audio player and the host's.
    void stopEffect();

    /// A short star burst at point (scene coordinates).
    void showEffect(const engine::Vec2& point);

    /// Tag of the opening's tap menu, in the opening layer.
    static constexpr int kTagOpeningTap = 10;
    /// Tag of the ending layer, in the game layer.
    static constexpr int kTagEndingLayer = 789;

protected:
    /// One trace line of type naming this game, and the stage when it is not negative.
    void traceGame(const char* type, int stage = -1) const;
    /// A picture file of the game's folder, or an empty sprite (the loader logs the name).
    engine::Sprite* picture(const std::string& file) const;
    /// A frame of the sprite-frame cache, or an empty sprite (the cache logs the name).
    static engine::Sprite* frame(const std::string& name);

    engine::Size visibleSize;
    std::string gamePath;
    bool isPaused = false;
    bool hasStartCountdown = false;
    int opNarrationCount = -1;
    int edNarrationCount = -1;
    bool isEnding = false;
    bool isLeaving = false;
    bool isTapEnabled = false;
    bool isPauseByBackKey = false;
    std::string opText;
    std::string edText;
    engine::Node* openingLayer = nullptr;
    engine::Menu* optionMenu = nullptr;

private:
    void readStrings();
    /// Adds the dim layer with the box and its three buttons; returns the dim layer.
    engine::Node* buildPauseMenu();
    engine::RefPtr<engine::Node> pauseMenu;
    /// A black layer at opacity 0 over everything that fades in over seconds and then leaves the game.
    void fadeOutAndExit(float seconds);
    /// Stops the sound effects, the music and every sound of the audio player.
    void stopAllSounds();
};

/// True when the persistent "gameKey" selects the seasonal opening and ending.
bool isSeasonalVariant();
