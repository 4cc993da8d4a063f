#pragma once
// The easing of one key's segment towards the next key: linear, held
// (stepped) or a cubic Bézier from (0,0) to (1,1) mapping the time fraction
// to the value fraction. A Bézier curve keeps its time fraction sampled at
// load, so solving it at play time starts next to the answer.

namespace engine::spine {

struct Curve {
    enum class Type : unsigned char { Linear, Stepped, Bezier };
    static constexpr int kSamples = 16;
    Type type = Type::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    /// Time fraction x at curve parameter i / kSamples (Bézier curves only).
    float xs[kSamples + 1] = {};

    static Curve linear() { return {}; }
    static Curve stepped() { return {Type::Stepped}; }
    /// A Bézier curve; control x values are clamped to [0, 1] so time never runs backwards.
    static Curve bezier(float cx1, float cy1, float cx2, float cy2);
    /// The value fraction at time fraction p (0..1).
    float apply(float p) const;
    bool operator==(const Curve&) const = default;
};

}  // namespace engine::spine
