/*
 * Draws the stencil node as a mask and then the children through it, passing enter, exit and
 * cleanup on to the stencil by hand.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

ClippingNode* ClippingNode::create() {
    return createAutoreleased<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    return createAutoreleased<ClippingNode>(stencil);
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
    Node::init();
    setStencil(stencil);
    return true;
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get()) return;
    // The old stencil must exit before the assignment, which may drop its last reference.
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    Node::cleanup();
    if (stencil_) stencil_->cleanupRecursively();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    // Without a stencil no clipping level is opened; when beginClip() refuses one, endClipMask()
    // and endClip() must not run either.
    if (!stencil_ || !renderer.beginClip(inverted_, alphaThreshold_)) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    // The stencil is visited directly, so this node's own transform is multiplied in here, whereas
    // Node::visit() takes the parent's.
    stencil_->visit(renderer, parentToWorld * getNodeToParentTransform());
    renderer.endClipMask();
    Node::visit(renderer, parentToWorld);
    renderer.endClip();
}

}  // namespace engine
