#pragma once
// What the two searching activities (hidden objects, spot the difference)
// show on a touch: where something is found, a star burst and a green ring
// that fades in and stays; where nothing is, the miss sound and a red cross
// that flashes once. The marks are frames of the shared item sheet.

#include "engine/base/Types.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace findmarks {

/// Loads the shared item sheet ("item_etc.plist") into the frame cache.
void loadSheet();

/// The miss cross ("x.png"), hidden, added to parent at z-order z.
engine::Sprite* addMissMark(engine::Node* parent, int z);
/// A miss at p (parent coordinates of the cross): the miss sound when the sound switch is on, and the cross
/// restarting its flash there: fade in over 0.5 s, 0.5 s shown, fade out over 0.5 s, hidden.
void showMiss(engine::Sprite* missMark, const engine::Vec2& p);
/// Ends a flash at once: the cross stops and hides.
void hideMiss(engine::Sprite* missMark);

/// The burst of a find (100 x 100, style 2, with its sound), centred on p, added to parent at z-order 10.
void addFindBurst(engine::Node* parent, const engine::Vec2& p);
/// A found ring ("o.png") at p, fading in over 0.5 s, added to parent at z-order 2.
engine::Sprite* addFoundRing(engine::Node* parent, const engine::Vec2& p);

}  // namespace findmarks
