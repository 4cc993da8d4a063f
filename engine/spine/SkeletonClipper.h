#pragma once
// Clips triangles to a clipping attachment's polygon. The polygon is split
// into convex parts (itself when convex; else ear-clipped triangles merged
// while they stay convex), and each triangle is clipped against each part
// (Sutherland–Hodgman), the pieces fanned back into triangles with their
// texture coordinates interpolated along the edges. Buffers are kept from
// call to call, so a warm frame allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::spine {

class SkeletonClipper {
public:
    /// Starts clipping to polygon (x, y pairs, either winding); false (and nothing clips) when it has
    /// fewer than three vertices or no area.
    bool begin(const float* polygon, size_t vertexCount);
    void end() { clipping_ = false; }
    bool isClipping() const { return clipping_; }

    /// Clips triangles (indices into positions and uvs, x/y and u/v pairs) to the polygon. The pieces
    /// are in getPositions(), getUVs() and getIndices() (indices into those), replacing the last call's.
    void clipTriangles(const float* positions, const float* uvs, const uint16_t* indices, size_t indexCount);
    const std::vector<float>& getPositions() const { return outPositions_; }
    const std::vector<float>& getUVs() const { return outUVs_; }
    const std::vector<uint16_t>& getIndices() const { return outIndices_; }
    /// The convex parts, counter-clockwise: x, y pairs, with where each part starts (in vertices).
    const std::vector<float>& getParts() const { return parts_; }
    const std::vector<size_t>& getPartStarts() const { return partStarts_; }

private:
    void decompose();
    /// Merges second into first when they share an edge and the union is convex.
    bool mergeInto(std::vector<int>& first, const std::vector<int>& second);
    /// Clips the polygon in work_ (x, y, u, v per vertex) to part p; the result replaces it.
    void clipToPart(size_t p);

    bool clipping_ = false;
    std::vector<float> polygon_;          // counter-clockwise
    std::vector<float> parts_;            // convex parts, concatenated
    std::vector<size_t> partStarts_;      // first vertex of each part, and the end
    std::vector<int> ring_, merged_;  // decomposition scratch
    std::vector<std::vector<int>> pieces_;
    size_t pieceCount_ = 0;
    std::vector<float> work_, next_;      // the piece being clipped
    std::vector<float> outPositions_, outUVs_;
    std::vector<uint16_t> outIndices_;
};

}  // namespace engine::spine
