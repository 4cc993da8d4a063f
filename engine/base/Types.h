/*
 * Small copyable structs that hold positions, extents, colours and blend factors, with the
 * arithmetic and tests that go with them. Rect is built from a Vec2 and a Size, and its edge
 * getters feed the containment and intersection tests. Colours convert from Color3B to Color4B to
 * Color4F through constructors, gaining alpha and then a 0 to 1 scale. Nothing here checks its
 * input or keeps shared state, so callers must pass sensible sizes and divisors.
 */
#pragma once
// Geometry and colour value types. Design points, y up, origin bottom-left.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // s must not be zero if the result is to be finite.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact float comparison without tolerance: values reached by different arithmetic may differ
    // in the last bit, and a NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }

    float length() const { return std::sqrt(x * x + y * y); }
    // The difference vector's length: (1, 2) to (4, 6) gives (-3, -4), so 5.
    float distance(const Vec2& o) const { return (*this - o).length(); }
    static constexpr Vec2 zero() { return {0, 0}; }
};
using Point = Vec2;

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float getMinX() const { return origin.x; }
    // Derived from origin and size on each call. A negative width would put this edge left of
    // getMinX(), and containsPoint() would then reject every point.
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width / 2; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height / 2; }
    /// Inclusive on every edge, so a touch on the border counts.
    /// True when r lies wholly inside this rectangle (edges may touch).
    constexpr bool containsRect(const Rect& r) const {
        return getMinX() <= r.getMinX() && getMinY() <= r.getMinY() && getMaxX() >= r.getMaxX() &&
               getMaxY() >= r.getMaxY();
    }
    constexpr bool containsPoint(const Vec2& p) const {
        // Both ends are inclusive, so a point on the border shared by two adjacent rectangles is
        // in both.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    constexpr bool intersectsRect(const Rect& r) const {
        // True unless a gap separates the two on some axis, so touching counts: {0, 0, 10, 10}
        // meets {10, 0, 5, 5} here, while overlaps() in RectPieces.h says no for the same pair.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Not explicit, so a Color3B can be passed where a Color4B is expected and comes out opaque.
    constexpr Color4B(Color3B c, uint8_t a_ = 255) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    static constexpr Color4B black() { return {0, 0, 0, 255}; }
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Channels are only rescaled (255 becomes 1, 51 becomes 0.2); colour is not multiplied by
    // alpha here.
    constexpr Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
};

/// Blend factors as GL enums (kept as plain ints so the core needs no GL header).
struct BlendFunc {
    // The defaults match alphaPremultiplied().
    uint32_t src = 1;       // GL_ONE
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    static constexpr uint32_t kZero = 0, kOne = 1, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303,
                              kDstColor = 0x0306, kOneMinusSrcColor = 0x0301;
    /// Premultiplied alpha over: the engine keeps every texture premultiplied.
    static constexpr BlendFunc alphaPremultiplied() { return {kOne, kOneMinusSrcAlpha}; }
    // Source is added to an undimmed destination, so black with zero alpha changes nothing.
    static constexpr BlendFunc additive() { return {kOne, kOne}; }
    /// Clears whatever it covers, in proportion to the drawn alpha.
    static constexpr BlendFunc erase() { return {kZero, kOneMinusSrcAlpha}; }
};

constexpr float kPi = 3.14159265358979323846f;
// No wrapping to one turn: 450 gives about 7.854, not 1.571.
inline float degreesToRadians(float d) {
    return d * kPi / 180.f;
}
inline float radiansToDegrees(float r) {
    return r * 180.f / kPi;
}

}  // namespace engine
