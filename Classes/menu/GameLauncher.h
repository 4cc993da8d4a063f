#pragma once
// The scene of each menu slot: the game of that slot.

namespace engine {
class Scene;
}

/// A new scene for menu slot index (0..6), or null for any other index.
engine::Scene* createGameScene(int index);
