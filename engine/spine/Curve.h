#pragma once
// The easing of one key's segment towards the next key: linear, held
// (stepped) or a cubic Bézier from (0,0) to (1,1) mapping the time fraction
// to the value fraction.
//
// Solving a Bézier curve for its parameter takes Newton steps, too many for
// every bone of every frame, so a Bézier curve is tabulated at load: the value
// fraction and its slope at kCells + 1 evenly spaced time fractions, read at
// play time by cubic (Hermite) interpolation inside the cell. A cell that
// would stray more than kTolerance from the exact answer (next to a vertical
// tangent, where the value climbs faster than a cubic follows) is marked and
// solved exactly at play time instead.

#include <cstdint>
#include <memory>

namespace engine::spine {

struct Curve {
    enum class Type : unsigned char { Linear, Stepped, Bezier };
    static constexpr int kSamples = 16;
    static constexpr int kCells = 32;
    /// Largest difference between the table and the exact solve, as a fraction of the key's change: a 360°
    /// turn of a 100 px bone then moves its tip by less than 0.01 px.
    static constexpr float kTolerance = 1e-5f;
    /// What a Bézier curve works out at load for play time.
    struct Table {
        /// Time fraction x at curve parameter i / kSamples: where exact solving starts.
        float xs[kSamples + 1];
        /// Value fraction at x = i / kCells and its slope times the cell's width, in pairs.
        float knots[2 * (kCells + 1)];
        /// Bit i set: cell i is solved exactly.
        std::uint32_t exactCells;
    };
    Type type = Type::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    /// Bézier curves only; kept apart (and shared by copies, never changed) so that linear and stepped keys
    /// stay small.
    std::shared_ptr<const Table> table;

    static Curve linear() { return {}; }
    static Curve stepped() {
        Curve c;
        c.type = Type::Stepped;
        return c;
    }
    /// A Bézier curve; control x values are clamped to [0, 1] so time never runs backwards.
    static Curve bezier(float cx1, float cy1, float cx2, float cy2);
    /// The value fraction at time fraction p (0..1).
    float apply(float p) const {
        switch (type) {
            case Type::Linear:
                return p;
            case Type::Stepped:
                return 0;
            case Type::Bezier:
                break;
        }
        if (!(p > 0 && p < 1)) return p >= 1 ? 1.f : 0.f;
        const float s = p * kCells;
        const int i = int(s) < kCells ? int(s) : kCells - 1;
        if (table->exactCells >> i & 1u) return solve(p);
        const float* k = table->knots + 2 * i;
        return hermite(k[0], k[1], k[2], k[3], s - float(i));
    }
    /// The cubic through (0, y0) and (1, y1) with slopes m0 and m1 there, at f.
    template <class T>
    static T hermite(T y0, T m0, T y1, T m1, T f) {
        const T d = y1 - y0;
        return y0 + f * (m0 + f * ((3 * d - 2 * m0 - m1) + f * (m0 + m1 - 2 * d)));
    }
    /// The value fraction at time fraction p by Newton steps on the curve (Bézier curves only), for the
    /// cells the table leaves out.
    float solve(float p) const;
    /// The table follows from the control points, so they alone decide.
    bool operator==(const Curve& o) const {
        return type == o.type && cx1 == o.cx1 && cy1 == o.cy1 && cx2 == o.cx2 && cy2 == o.cy2;
    }
};

}  // namespace engine::spine
