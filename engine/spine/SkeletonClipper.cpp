/*
 * Cuts textured triangles down to the inside of a polygon. begin() copies the outline, turns it
 * counter-clockwise and has decompose() split it into convex parts; clipTriangles() then runs a
 * triangle through clipToPart() once per part and fans what is left into the output buffers. The
 * left-of-edge test in clipToPart() holds only for convex, counter-clockwise parts, so begin()
 * must have succeeded first. clipTriangles() works from the stored parts without looking at the
 * clipping flag, so callers ask isClipping() themselves.
 */
#include "engine/spine/SkeletonClipper.h"

#include <algorithm>

namespace engine::spine {
namespace {

// Twice the signed area of the triangle (a, b, c): positive when counter-clockwise.
float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Refuses the ring at its first clear right turn. The small negative tolerance lets collinear
// corners and rounding noise pass. Rings must be counter-clockwise: a clockwise unit square gives
// -1 at a corner and fails.
bool convex(const std::vector<float>& v, const std::vector<int>& ring) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const int a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
        if (cross(v[a * 2], v[a * 2 + 1], v[b * 2], v[b * 2 + 1], v[c * 2], v[c * 2 + 1]) < -1e-6f) return false;
    }
    return true;
}

}  // namespace

bool SkeletonClipper::begin(const float* polygon, size_t vertexCount) {
    clipping_ = false;
    if (vertexCount < 3) return false;
    polygon_.assign(polygon, polygon + vertexCount * 2);
    float area = 0;
    // j trails i by one and starts at the last vertex, so the closing edge is counted. The sum is
    // twice the signed area: 2 for a counter-clockwise unit square.
    for (size_t i = 0, j = vertexCount - 1; i < vertexCount; j = i++)
        area += polygon_[j * 2] * polygon_[i * 2 + 1] - polygon_[i * 2] * polygon_[j * 2 + 1];
    if (!(area > 1e-6f || area < -1e-6f)) return false;  // also refuses NaN
    // A clockwise outline is reversed in place, because the code after this takes the left of an
    // edge as inside.
    if (area < 0) {
        for (size_t i = 0, j = vertexCount - 1; i < j; ++i, --j) {
            std::swap(polygon_[i * 2], polygon_[j * 2]);
            std::swap(polygon_[i * 2 + 1], polygon_[j * 2 + 1]);
        }
    }
    decompose();
    clipping_ = !partStarts_.empty();
    return clipping_;
}

// Ear clipping cuts the polygon into triangles; each joins the part before it when they share an edge and
// the union stays convex.
void SkeletonClipper::decompose() {
    const std::vector<float>& v = polygon_;
    const int n = int(v.size() / 2);
    parts_.clear();
    partStarts_.clear();
    ring_.resize(size_t(n));
    for (int i = 0; i < n; ++i) ring_[size_t(i)] = i;
    // Starts are counted in vertices, hence the halving. The end pushed after the last part lets
    // clipToPart() take a part's size as the next start minus its own.
    auto emit = [&](const std::vector<int>& part) {
        partStarts_.push_back(parts_.size() / 2);
        for (int k : part) {
            parts_.push_back(v[size_t(k) * 2]);
            parts_.push_back(v[size_t(k) * 2 + 1]);
        }
    };
    if (convex(v, ring_)) {
        emit(ring_);
        partStarts_.push_back(parts_.size() / 2);
        return;
    }
    // pieceCount_ says how many entries of pieces_ are live; those beyond it keep their memory for
    // the next polygon.
    pieceCount_ = 0;
    auto add = [&](int a, int b, int c) {
        if (pieceCount_ == pieces_.size()) pieces_.emplace_back();
        pieces_[pieceCount_++].assign({a, b, c});
    };
    while (ring_.size() > 3) {
        const size_t m = ring_.size();
        bool cut = false;
        for (size_t i = 0; i < m && !cut; ++i) {
            const int a = ring_[(i + m - 1) % m], b = ring_[i], c = ring_[(i + 1) % m];
            const float ax = v[a * 2], ay = v[a * 2 + 1], bx = v[b * 2], by = v[b * 2 + 1], cx = v[c * 2],
                        cy = v[c * 2 + 1];
            if (cross(ax, ay, bx, by, cx, cy) <= 0) continue;  // a reflex corner is no ear
            bool empty = true;
            // A corner of the ring inside the candidate, or on its border, means the diagonal from
            // a to c cannot be cut yet.
            for (int k : ring_) {
                if (k == a || k == b || k == c) continue;
                const float px = v[k * 2], py = v[k * 2 + 1];
                if (cross(ax, ay, bx, by, px, py) >= 0 && cross(bx, by, cx, cy, px, py) >= 0 &&
                    cross(cx, cy, ax, ay, px, py) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            add(a, b, c);
            // Removing b makes the diagonal a to c an edge of the ring. m is now out of date, so
            // the flag below has to end the scan.
            ring_.erase(ring_.begin() + long(i));
            cut = true;
        }
        if (!cut) break;  // a self-crossing outline: what is left goes in as a fan
    }
    for (size_t i = 1; i + 1 < ring_.size(); ++i) add(ring_[0], ring_[i], ring_[i + 1]);
    // Two parts that share an edge become one while the union stays convex.
    for (bool merged = true; merged;) {
        // The search starts over after a merge, since the grown piece may fit one that was refused
        // before.
        merged = false;
        for (size_t i = 0; i < pieceCount_ && !merged; ++i)
            for (size_t j = i + 1; j < pieceCount_ && !merged; ++j) {
                if (!mergeInto(pieces_[i], pieces_[j])) continue;
                // The last live piece fills the gap, which keeps the live ones packed at the
                // front.
                std::swap(pieces_[j], pieces_[pieceCount_ - 1]);
                --pieceCount_;
                merged = true;
            }
    }
    for (size_t i = 0; i < pieceCount_; ++i) emit(pieces_[i]);
    partStarts_.push_back(parts_.size() / 2);
}

// Both counter-clockwise: a shared edge p → q of one runs q → p in the other. The union walks the first
// from q round to p, then the second's corners between p and q.
bool SkeletonClipper::mergeInto(std::vector<int>& first, const std::vector<int>& second) {
    const size_t n = first.size(), m = second.size();
    for (size_t i = 0; i < n; ++i) {
        const int p = first[i], q = first[(i + 1) % n];
        for (size_t j = 0; j < m; ++j) {
            if (second[j] != q || second[(j + 1) % m] != p) continue;
            merged_.clear();
            // The union has n + m - 2 corners: two triangles make four.
            for (size_t k = 0; k < n; ++k) merged_.push_back(first[(i + 1 + k) % n]);  // q ... p
            for (size_t k = 2; k < m; ++k) merged_.push_back(second[(j + k) % m]);     // after p, before q
            if (!convex(polygon_, merged_)) return false;
            first.swap(merged_);
            return true;
        }
    }
    return false;
}

void SkeletonClipper::clipToPart(size_t p) {
    const size_t first = partStarts_[p], count = partStarts_[p + 1] - first;
    // Twelve floats are three vertices of x, y, u and v; with fewer there is no area left to cut.
    for (size_t e = 0; e < count && work_.size() >= 12; ++e) {
        const float* a = &parts_[(first + e) * 2];
        const float* b = &parts_[(first + (e + 1) % count) * 2];
        next_.clear();
        const size_t n = work_.size() / 4;
        for (size_t i = 0; i < n; ++i) {
            const float* s = &work_[i * 4];
            const float* t = &work_[((i + 1) % n) * 4];
            // Inside = on the left of the edge a → b.
            const float ds = cross(a[0], a[1], b[0], b[1], s[0], s[1]);
            const float dt = cross(a[0], a[1], b[0], b[1], t[0], t[1]);
            if (ds >= 0) next_.insert(next_.end(), s, s + 4);
            if ((ds >= 0) != (dt >= 0)) {
                // The signs differ here, so the divisor is not zero. With ds = 3 and dt = -1 the
                // cut lies at 0.75 of the way from s to t, for position and texture alike.
                const float f = ds / (ds - dt);
                for (int k = 0; k < 4; ++k) next_.push_back(s[k] + (t[k] - s[k]) * f);
            }
        }
        // The result becomes the input of the next edge, so the final piece ends up in work_.
        work_.swap(next_);
    }
}

void SkeletonClipper::clipTriangles(const float* positions, const float* uvs, const uint16_t* indices,
                                    size_t indexCount) {
    outPositions_.clear();
    outUVs_.clear();
    outIndices_.clear();
    const size_t parts = partStarts_.empty() ? 0 : partStarts_.size() - 1;
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        // A triangle lying across two parts yields two separate pieces.
        for (size_t p = 0; p < parts; ++p) {
            work_.clear();
            for (int k = 0; k < 3; ++k) {
                const size_t i = indices[t + size_t(k)];
                work_.insert(work_.end(), {positions[i * 2], positions[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1]});
            }
            clipToPart(p);
            const size_t n = work_.size() / 4;
            // Indices are 16-bit, so a piece that would push the output past 65535 vertices is
            // dropped whole.
            if (n < 3 || outPositions_.size() / 2 + n > 65535) continue;
            const auto base = uint16_t(outPositions_.size() / 2);
            for (size_t i = 0; i < n; ++i) {
                outPositions_.insert(outPositions_.end(), {work_[i * 4], work_[i * 4 + 1]});
                outUVs_.insert(outUVs_.end(), {work_[i * 4 + 2], work_[i * 4 + 3]});
            }
            // A piece of five corners becomes (0,1,2), (0,2,3) and (0,3,4), counted from base.
            for (size_t i = 1; i + 1 < n; ++i)
                outIndices_.insert(outIndices_.end(), {base, uint16_t(base + i), uint16_t(base + i + 1)});
        }
    }
}

}  // namespace engine::spine
