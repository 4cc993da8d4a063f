#include "engine/scene/CullPass.h"

#include <algorithm>

#include "engine/base/RectPieces.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

uint32_t g_lastPass = 0;

/// Occluders smaller than this (design points²) are not worth testing every node against.
constexpr float kMinOccluderArea = 64 * 64;
constexpr size_t kMaxOccluders = 16;
/// Hidden parts a node is told of at most (the biggest).
constexpr size_t kMaxHolesOffered = 3;

std::vector<Rect>& occluderStore() {
    static std::vector<Rect> store;  // kept from frame to frame: no allocation once warm
    return store;
}

bool axisAligned(const AffineTransform& t) {
    return t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
}

}  // namespace

CullPass::CullPass(const Rect& screen, uint32_t pass) : screen_(screen), occluders_(occluderStore()) {
    result_.pass = pass;
    occluders_.clear();
}

CullPass::Result CullPass::run(Node* scene, const AffineTransform& root, const Rect& screen) {
    if (++g_lastPass == 0) ++g_lastPass;  // 0 means "no pass"
    CullPass p(screen, g_lastPass);
    if (scene) p.walk(scene, root, true);
    if (p.result_.dimmer && !p.dimSafe_) {
        // Something below the layer cannot be drawn darker: the layer is drawn as it is.
        const_cast<Node*>(p.result_.dimmer)->hiddenInPass_ = 0;
        p.result_.dimmer = nullptr;
        p.result_.dim = 1;
        --p.result_.hidden;
    }
    return p.result_;
}

void CullPass::offerHole(Node* node, const AffineTransform& world, const Rect& box) {
    // The occluders that hide most of the box, biggest first. Three more quads in the same batch cost
    // little beside the pixels each saves, however big the node.
    Rect best[kMaxHolesOffered];
    float bestArea[kMaxHolesOffered] = {};
    for (const Rect& o : occluders_) {
        const float x0 = std::max(o.getMinX(), box.getMinX()), y0 = std::max(o.getMinY(), box.getMinY());
        const float x1 = std::min(o.getMaxX(), box.getMaxX()), y1 = std::min(o.getMaxY(), box.getMaxY());
        const float area = (x1 - x0) * (y1 - y0);
        if (x1 <= x0 || y1 <= y0 || area < kMinOccluderArea) continue;
        if (area <= bestArea[kMaxHolesOffered - 1]) continue;
        size_t i = kMaxHolesOffered - 1;
        for (; i > 0 && bestArea[i - 1] < area; --i) best[i] = best[i - 1], bestArea[i] = bestArea[i - 1];
        best[i] = {x0, y0, x1 - x0, y1 - y0};
        bestArea[i] = area;
    }
    for (size_t i = 0; i < kMaxHolesOffered && bestArea[i] > 0; ++i) {
        // World to node space, through the axis-aligned transform.
        const Rect local{(best[i].getMinX() - world.tx) / world.a, (best[i].getMinY() - world.ty) / world.d,
                         best[i].size.width / world.a, best[i].size.height / world.d};
        node->setHiddenPart(result_.pass, local);
        ++result_.holes;
    }
}

bool CullPass::covered(const Rect& box) const {
    return std::any_of(occluders_.begin(), occluders_.end(), [&](const Rect& o) { return o.containsRect(box); });
}

void CullPass::walk(Node* node, const AffineTransform& parentToWorld, bool hides) {
    if (!node->visible_) return;
    if (node->displayedOpacity_ == 0 && node->cascadeOpacity_) return;  // draws nothing (Node::visit)
    const Node::CullWalk how = node->getCullWalk();
    if (how == Node::CullWalk::Unknown) {
        // It draws what the pass does not follow: nothing below may be darkened for it or hidden by it.
        if (result_.dimmer) dimSafe_ = false;
        return;
    }
    const AffineTransform& world = node->worldFor(parentToWorld);
    node->sortChildrenIfNeeded();
    const bool childrenHide = hides && how == Node::CullWalk::Children;
    const std::vector<Node*>& children = node->children_;
    size_t i = children.size();
    // The reverse of Node::visit: children at zero and above last first, the node, then those below zero.
    for (; i > 0 && children[i - 1]->localZOrder_ >= 0; --i) walk(children[i - 1], world, childrenHide);
    if (node->displayedOpacity_ != 0) own(node, world, hides);
    for (; i > 0; --i) walk(children[i - 1], world, childrenHide);
}

void CullPass::own(Node* node, const AffineTransform& world, bool hides) {
    node->hiddenInPass_ = 0;
    Rect drawn, opaque;
    if (!node->getDrawnArea(drawn, opaque)) {
        if (result_.dimmer && !node->darkensLinearly()) dimSafe_ = false;
        return;
    }
    const Rect box = world.apply(drawn);
    if (!overlaps(box, screen_) || covered(box)) {
        node->hiddenInPass_ = result_.pass;
        ++result_.hidden;
        return;
    }
    if (result_.dimmer && !node->darkensLinearly()) dimSafe_ = false;
    if (axisAligned(world)) offerHole(node, world, box);
    if (!hides || !axisAligned(world)) return;
    // The topmost black layer over the whole screen that lets some of it through dims what is below.
    const auto* layer = dynamic_cast<const LayerColor*>(node);
    const uint8_t opacity = node->getDisplayedOpacity();
    if (layer && !result_.dimmer && opacity < 255 && node->getDisplayedColor() == Color3B::black() &&
        layer->getBlendFunc() == BlendFunc::alphaPremultiplied() && box.containsRect(screen_)) {
        result_.dimmer = node;
        result_.dim = 1 - opacity / 255.f;
        node->hiddenInPass_ = result_.pass;
        ++result_.hidden;
        return;
    }
    if (opaque.size.width <= 0 || opaque.size.height <= 0 || occluders_.size() >= kMaxOccluders) return;
    const Rect hidden = world.apply(opaque);
    if (hidden.size.width * hidden.size.height >= kMinOccluderArea) occluders_.push_back(hidden);
}

}  // namespace engine
