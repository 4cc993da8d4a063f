#include "engine/spine/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine::spine {
namespace {

float cubic(float t, float c1, float c2) {
    const float u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

float cubicSlope(float t, float c1, float c2) {
    const float u = 1 - t;
    return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (1 - c2);
}

}  // namespace

Curve Curve::bezier(float cx1, float cy1, float cx2, float cy2) {
    Curve c{Type::Bezier, std::clamp(cx1, 0.f, 1.f), cy1, std::clamp(cx2, 0.f, 1.f), cy2};
    for (int i = 0; i <= kSamples; ++i) c.xs[i] = cubic(float(i) / kSamples, c.cx1, c.cx2);
    return c;
}

float Curve::apply(float p) const {
    switch (type) {
        case Type::Linear:
            return p;
        case Type::Stepped:
            return 0;
        case Type::Bezier:
            break;
    }
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // x(t) is monotonic for control x in [0, 1]: the samples bracket the t whose x is p, a straight line
    // between them gives the first guess, and Newton steps find it, kept inside a shrinking bracket (a
    // bisection step whenever Newton would leave it).
    const int s = int(std::upper_bound(xs + 1, xs + kSamples, p) - (xs + 1));
    float lo = float(s) / kSamples, hi = float(s + 1) / kSamples;
    const float width = xs[s + 1] - xs[s];
    float t = width > 0 ? lo + (p - xs[s]) / width * (hi - lo) : (lo + hi) / 2;
    t = std::clamp(t, lo, hi);
    for (int i = 0; i < 32; ++i) {
        const float err = cubic(t, cx1, cx2) - p;
        if (std::fabs(err) < 1e-6f) break;
        if (err < 0)
            lo = t;
        else
            hi = t;
        const float slope = cubicSlope(t, cx1, cx2);
        float next = slope > 1e-6f ? t - err / slope : (lo + hi) / 2;
        if (next <= lo || next >= hi) next = (lo + hi) / 2;
        t = next;
    }
    return cubic(t, cy1, cy2);
}

}  // namespace engine::spine
