/*
 * Builds the point and circle records that the layers read, and copies whole lists of them one
 * entry at a time, so a copy has the length and order of its source.
 */
#include "Classes/layers/PointNode.h"

using namespace engine;

PointNode* PointNode::create() {
    return createAutoreleased<PointNode>();
}

PointNode* PointNode::createWithPoint(const Vec2& point) {
    PointNode* node = create();
    if (node) node->point = point;
    return node;
}

PointNode* PointNode::createWithCircle(float x, float y, float radius) {
    PointNode* node = create();
    if (node) node->circle = HitCircle{x, y, radius};
    return node;
}

PointList copyCircles(const PointList& from) {
    PointList out;
    out.reserve(from.size());
    for (const auto& node : from) {
        PointNode* copy = PointNode::create();
        // A null entry still takes up its slot, so index i means the same in both lists.
        if (node) copy->circle = node->circle;
        out.emplace_back(copy);
    }
    return out;
}

PointList copyPoints(const PointList& from) {
    PointList out;
    out.reserve(from.size());
    for (const auto& node : from) out.emplace_back(PointNode::createWithPoint(node ? node->point : Vec2{}));
    return out;
}
