#include "engine/scene/ClippingNode.h"

#include <typeinfo>

#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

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

namespace {

/// Whether everything n's subtree draws is sprites' quads alone (hidden subtrees draw nothing).
bool drawsPlainSprites(const Node& n) {
    for (const Node* child : n.getChildren()) {
        if (!child->isVisible()) continue;
        if (typeid(*child) != typeid(Sprite) || !drawsPlainSprites(*child)) return false;
    }
    return true;
}

}  // namespace

bool ClippingNode::drawMasked(Renderer& renderer, const AffineTransform& parentToWorld) {
    // A stencil that is one sprite clips the same as its quad sampled in the content's shader, which spares
    // the stencil pass and lets clipping nodes side by side batch together. Anything else (inverted, a
    // shape of several nodes, content that clips again or draws otherwise than through quads) takes the
    // stencil.
    if (inverted_ || !(alphaThreshold_ < 1) || typeid(*this) != typeid(ClippingNode)) return false;
    const Node* stencil = stencil_.get();
    if (typeid(*stencil) != typeid(Sprite) || !stencil->isVisible() || !stencil->getChildren().empty())
        return false;
    const auto* mask = static_cast<const Sprite*>(stencil);
    if (!mask->getTexture() || mask->getTextureRect().size.width <= 0 ||
        mask->getTextureRect().size.height <= 0 || !drawsPlainSprites(*this))
        return false;
    const AffineTransform maskWorld = parentToWorld * getNodeToParentTransform() * mask->getNodeToParentTransform();
    if (!renderer.beginMaskedContent(maskWorld, mask->getTexture(), mask->getQuad(), alphaThreshold_)) return false;
    Node::visit(renderer, parentToWorld);
    renderer.endMaskedContent();
    return true;
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    if (stencil_ && drawMasked(renderer, parentToWorld)) return;
    if (!stencil_ || !renderer.beginClip(inverted_, alphaThreshold_)) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    stencil_->visit(renderer, parentToWorld * getNodeToParentTransform());
    renderer.endClipMask();
    Node::visit(renderer, parentToWorld);
    renderer.endClip();
}

}  // namespace engine
