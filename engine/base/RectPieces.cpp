#include "engine/base/RectPieces.h"

#include <algorithm>

namespace engine {
namespace {

/// The up to four pieces of p around hole (which meets it) into out; returns how many.
size_t around(const Rect& p, const Rect& hole, Rect* out) {
    const float x0 = p.getMinX(), y0 = p.getMinY(), x1 = p.getMaxX(), y1 = p.getMaxY();
    const float hx0 = std::max(hole.getMinX(), x0), hy0 = std::max(hole.getMinY(), y0);
    const float hx1 = std::min(hole.getMaxX(), x1), hy1 = std::min(hole.getMaxY(), y1);
    size_t n = 0;
    if (hy0 > y0) out[n++] = {x0, y0, x1 - x0, hy0 - y0};
    if (hy1 < y1) out[n++] = {x0, hy1, x1 - x0, y1 - hy1};
    if (hx0 > x0) out[n++] = {x0, hy0, hx0 - x0, hy1 - hy0};
    if (hx1 < x1) out[n++] = {hx1, hy0, x1 - hx1, hy1 - hy0};
    return n;
}

}  // namespace

size_t cutHoles(Rect* pieces, size_t count, size_t capacity, const Rect* holes, size_t holeCount) {
    for (size_t h = 0; h < holeCount; ++h) {
        const Rect& hole = holes[h];
        if (hole.size.width <= 0 || hole.size.height <= 0) continue;
        // Room first: each piece it meets becomes up to four.
        size_t needed = count;
        for (size_t i = 0; i < count; ++i)
            if (overlaps(pieces[i], hole)) needed += 3;
        if (needed > capacity) continue;
        // The pieces it meets are cut in place, their first remainder taking the piece's slot and the
        // rest going to the end, so the ones not yet looked at stay where they are.
        const size_t before = count;
        for (size_t i = 0; i < before; ++i) {
            if (!overlaps(pieces[i], hole)) continue;
            Rect rest[4];
            const size_t n = around(pieces[i], hole, rest);
            pieces[i] = n > 0 ? rest[0] : Rect{};  // wholly covered: left empty, dropped below
            for (size_t k = 1; k < n; ++k) pieces[count++] = rest[k];
        }
        // Close the gaps the pieces it covered wholly left.
        count = size_t(std::remove_if(pieces, pieces + count,
                                      [](const Rect& r) { return r.size.width <= 0 || r.size.height <= 0; }) -
                       pieces);
    }
    return count;
}

}  // namespace engine
