#include "engine/spine/PhysicsConstraint.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/base/Log.h"
#include "engine/base/Types.h"
#include "engine/spine/Skeleton.h"

namespace engine::spine {
namespace {

// A mass never weighs nothing: the spring and wind divide by it.
constexpr float kMinMass = 1e-4f;
// sqrt(k/m)·h must stay below 2 for the step to stay stable; a little margin below it.
constexpr float kMaxOmegaStep = 1.9f;

}  // namespace

void PhysicsConstraint::setToSetupPose() {
    std::copy(std::begin(data_->values), std::end(data_->values), std::begin(values));
}

bool PhysicsConstraint::step() {
    using P = PhysicsProperty;
    const float h = 1 / data_->fps;
    const float mass = std::max(value(P::Mass), kMinMass);
    const float stiffness = std::min(std::max(value(P::Strength), 0.f) / mass, (kMaxOmegaStep / h) * (kMaxOmegaStep / h));
    const float decay = std::exp(-kDampingRate * std::max(value(P::Damping), 0.f) * h);
    const float ax = value(P::Wind) / mass, ay = -value(P::Gravity);
    const bool tip = data_->rotate != 0 || data_->scaleX != 0 || data_->shearX != 0;
    auto advance = [&](Mass& m) {
        m.px = m.x, m.py = m.y;
        m.vx = (m.vx + (ax - stiffness * m.x) * h) * decay;
        m.vy = (m.vy + (ay - stiffness * m.y) * h) * decay;
        m.x += m.vx * h, m.y += m.vy * h;
    };
    remaining_ = std::min(remaining_, kMaxCatchUp);
    while (remaining_ >= h) {
        remaining_ -= h;
        advance(origin_);
        if (tip) advance(tip_);
    }
    return std::isfinite(origin_.x + origin_.y + origin_.vx + origin_.vy + tip_.x + tip_.y + tip_.vx + tip_.vy);
}

void PhysicsConstraint::update(Skeleton& skeleton, float delta) {
    Bone& bone = skeleton.getBones()[size_t(data_->bones[0])];
    const float length = bone.getData().length;
    // The animated x axis from the origin to the tip.
    const float ux = bone.a * length, uy = bone.c * length;
    const float x = bone.worldX, y = bone.worldY, tipX = x + ux, tipY = y + uy;
    if (!started_) {
        started_ = true;
        origin_ = tip_ = {};
        remaining_ = 0;
    } else if (delta > 0) {
        const float dx = x - lastX_, dy = y - lastY_, tdx = tipX - lastTipX_, tdy = tipY - lastTipY_;
        const float reach = data_->limit * delta;
        if (dx * dx + dy * dy > reach * reach || tdx * tdx + tdy * tdy > reach * reach) {
            origin_ = tip_ = {};  // placed, not moved: no swing from the jump
            remaining_ = 0;
        } else {
            const float inertia = value(PhysicsProperty::Inertia);
            origin_.shift(-dx * inertia, -dy * inertia);
            tip_.shift(-tdx * inertia, -tdy * inertia);
            remaining_ += delta;
        }
        if (!step()) {
            if (!warned_)
                log("Spine: physics constraint \"%s\": its motion is no longer finite (bad keyed values?); it "
                    "starts again from rest",
                    data_->name.c_str());
            warned_ = true;
            origin_ = tip_ = {};
            remaining_ = 0;
        }
    }
    // Time passing without a move (delta 0 re-poses) is no move either: the next frame measures from here.
    lastX_ = x, lastY_ = y, lastTipX_ = tipX, lastTipY_ = tipY;

    const float mix = value(PhysicsProperty::Mix);
    if (mix == 0) return;
    const float f = remaining_ * data_->fps;  // how far into the next step
    auto shown = [f](float prev, float now) { return prev + (now - prev) * f; };
    bone.worldX += shown(origin_.px, origin_.x) * data_->x * mix;
    bone.worldY += shown(origin_.py, origin_.y) * data_->y * mix;
    const float u2 = ux * ux + uy * uy;
    if (u2 > 0 && (data_->rotate != 0 || data_->scaleX != 0 || data_->shearX != 0)) {
        // The simulated tip, seen from the origin, against the animated one.
        const float wx = ux + shown(tip_.px, tip_.x), wy = uy + shown(tip_.py, tip_.y);
        const float angle = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
        if (const float turn = angle * data_->rotate * mix; turn != 0)
            bone.rotateWorld(radiansToDegrees(turn));
        if (const float shear = angle * data_->shearX * mix; shear != 0) {
            const float cs = std::cos(shear), sn = std::sin(shear), a = bone.a, c = bone.c;
            bone.a = cs * a - sn * c;
            bone.c = sn * a + cs * c;
        }
        if (data_->scaleX != 0) {
            const float stretch = 1 + (std::sqrt((wx * wx + wy * wy) / u2) - 1) * data_->scaleX * mix;
            bone.a *= stretch;
            bone.c *= stretch;
        }
    }
    bone.appliedValid = false;
}

void PhysicsConstraint::translate(float x, float y) {
    if (!started_) return;  // the first update starts from rest wherever the skeleton is
    // Where the bone was, seen from where the skeleton is now.
    lastX_ -= x, lastY_ -= y, lastTipX_ -= x, lastTipY_ -= y;
}

void PhysicsConstraint::rotate(float x, float y, float degrees) {
    if (!started_) return;
    // What stayed put in the world turned the other way in the skeleton's space: the last positions about
    // the centre, the offsets and velocities of the masses (their motion is the world's) with them.
    const float r = degreesToRadians(-degrees), cs = std::cos(r), sn = std::sin(r);
    auto turn = [cs, sn](float& u, float& v) {
        const float tu = cs * u - sn * v;
        v = sn * u + cs * v;
        u = tu;
    };
    auto turnAbout = [&](float& u, float& v) {
        u -= x, v -= y;
        turn(u, v);
        u += x, v += y;
    };
    turnAbout(lastX_, lastY_);
    turnAbout(lastTipX_, lastTipY_);
    for (Mass* m : {&origin_, &tip_}) {
        turn(m->x, m->y);
        turn(m->px, m->py);
        turn(m->vx, m->vy);
    }
}

}  // namespace engine::spine
