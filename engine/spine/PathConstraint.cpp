/*
 * Places a row of bones along the path shown in a slot and turns them to follow it. Each call
 * poses the path's vertices, builds running curve lengths, lays out one distance per bone, turns
 * the distances into points and angles, then mixes those into the bones' world transforms. The
 * steps hand results on through member buffers that are resized and refilled in each call, so
 * their order is fixed and one constraint cannot run two applies at once.
 */
#include <cmath>

#include "engine/spine/Constraints.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/VertexAttachment.h"

namespace engine::spine {
namespace {

constexpr int kSegments = 16;  // straight pieces per curve when measuring arc length

struct Cubic {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    void at(float t, float& x, float& y) const {
        const float u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        x = a * x0 + b * x1 + c * x2 + d * x3;
        y = a * y0 + b * y1 + c * y2 + d * y3;
    }
    /// Direction of travel at t (radians); where the handles sit on the points, the chord's.
    float tangent(float t) const {
        const float u = 1 - t, a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
        const float dx = a * (x1 - x0) + b * (x2 - x1) + c * (x3 - x2);
        const float dy = a * (y1 - y0) + b * (y2 - y1) + c * (y3 - y2);
        if (dx * dx + dy * dy > 1e-12f) return std::atan2(dy, dx);
        return std::atan2(y3 - y0, x3 - x0);
    }
};

// Curve k of a path whose world vertices are (in-handle, point, out-handle) per point: from point k along
// its out-handle and the next point's in-handle to the next point (the first again on a closed path).
Cubic curveOf(const std::vector<float>& v, size_t k) {
    const size_t n = v.size();
    auto at = [&](size_t i, size_t axis) { return v[(i * 2 + axis) % n]; };
    const size_t p = 3 * k + 1;
    return {at(p, 0), at(p, 1), at(p + 1, 0), at(p + 1, 1), at(p + 2, 0), at(p + 2, 1), at(p + 3, 0), at(p + 3, 1)};
}

}  // namespace

void PathConstraint::setToSetupPose() {
    position = data_->position;
    spacing = data_->spacing;
    rotateMix = data_->rotateMix;
    translateMix = data_->translateMix;
    translateMixY = data_->translateMixY;
}

void PathConstraint::apply(Skeleton& skeleton) {
    if (rotateMix == 0 && translateMix == 0 && translateMixY == 0) return;
    const PathConstraintData& c = *data_;
    const Slot& slot = skeleton.getSlots()[size_t(c.target)];
    const Attachment* shown = slot.getAttachment();
    if (!shown || shown->getType() != AttachmentType::Path || c.bones.empty()) return;
    const auto& path = static_cast<const PathAttachment&>(*shown);
    world_.resize(size_t(path.getVertexCount()) * 2);
    path.computeWorldVertices(skeleton, slot, world_.data());
    // Four points give four curves when closed and three when open. An open path without a single
    // whole point wraps round to a huge count, which the comparison with the stored lengths
    // rejects.
    const size_t curves = size_t(path.getVertexCount() / 3) - (path.closed ? 0 : 1);
    if (curves == 0 || curves > path.lengths.size()) return;

    // Curve lengths: measured on the posed curves for constant speed, else as the editor stored them.
    curveLengths_.assign(curves, 0.f);
    if (path.constantSpeed) {
        segments_.resize(curves * (kSegments + 1));
        float total = 0;
        for (size_t k = 0; k < curves; ++k) {
            const Cubic cubic = curveOf(world_, k);
            // Each curve owns kSegments + 1 entries holding the distance from the start of the
            // whole path, not of the curve, so samplePath can compare a distance with them
            // directly.
            float* table = &segments_[k * (kSegments + 1)];
            float px = cubic.x0, py = cubic.y0;
            table[0] = total;
            for (int s = 1; s <= kSegments; ++s) {
                float x, y;
                cubic.at(float(s) / kSegments, x, y);
                total += std::hypot(x - px, y - py);
                table[s] = total;
                px = x, py = y;
            }
            curveLengths_[k] = total;
        }
    } else {
        // The stored lengths are used as running totals too: entry k is the distance to the end of
        // curve k, and the last entry is the whole length.
        for (size_t k = 0; k < curves; ++k) curveLengths_[k] = path.lengths[k];
    }
    const float total = curveLengths_.back();

    // Distances of the bones' origins along the path, and of the last bone's tip for chains.
    std::vector<Bone>& bones = skeleton.getBones();
    const bool tangent = c.rotateMode == RotateMode::Tangent;
    // A chain bone is aimed at the sample after its own, so the last bone needs one extra for its
    // tip.
    const size_t count = c.bones.size() + (tangent ? 0 : 1);
    boneLengths_.resize(c.bones.size());
    for (size_t i = 0; i < c.bones.size(); ++i) {
        const Bone& b = bones[size_t(c.bones[i])];
        // World length along the bone's x axis, taken before any bone is moved or stretched below.
        boneLengths_[i] = b.getData().length * std::hypot(b.a, b.c);
    }
    distances_.resize(count);
    float at = c.positionMode == PositionMode::Percent ? position * total : position;
    for (size_t i = 0; i < count; ++i) {
        distances_[i] = at;
        // The extra tip entry has no bone of its own, so the index stays on the last one. In
        // Length mode with position 10, spacing 0 and bones of 50 and 30, the distances are 10, 60
        // and 90.
        const size_t bone = std::min(i, c.bones.size() - 1);
        switch (c.spacingMode) {
            case SpacingMode::Length:
                at += boneLengths_[bone] + spacing;
                break;
            case SpacingMode::Fixed:
                at += spacing;
                break;
            case SpacingMode::Percent:
                at += spacing * total;
                break;
        }
    }
    samplePath(world_, path.closed, path.constantSpeed, curveLengths_, count);

    for (size_t i = 0; i < c.bones.size(); ++i) {
        Bone& bone = bones[size_t(c.bones[i])];
        const float* s = &samples_[i * 3];
        bone.worldX += (s[0] - bone.worldX) * translateMix;
        bone.worldY += (s[1] - bone.worldY) * translateMixY;
        float angle = s[2];
        if (!tangent) {
            // The direction runs between samples, not between bone origins, so a partial translate
            // mix does not alter the aim.
            const float dx = s[3] - s[0], dy = s[4] - s[1];
            angle = std::atan2(dy, dx);
            if (c.rotateMode == RotateMode::ChainScale && boneLengths_[i] > 0.00001f) {
                // Only the x axis column is scaled. A gap of 120 for a bone of 100 at rotateMix
                // 0.5 gives a factor of 1.1.
                const float f = (std::hypot(dx, dy) / boneLengths_[i] - 1) * rotateMix + 1;
                bone.a *= f;
                bone.c *= f;
            }
        }
        if (rotateMix != 0) {
            const float turn = angle - std::atan2(bone.c, bone.a) + degreesToRadians(c.offsetRotation);
            const float pi = 3.14159265358979f;
            // Taking out whole turns before mixing makes the bone go the short way: 350 degrees
            // becomes -10, and half of that is -5.
            bone.rotateWorld(radiansToDegrees((turn - 2 * pi * std::round(turn / (2 * pi))) * rotateMix));
        }
        // The world values were changed directly, so the applied local values no longer match
        // them.
        bone.appliedValid = false;
    }
}

// Writes x, y and angle in radians for each sample. distances_ must be filled first, and segments_
// as well for constant speed.
void PathConstraint::samplePath(const std::vector<float>& world, bool closed, bool constantSpeed,
                                const std::vector<float>& lengths, size_t count) {
    samples_.resize(count * 3);
    const size_t curves = lengths.size();
    const float total = lengths.back();
    for (size_t i = 0; i < count; ++i) {
        float d = distances_[i];
        float* out = &samples_[i * 3];
        if (closed && total > 0) {
            // fmod keeps the sign of d, so a negative distance needs one more lap: -30 on a path
            // of 200 becomes 170.
            d = std::fmod(d, total);
            if (d < 0) d += total;
        } else if (d < 0 || d > total || total <= 0) {
            // Past an open end: straight on along the end's direction.
            const bool before = d < 0 || total <= 0;
            const Cubic end = curveOf(world, before ? 0 : curves - 1);
            const float angle = end.tangent(before ? 0.f : 1.f), over = before ? d : d - total;
            const float x = before ? end.x0 : end.x3, y = before ? end.y0 : end.y3;
            out[0] = x + std::cos(angle) * over;
            out[1] = y + std::sin(angle) * over;
            out[2] = angle;
            continue;
        }
        // Finds the first curve ending at or beyond d. With running lengths 100 and 250, a
        // distance of 130 falls on curve 1, which starts at 100.
        size_t k = 0;
        while (k + 1 < curves && d > lengths[k]) ++k;
        const float start = k == 0 ? 0 : lengths[k - 1];
        float t;
        if (constantSpeed) {
            // Arc length to curve parameter through the curve's measured pieces.
            const float* table = &segments_[k * (kSegments + 1)];
            // If d is 35 and pieces 3 and 4 end at 30 and 40, s is 4 and t is 3.5 / 16. A piece of
            // no length yields its start.
            int s = 1;
            while (s < kSegments && d > table[s]) ++s;
            const float piece = table[s] - table[s - 1];
            t = (float(s - 1) + (piece > 0 ? (d - table[s - 1]) / piece : 0)) / kSegments;
        } else {
            const float span = lengths[k] - start;
            t = span > 0 ? (d - start) / span : 0;
        }
        const Cubic cubic = curveOf(world, k);
        cubic.at(t, out[0], out[1]);
        out[2] = cubic.tangent(t);
    }
}

}  // namespace engine::spine
