#pragma once
// What the monkey reads of the screen: the running scene's nodes, searched
// the way a tester looks at a dump. Shared by its checks and by the child who
// knows the rules (desktop/MonkeyChild.h).

#include <functional>

namespace engine {
class Node;
}
class GameScene;
class MainScene;

namespace monkey {

/// Calls fn on node and on every node below it, parents first.
void forEachNode(engine::Node* node, const std::function<void(engine::Node*)>& fn);
/// The first node under root, parents first, that match accepts; null if none.
engine::Node* findNode(engine::Node* root, const std::function<bool(engine::Node*)>& match);

/// The main menu when it is the running scene's layer (not while a fade leads to it), else null.
MainScene* runningMenu();
/// The game of the running scene, or null.
GameScene* runningGame();

/// The open pause menu of a game: the child of the game layer holding the home, sound and resume buttons.
struct PauseMenu {
    engine::Node* root = nullptr;
    engine::Node* home = nullptr;
    engine::Node* sound = nullptr;
    engine::Node* resume = nullptr;
};
/// The pause menu game shows now (all null when it is closed or game is null).
PauseMenu openPauseMenu(GameScene* game);

}  // namespace monkey
