#pragma once
// Rectangles less holes, as pieces: what is left of a picture to draw once the
// parts nobody can see (its wholly transparent middle, what opaque drawing
// above it hides) are cut out.

#include <cstddef>

#include "engine/base/Types.h"

namespace engine {

/// Whether a and b share some area (touching edges do not count).
inline bool overlaps(const Rect& a, const Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

/// Cuts holes out of pieces (rectangles that do not overlap, count of them at pieces, room for capacity):
/// every piece a hole reaches is replaced by the up to four around the part it covers (below, above, left,
/// right of it). A hole that would need more room than capacity is left out, as are holes of no area.
/// Returns the new count; pieces stay apart and cover exactly what they covered less the holes.
size_t cutHoles(Rect* pieces, size_t count, size_t capacity, const Rect* holes, size_t holeCount);

}  // namespace engine
