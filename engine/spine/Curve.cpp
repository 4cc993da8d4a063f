#include "engine/spine/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine::spine {
namespace {

/// The cubic Bézier from 0 through controls c1 and c2 to end (1 for time and for a value fraction, 0 for a
/// bump's value) at parameter t.
template <class T>
T cubic(T t, T c1, T c2, T end = 1) {
    const T u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end;
}

template <class T>
T cubicSlope(T t, T c1, T c2, T end = 1) {
    const T u = 1 - t;
    return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (end - c2);
}

/// The curve parameter t whose x is p, by Newton steps from the guess t kept inside the bracket [lo, hi] that
/// holds it (a bisection step whenever Newton would leave it): x(t) is monotonic for control x in [0, 1].
/// Stops once x is within tolerance of p or the bracket is narrower than minWidth.
template <class T>
T parameterAt(T p, T cx1, T cx2, T lo, T hi, T t, T tolerance, T minSlope, T minWidth, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        const T err = cubic(t, cx1, cx2) - p;
        if (std::fabs(err) < tolerance) break;
        if (err < 0)
            lo = t;
        else
            hi = t;
        if (hi - lo < minWidth) break;
        const T slope = cubicSlope(t, cx1, cx2);
        T next = slope > minSlope ? t - err / slope : (lo + hi) / 2;
        if (next <= lo || next >= hi) next = (lo + hi) / 2;
        t = next;
    }
    return t;
}

/// The same in double precision, from the middle of the bracket: the table is built from these, so its knots
/// are as close to the curve as a float can hold.
double parameterAt(double p, double cx1, double cx2, double lo, double hi) {
    return parameterAt<double>(p, cx1, cx2, lo, hi, (lo + hi) / 2, 1e-14, 1e-12, 1e-15, 100);
}

/// Builds the Hermite table of the curve c and marks the cells it cannot follow within the tolerance (checked
/// against the double-precision curve at points inside each cell, with half the tolerance as margin).
void tabulate(const Curve& c, Curve::Table& table) {
    constexpr int n = Curve::kCells;
    constexpr double h = 1.0 / n;
    const double end = c.end();
    // A bump's answers are in the value's units: its tolerance grows with its size.
    const double tolerance =
        Curve::kTolerance / 2 * (c.isBump() ? std::max({1.0, std::fabs(double(c.cy1)), std::fabs(double(c.cy2))}) : 1.0);
    double t[n + 1], y[n + 1], m[n + 1];
    bool vertical[n + 1];
    for (int k = 0; k <= n; ++k) {
        t[k] = k == 0 ? 0 : k == n ? 1 : parameterAt(k * h, c.cx1, c.cx2, t[k - 1], 1);
        y[k] = cubic<double>(t[k], c.cy1, c.cy2, end);
        const double dx = cubicSlope<double>(t[k], c.cx1, c.cx2), dy = cubicSlope<double>(t[k], c.cy1, c.cy2, end);
        vertical[k] = !(dx > 1e-9);
        m[k] = vertical[k] ? 0 : dy / dx * h;
        table.knots[2 * k] = float(y[k]);
        table.knots[2 * k + 1] = float(m[k]);
    }
    table.exactCells = 0;
    for (int i = 0; i < n; ++i) {
        bool close = !vertical[i] && !vertical[i + 1];
        for (int j = 1; close && j < 8; ++j) {
            const double f = j / 8.0;
            const double exact =
                cubic<double>(parameterAt((i + f) * h, c.cx1, c.cx2, t[i], t[i + 1]), c.cy1, c.cy2, end);
            const double table = Curve::hermite(y[i], m[i], y[i + 1], m[i + 1], f);
            close = std::fabs(table - exact) <= tolerance;
        }
        if (!close) table.exactCells |= 1u << i;
    }
}

}  // namespace

Curve Curve::bezier(float cx1, float cy1, float cx2, float cy2) {
    return made(Type::Bezier, cx1, cy1, cx2, cy2);
}

Curve Curve::bump(float cx1, float dy1, float cx2, float dy2) {
    if (!std::isfinite(dy1) || !std::isfinite(dy2)) return linear();
    return made(Type::Bump, cx1, dy1, cx2, dy2);
}

Curve Curve::made(Type type, float cx1, float cy1, float cx2, float cy2) {
    Curve c;
    c.type = type;
    c.cx1 = std::clamp(cx1, 0.f, 1.f);
    c.cy1 = cy1;
    c.cx2 = std::clamp(cx2, 0.f, 1.f);
    c.cy2 = cy2;
    auto table = std::make_shared<Table>();
    for (int i = 0; i <= kSamples; ++i) table->xs[i] = cubic(float(i) / kSamples, c.cx1, c.cx2);
    tabulate(c, *table);
    c.table = std::move(table);
    return c;
}

float Curve::solve(float p) const {
    if (p <= 0) return 0;
    if (p >= 1) return end();
    // The samples bracket the t whose x is p and a straight line between them gives the first guess.
    const float* xs = table->xs;
    const int s = int(std::upper_bound(xs + 1, xs + kSamples, p) - (xs + 1));
    float lo = float(s) / kSamples, hi = float(s + 1) / kSamples;
    const float width = xs[s + 1] - xs[s];
    float t = width > 0 ? lo + (p - xs[s]) / width * (hi - lo) : (lo + hi) / 2;
    t = std::clamp(t, lo, hi);
    t = parameterAt<float>(p, cx1, cx2, lo, hi, t, 1e-6f, 1e-6f, 0, 32);
    return cubic(t, cy1, cy2, end());
}

}  // namespace engine::spine
