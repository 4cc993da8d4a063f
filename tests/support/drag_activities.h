#pragma once
// The two drag activities built from the generated pictures, the way a game
// builds them, for the test game to host: the sticker layer over the park of
// the first sticker game (six stickers, the bar at the bottom), and later the
// jigsaw of the party picture on its board.

#include <vector>

#include "Classes/layers/Jigsaw_PuzzleLayer.h"
#include "Classes/layers/StickerLayer.h"
#include "engine/base/Types.h"

namespace formattest {

/// Where sticker i's icon sits in the bar and where its mark is on the picture.
struct StickerSpot {
    engine::Vec2 icon, mark;
};
/// The six stickers' homes and places.
const std::vector<StickerSpot>& stickerSpots();

/// A sticker layer of the six park stickers (bar colour of the park game); null when its pictures are
/// missing.
StickerLayer* makeParkStickers();

/// The jigsaw of the party picture; null when its pictures are missing.
Jigsaw_PuzzleLayer* makePartyJigsaw();

}  // namespace formattest
