#pragma once
// A node whose children show only where its stencil node draws (or only
// where it does not, when inverted). The stencil is drawn in the clipping
// node's coordinates into the stencil buffer, never on screen; with an alpha
// threshold below 1 only its pixels with alpha above the threshold count, so
// a sprite with a shaped picture makes a shaped window. Without a stencil,
// or where the surface has no stencil buffer, children draw unclipped. A
// stencil that is one sprite, over children that are sprites alone, clips in
// the children's shader instead (the same pixels, batched with the clipping
// nodes beside it).

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    /// A clipping node without a stencil (children draw unclipped until one is set).
    static ClippingNode* create();
    /// With a stencil node (retained; it takes part in this node's enter, exit and cleanup).
    static ClippingNode* create(Node* stencil);
    bool init() override;
    bool init(Node* stencil);

    /// Replaces the stencil (retained; null draws the children unclipped).
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    /// 1 (the default) uses the stencil's whole quads; below 1 keeps only stencil pixels with alpha above it.
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    /// When set, children show only outside the stencil.
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    const char* getTypeName() const override { return "ClippingNode"; }
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    /// What it clips may be hidden by what is above, but hides nothing itself.
    CullWalk getCullWalk() const override { return CullWalk::ClippedChildren; }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    ClippingNode() = default;
    ~ClippingNode() override;

private:
    /// Draws the children clipped by a stencil that is one sprite without the stencil buffer; false
    /// (nothing drawn) where that does not apply.
    bool drawMasked(Renderer& renderer, const AffineTransform& parentToWorld);

    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace engine
