#pragma once
// The easing of one key's segment towards the next key: linear, held
// (stepped) or a cubic Bézier from (0,0) to (1,1) mapping the time fraction
// to the value fraction.
//
// Between two equal values a fraction of their difference is always nothing,
// yet a curve there can still leave the value and bring it back (a bounce on
// the spot). Such a curve is a bump: a cubic Bézier from (0,0) to (1,0) whose
// answer is how far the value has left the keys, in the value's own units.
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
    enum class Type : unsigned char { Linear, Stepped, Bezier, Bump };
    static constexpr int kSamples = 16;
    static constexpr int kCells = 32;
    /// Largest difference between the table and the exact solve, as a fraction of the key's change (of the
    /// larger control value for a bump): a 360° turn of a 100 px bone then moves its tip by less than 0.01 px.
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
    /// Bézier curves and bumps only; kept apart (and shared by copies, never changed) so that linear and stepped keys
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
    /// A bump between two equal values: dy1 and dy2 are the control points' departures from them, in the
    /// value's units; control x values are clamped as for bezier. Non-finite departures give a linear curve
    /// (the value stays put).
    static Curve bump(float cx1, float dy1, float cx2, float dy2);
    bool isBump() const { return type == Type::Bump; }
    /// Where the curve ends: 1 (the whole change), or 0 for a bump.
    float end() const { return type == Type::Bump ? 0.f : 1.f; }
    /// The value fraction at time fraction p (0..1); for a bump, the value's departure from its keys.
    float apply(float p) const {
        switch (type) {
            case Type::Linear:
                return p;
            case Type::Stepped:
                return 0;
            case Type::Bezier:
            case Type::Bump:
                break;
        }
        if (!(p > 0 && p < 1)) return p >= 1 ? end() : 0.f;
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
    /// What apply gives at time fraction p, by Newton steps on the curve (Bézier curves and bumps only), for
    /// the cells the table leaves out.
    float solve(float p) const;
    /// The table follows from the control points, so they alone decide.
    bool operator==(const Curve& o) const {
        return type == o.type && cx1 == o.cx1 && cy1 == o.cy1 && cx2 == o.cx2 && cy2 == o.cy2;
    }

private:
    /// A Bézier curve or a bump with its table.
    static Curve made(Type type, float cx1, float cy1, float cx2, float cy2);
};

}  // namespace engine::spine
