#pragma once
// The games of the menu, one table: each slot's icon, where the icon stands
// on the menu picture, and the game it starts. The menu builds its icons from
// it and starts games through it; nothing else counts the games.

#include <span>
#include <string_view>

namespace engine {
class Scene;
}

struct GameSlot {
    const char* name;      // the game's layer class, as the trace names it ("GameTamiro03_03" ...)
    const char* icon;      // the icon's frame
    float x, yFromTop;     // the icon's centre on the menu picture, y measured from its top
    engine::Scene* (*createScene)();
};

/// Every slot, in menu order.
std::span<const GameSlot> gameSlots();
/// The slot of the game called name, or -1.
int gameSlotIndex(std::string_view name);
/// A new scene for menu slot index, or null for an index no slot has.
engine::Scene* createGameScene(int index);
