#pragma once
// A node that draws shapes given in its own coordinates: round-capped
// segments, dots, rectangles, triangles and convex polygons, each in a solid
// colour. Shapes are turned into quads once, when drawn into the node, and
// kept until clear(); drawing a frame only hands them to the renderer.
// The node's displayed opacity and colour tint every shape; the blend
// function (premultiplied alpha over by default) applies to all of them, so
// a DrawNode with BlendFunc::erase() wipes what lies under its shapes.

#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
public:
    /// An empty drawing.
    static DrawNode* create();

    /// A band of width 2 x radius from from to to with semicircular ends (a dot when they coincide).
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    /// A filled circle.
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    /// A line one point wide, square ends.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    /// The outline (one point wide) of the axis-aligned rectangle with corners origin and destination.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /// The filled axis-aligned rectangle with corners origin and destination.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    /// Adds a filled triangle.
    void drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);
    /// A filled convex polygon (corners in order, either winding); fewer than three corners draw nothing.
    void drawSolidPoly(const Vec2* corners, size_t count, const Color4F& color);
    /// Forgets every shape.
    void clear();

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Number of quads the shapes became (for tests and budgets).
    size_t getQuadCount() const { return quads_.size(); }

    const char* getTypeName() const override { return "DrawNode"; }
    void draw(Renderer& renderer, const AffineTransform& world) override;

    DrawNode() = default;

private:
    /// Fans a convex outline into quads (two triangles each, sharing the first corner).
    void addConvex(const Vec2* corners, size_t count, const Color4F& color);
    void addQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr, const Color4F& color);

    std::vector<Quad> quads_;    // colours premultiplied, untinted
    std::vector<Quad> tinted_;   // quads_ with the displayed colour and opacity applied
    std::vector<Vec2> scratch_;  // outline of the shape being built
    bool tintDirty_ = true;
    uint8_t tintOpacity_ = 255;
    Color3B tintColor_;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
