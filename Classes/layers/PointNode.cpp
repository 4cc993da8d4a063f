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
