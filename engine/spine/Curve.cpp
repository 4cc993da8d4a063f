#include "engine/spine/Curve.h"

#include <algorithm>

namespace engine::spine {
namespace {

float cubic(float t, float c1, float c2) {
    const float u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

}  // namespace

Curve Curve::bezier(float cx1, float cy1, float cx2, float cy2) {
    return {Type::Bezier, std::clamp(cx1, 0.f, 1.f), cy1, std::clamp(cx2, 0.f, 1.f), cy2};
}

float Curve::apply(float p) const {
    switch (type) {
        case Type::Linear: return p;
        case Type::Stepped: return 0;
        case Type::Bezier: break;
    }
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // x(t) is monotonic for control x in [0, 1]: bisect for the t whose x is p.
    float lo = 0, hi = 1, t = p;
    for (int i = 0; i < 24; ++i) {
        t = (lo + hi) / 2;
        if (cubic(t, cx1, cx2) < p) lo = t;
        else hi = t;
    }
    return cubic((lo + hi) / 2, cy1, cy2);
}

}  // namespace engine::spine
