/*
 * Depth-first searches of the running scene's node tree find the menu layer, the game layer and
 * the buttons of an open pause menu. forEachNode() is the walk beneath both findNode() and
 * openPauseMenu(), and nodes are recognised by their dynamic type or by the picture name in their
 * dump text.
 */
#include "desktop/MonkeyScreen.h"

#include <string>

#include "Classes/game/GameScene.h"
#include "Classes/menu/MainScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace monkey {

void forEachNode(Node* node, const std::function<void(Node*)>& fn) {
    if (!node) return;
    fn(node);
    for (Node* child : node->getChildren()) forEachNode(child, fn);
}

Node* findNode(Node* root, const std::function<bool(Node*)>& match) {
    Node* found = nullptr;
    // The walk has no early exit: after the first hit the test short-circuits, so match is not
    // called again, though the remaining nodes are still visited.
    forEachNode(root, [&](Node* n) {
        if (!found && match(n)) found = n;
    });
    return found;
}

MainScene* runningMenu() {
    return dynamic_cast<MainScene*>(findNode(Director::getInstance()->getRunningScene(),
                                             [](Node* n) { return dynamic_cast<MainScene*>(n); }));
}

GameScene* runningGame() {
    return dynamic_cast<GameScene*>(findNode(Director::getInstance()->getRunningScene(),
                                             [](Node* n) { return dynamic_cast<GameScene*>(n); }));
}

namespace {

/// A button whose picture is one of frames (a menu item whose child shows it).
bool shows(Node* item, std::initializer_list<const char*> frames) {
    // Only direct children are compared, and the dump text must equal the name exactly.
    for (Node* child : item->getChildren())
        for (const char* frame : frames)
            if (child->getDumpInfo() == frame) return true;
    return false;
}

}  // namespace

PauseMenu openPauseMenu(GameScene* game) {
    PauseMenu menu;
    menu.root = game ? game->getPauseMenu() : nullptr;
    // A set root does not promise the buttons: one whose picture is not found stays null.
    if (!menu.root) return menu;
    forEachNode(menu.root, [&](Node* n) {
        if (!menu.home && shows(n, {"home.png"})) menu.home = n;
        if (!menu.sound && shows(n, {"edit_1.png", "edit_1_1.png"})) menu.sound = n;
        if (!menu.resume && shows(n, {"cancel.png"})) menu.resume = n;
    });
    return menu;
}

}  // namespace monkey
