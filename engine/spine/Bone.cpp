/*
 * Turns a bone's local pose into its world matrix and back. An update records the local values it
 * was given as the applied pose, then combines them with the parent's matrix as the inherit mode
 * asks; the root combines them with the skeleton's scale and position instead. Parents must be
 * updated before their children, since a child reads the parent's finished matrix. Turning a bone
 * directly in world space leaves the applied pose stale, and it is then recovered by inverting the
 * parent's matrix.
 */
#include "engine/spine/Bone.h"

#include <cmath>

#include "engine/spine/Skeleton.h"
#include "engine/spine/Timeline.h"

namespace engine::spine {
namespace {

float cosDeg(float d) {
    return std::cos(degreesToRadians(d));
}
float sinDeg(float d) {
    return std::sin(degreesToRadians(d));
}

}  // namespace

// Resets the local pose and inherit mode only; the world matrix and applied pose keep their old
// values until the next update.
void Bone::setToSetupPose() {
    x = data_->x;
    y = data_->y;
    rotation = data_->rotation;
    scaleX = data_->scaleX;
    scaleY = data_->scaleY;
    shearX = data_->shearX;
    shearY = data_->shearY;
    inherit = data_->transformMode;
}

float Bone::getWorldRotationX() const {
    // (a, c) is where the local x axis lands in skeleton space; (b, d) is the same for the y axis.
    return radiansToDegrees(std::atan2(c, a));
}
float Bone::getWorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float Bone::getWorldScaleY() const {
    // A length carries no sign, so a mirrored bone still reports a positive scale.
    return std::sqrt(b * b + d * d);
}

// Inlined into both callers: a bone update is a few dozen instructions, as many as passing its pose costs.
[[gnu::always_inline]] inline void Bone::computeWorld(const Skeleton& skeleton, float x, float y, float rotation,
                                                      float scaleX, float scaleY, float shearX, float shearY) {
    const float sx = skeleton.scaleX, sy = skeleton.scaleY;
    // The two axes get separate angles, which is how shear enters: rotation 30 with shearX 10 and
    // shearY 0 puts x at 40° and y at 120°, no longer perpendicular.
    const float rotX = rotation + shearX, rotY = rotation + 90 + shearY;
    // Skeleton scale and position enter at the root and reach the other bones through their
    // parents' matrices. The root ignores its inherit mode.
    if (!parent_) {
        a = cosDeg(rotX) * scaleX * sx;
        b = cosDeg(rotY) * scaleY * sx;
        c = sinDeg(rotX) * scaleX * sy;
        d = sinDeg(rotY) * scaleY * sy;
        worldX = x * sx + skeleton.x;
        worldY = y * sy + skeleton.y;
        return;
    }
    float pa = parent_->a, pb = parent_->b, pc = parent_->c, pd = parent_->d;
    // The position goes through the parent's whole matrix in every mode; the modes below differ
    // only in the axes.
    worldX = pa * x + pb * y + parent_->worldX;
    worldY = pc * x + pd * y + parent_->worldY;

    switch (inherit) {
        case TransformMode::Normal: {
            const float la = cosDeg(rotX) * scaleX, lb = cosDeg(rotY) * scaleY;
            const float lc = sinDeg(rotX) * scaleX, ld = sinDeg(rotY) * scaleY;
            a = pa * la + pb * lc;
            b = pa * lb + pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            // Returns before the scaling at the end: the parent's matrix already holds the
            // skeleton scale, which would otherwise count twice.
            return;
        }
        case TransformMode::OnlyTranslation:
            a = cosDeg(rotX) * scaleX;
            b = cosDeg(rotY) * scaleY;
            c = sinDeg(rotX) * scaleX;
            d = sinDeg(rotY) * scaleY;
            break;
        case TransformMode::NoRotationOrReflection: {
            // Keep the parent's scale along its x axis; drop its rotation, shear and reflection.
            float s = pa * pa + pc * pc;
            float parentRotation;
            // s is the squared length of the parent's x axis. At 0.01 long or less the axis gives
            // no usable angle, and s could be a zero divisor.
            if (s > 0.0001f) {
                // Rebuilds the parent's y axis perpendicular to x, with length |det| / |x axis|. A
                // parent turned 90° with scales 2 and 3 has det 6 and s = 6 / 4 = 1.5, so the new
                // y axis is 2 * 1.5 = 3 long.
                s = std::fabs(pa * pd - pb * pc) / s;
                pa /= sx;
                pc /= sy;
                pb = pc * s;
                pd = pa * s;
                parentRotation = radiansToDegrees(std::atan2(pc, pa));
            } else {
                pa = 0;
                pc = 0;
                parentRotation = 90 - radiansToDegrees(std::atan2(pd, pb));
            }
            // Subtracting the parent's angle cancels the turn its matrix adds below, so a bone at
            // 0° under a parent at 90° still points at 0°.
            const float rx = rotX - parentRotation, ry = rotY - parentRotation;
            const float la = cosDeg(rx) * scaleX, lb = cosDeg(ry) * scaleY;
            const float lc = sinDeg(rx) * scaleX, ld = sinDeg(ry) * scaleY;
            a = pa * la - pb * lc;
            b = pa * lb - pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            break;
        }
        case TransformMode::NoScale:
        case TransformMode::NoScaleOrReflection: {
            // Keep the parent's rotation (the bone's own rotation taken through it), drop its scale.
            const float cs = cosDeg(rotation), sn = sinDeg(rotation);
            // The skeleton scale is divided out before normalizing, because it is multiplied in
            // again at the end.
            float za = (pa * cs + pb * sn) / sx;
            float zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            // A collapsed axis is left nearly zero rather than divided by zero.
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            // NoScale keeps the parent's mirroring by turning the y axis round. A mirror that
            // comes from the skeleton scale alone doesn't count: with sx = -1, sy = 1 and a
            // negative determinant both sides are true and s stays positive.
            if (inherit == TransformMode::NoScale &&
                (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0)))
                s = -s;
            const float r = 90 + radiansToDegrees(std::atan2(zc, za));
            const float zb = cosDeg(r) * s, zd = sinDeg(r) * s;
            // Only shear and scale remain to be applied, as za and zc already contain the bone's
            // rotation.
            const float la = cosDeg(shearX) * scaleX, lb = cosDeg(90 + shearY) * scaleY;
            const float lc = sinDeg(shearX) * scaleX, ld = sinDeg(90 + shearY) * scaleY;
            a = za * la + zb * lc;
            b = za * lb + zb * ld;
            c = zc * la + zd * lc;
            d = zc * lb + zd * ld;
            break;
        }
    }
    // The modes that reach this point built their axes without the skeleton scale, so it goes in
    // here.
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

void Bone::updateWorldTransform(const Skeleton& skeleton) {
    updateWorldTransformWith(skeleton, x, y, rotation, scaleX, scaleY, shearX, shearY);
}

void Bone::updateWorldTransformWith(const Skeleton& skeleton, float x, float y, float rotation, float scaleX,
                                    float scaleY, float shearX, float shearY) {
    ax = x, ay = y, arotation = rotation, ascaleX = scaleX, ascaleY = scaleY, ashearX = shearX, ashearY = shearY;
    appliedValid = true;
    computeWorld(skeleton, x, y, rotation, scaleX, scaleY, shearX, shearY);
}

// Doesn't touch appliedValid, so the applied pose must not be relied on after this path.
void Bone::computeWorldFromLocal(const Skeleton& skeleton) {
    computeWorld(skeleton, x, y, rotation, scaleX, scaleY, shearX, shearY);
}

Vec2 Bone::worldToLocal(const Vec2& world) const {
    const float det = a * d - b * c;
    if (det == 0) return {};
    const float x = world.x - worldX, y = world.y - worldY;
    // Multiplies by the inverse matrix. With a = 2, d = 4, b = c = 0 and an offset of (6, 8), det
    // is 8 and the result is (24 / 8, 16 / 8) = (3, 2).
    return {(x * d - y * b) / det, (y * a - x * c) / det};
}

void Bone::rotateWorld(float degrees) {
    const float cs = cosDeg(degrees), sn = sinDeg(degrees);
    // All four values are computed before any is stored, since each needs the old ones. worldX and
    // worldY stay put, and children keep their old transforms until they are updated again.
    const float na = cs * a - sn * c, nb = cs * b - sn * d, nc = sn * a + cs * c, nd = sn * b + cs * d;
    a = na, b = nb, c = nc, d = nd;
    appliedValid = false;
}

// The local matrix is the parent's inverse times the world matrix (the root: the skeleton scale divided
// out); it splits into rotation, scale x (the x axis), scale y and the y axis's shear from 90°.
void Bone::updateAppliedTransform(const Skeleton& skeleton) {
    appliedValid = true;
    float la, lb, lc, ld;
    if (!parent_) {
        // A zero skeleton scale can't be divided out, so 1 stands in for it.
        const float sx = skeleton.scaleX != 0 ? skeleton.scaleX : 1, sy = skeleton.scaleY != 0 ? skeleton.scaleY : 1;
        ax = (worldX - skeleton.x) / sx;
        ay = (worldY - skeleton.y) / sy;
        la = a / sx, lb = b / sx, lc = c / sy, ld = d / sy;
    } else {
        const Bone& p = *parent_;
        const float det = p.a * p.d - p.b * p.c;
        // Under a singular parent the inverse becomes all zeros, and the bone ends up with
        // position, rotation, scale and shear 0 instead of infinities.
        const float inv = det != 0 ? 1 / det : 0;
        const float ia = p.d * inv, ib = -p.b * inv, ic = -p.c * inv, id = p.a * inv;
        const float dx = worldX - p.worldX, dy = worldY - p.worldY;
        ax = ia * dx + ib * dy;
        ay = ic * dx + id * dy;
        la = ia * a + ib * c, lb = ia * b + ib * d;
        lc = ic * a + id * c, ld = ic * b + id * d;
    }
    ashearX = 0;
    ascaleX = std::sqrt(la * la + lc * lc);
    const float det = la * ld - lb * lc;
    // Mirroring is put entirely on scale y, so scale x is never negative.
    ascaleY = std::sqrt(lb * lb + ld * ld) * (det < 0 ? -1.f : 1.f);
    if (ascaleX > 0.0001f) {
        arotation = radiansToDegrees(std::atan2(lc, la));
    } else {
        ascaleX = 0;
        arotation = 0;
    }
    // The y axis points at rotation + 90 + shearY, turned round when scale y is negative.
    const float yAngle = ascaleY != 0 ? radiansToDegrees(std::atan2(ld / ascaleY, lb / ascaleY)) : arotation + 90;
    ashearY = wrapDegrees(yAngle - arotation - 90);
}

}  // namespace engine::spine
