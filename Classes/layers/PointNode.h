#pragma once
// A target point, a brush stroke or a circular hit area, as games hand them
// to the activity layers. Counted like every node but never put on screen;
// a layer copies what it needs into PointNodes of its own, so a game's lists
// stay as the game made them.

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

/// A circular hit area: centre (x, y), radius z.
struct HitCircle {
    float x = 0, y = 0, z = 0;

    /// True when p lies inside the circle or on its edge.
    bool contains(const engine::Vec2& p) const { return p.distance(engine::Vec2{x, y}) <= z; }
};

class PointNode : public engine::Node {
public:
    /// A record with every field zero.
    static PointNode* create();
    /// A record of a target point (sketch, sticker, jigsaw).
    static PointNode* createWithPoint(const engine::Vec2& point);
    /// A record of a circular hit area (hidden objects, differences).
    static PointNode* createWithCircle(float x, float y, float radius);

    const char* getTypeName() const override { return "PointNode"; }

    /// A target point, or the start of a brush stroke.
    engine::Vec2 point;
    /// The end of a brush stroke (sketch only).
    engine::Vec2 endPoint;
    /// A circular hit area.
    HitCircle circle;
};

/// An ordered list of points as games keep them and hand them to layers: one counted reference per entry.
using PointList = std::vector<engine::RefPtr<PointNode>>;

/// New records holding only the circles of a list, in order (a null entry gives a zero circle).
PointList copyCircles(const PointList& from);
/// New records holding only the points of a list, in order (a null entry gives a zero point).
PointList copyPoints(const PointList& from);
